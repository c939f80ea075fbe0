# The Windows program: a window-subsystem executable (no console of its own; a command prints into the
# console it was run from), with its icon, version and the manifest that makes the process's code page
# UTF-8. The tests carry the same manifest, so they see file names as the program does.
enable_language(RC)
set(POINTREL_RC_DIR ${CMAKE_SOURCE_DIR}/res/windows)
configure_file(${POINTREL_RC_DIR}/Pointrel.rc.in ${CMAKE_BINARY_DIR}/Pointrel.rc @ONLY)
configure_file(${POINTREL_RC_DIR}/Manifest.rc.in ${CMAKE_BINARY_DIR}/Manifest.rc @ONLY)
target_sources(Pointrel PRIVATE ${CMAKE_BINARY_DIR}/Pointrel.rc)
set_target_properties(Pointrel PROPERTIES WIN32_EXECUTABLE ON)

# The toolkit's own Chinese texts (the buttons of its boxes, its dialogs) from Debian's translations,
# beside the program and the tests, found through a qt.conf there: the cross-built toolkit has none.
find_file(POINTREL_QTBASE_ZH qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT POINTREL_QTBASE_ZH)
    message(FATAL_ERROR "qtbase_zh_CN.qm not found: install qt6-translations-l10n")
endif()
foreach(folder bin tests)
    file(COPY ${POINTREL_QTBASE_ZH} DESTINATION ${CMAKE_BINARY_DIR}/${folder}/translations)
    file(WRITE ${CMAKE_BINARY_DIR}/${folder}/qt.conf "[Paths]\nPrefix = .\nTranslations = translations\n")
endforeach()
