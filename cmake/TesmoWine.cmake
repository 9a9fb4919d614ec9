# TesmoWine.cmake - the environment every test runs in.
#
# Sets TESMO_TEST_ENV (a list of NAME=value for the ENVIRONMENT property of
# every test) and TESMO_TEST_FIXTURES (fixtures every program test needs).
#
# TESMO_TEST_DATA points the tests at the source tree's tests/data folder,
# which holds the files the tests read (the saved images, the tours).  Wine hands the Unix environment to
# Windows programs unchanged, so the value must be a path the Windows side
# can open.  Wine maps the Unix root to drive Z:, so the test data is given
# as Z:/<absolute path>; msvcrt's fopen accepts the forward slashes.  (A bare
# /abs/path also opens under Wine, but only because it resolves against the
# current drive, which is Z: only while the working directory is on Z:.)
#
# Windows programs run in a Wine prefix created once by the wine.prefix
# fixture: by default inside the build tree, or the one the environment's
# TESMO_WINEPREFIX names at configure time (scripts/test-all.sh gives every
# leg the same one, which saves each further leg the prefix's creation).  Wine reads its settings from the same
# environment: WINEDEBUG=-all keeps its diagnostics out of test output, and
# WINEDLLOVERRIDES disables mscoree and mshtml so that no Mono or Gecko
# installer is offered.  The prefix selects Wine's null graphics driver, so
# user32 creates windows (the tests use message-only windows) with no
# display at all.

set(TESMO_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests)
set(TESMO_TEST_ENV "")
set(TESMO_TEST_FIXTURES "")

if(WIN32 AND CMAKE_CROSSCOMPILING)
    if(DEFINED ENV{TESMO_WINEPREFIX})
        set(prefix_default $ENV{TESMO_WINEPREFIX})
    else()
        set(prefix_default ${CMAKE_BINARY_DIR}/wineprefix)
    endif()
    set(TESMO_WINEPREFIX ${prefix_default} CACHE PATH "Wine prefix the Windows tests run in")
    find_program(TESMO_WINESERVER NAMES wineserver wineserver-stable PATHS /usr/lib/wine)
    if(NOT TESMO_WINESERVER)
        set(TESMO_WINESERVER wineserver)
    endif()
    list(APPEND TESMO_TEST_ENV
        "WINEPREFIX=${TESMO_WINEPREFIX}"
        "WINEDEBUG=-all"
        "WINEDLLOVERRIDES=mscoree,mshtml="
        "TESMO_TEST_DATA=Z:${TESMO_TEST_DATA_DIR}")
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine_program)
    add_test(NAME wine.prefix
        COMMAND ${CMAKE_COMMAND}
            -DWINE=${wine_program}
            -DWINESERVER=${TESMO_WINESERVER}
            -DWINEPREFIX=${TESMO_WINEPREFIX}
            -P ${CMAKE_SOURCE_DIR}/tests/tools/wine-prefix.cmake)
    set_tests_properties(wine.prefix PROPERTIES
        FIXTURES_SETUP wine
        LABELS tools
        TIMEOUT 600)
    list(APPEND TESMO_TEST_FIXTURES wine)
else()
    list(APPEND TESMO_TEST_ENV "TESMO_TEST_DATA=${TESMO_TEST_DATA_DIR}")
endif()

if(TESMO_SANITIZE)
    # Any finding ends the test with a failure, and says where.
    list(APPEND TESMO_TEST_ENV
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
