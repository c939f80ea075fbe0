# The Windows program: a window-subsystem executable (no console of its own; a command prints into the
# console it was run from), with its icon, version and the manifest that makes the process's code page
# UTF-8. The tests carry the same manifest, so they see file names as the program does.
enable_language(RC)
set(POINTREL_RC_DIR ${CMAKE_SOURCE_DIR}/res/windows)
configure_file(${POINTREL_RC_DIR}/Pointrel.rc.in ${CMAKE_BINARY_DIR}/Pointrel.rc @ONLY)
configure_file(${POINTREL_RC_DIR}/Manifest.rc.in ${CMAKE_BINARY_DIR}/Manifest.rc @ONLY)
target_sources(Pointrel PRIVATE ${CMAKE_BINARY_DIR}/Pointrel.rc)
set_target_properties(Pointrel PROPERTIES WIN32_EXECUTABLE ON)
