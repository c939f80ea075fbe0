# cmake -DPROGRAM=path/to/Pointrel -P NoFakes.cmake
# Fails when the program defines anything named like a test fake (FakePointer, CreateFakePlatformServices,
# ...). Only defined symbols count: the program calls the X server's XTestFake* requests, which is right,
# and defines kwin's fake input protocol, which is too.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm could not read ${PROGRAM}: ${errors}")
endif()
# A symbol table without the window's own names would pass for the wrong reason (a stripped program).
if(NOT symbols MATCHES "CPointrelDlg::OnInitDialog")
    message(FATAL_ERROR "${PROGRAM} has no readable symbol table")
endif()
string(REGEX MATCHALL "[^\n]*[Ff][Aa][Kk][Ee][^\n]*" fakes "${symbols}")
# A sanitizer's runtime linked in has a "fake stack" of its own.
list(FILTER fakes EXCLUDE REGEX "__(asan|ubsan|sanitizer)")
# KDE Plasma's compositor names its synthetic input device "fake input": that is the program's pointer there.
list(FILTER fakes EXCLUDE REGEX "(fake_input|FakeInputPointer|FakeInputEntry)")
if(fakes)
    list(JOIN fakes "\n" lines)
    message(FATAL_ERROR "test fakes in the shipped program:\n${lines}")
endif()
message(STATUS "no fakes in ${PROGRAM}")
