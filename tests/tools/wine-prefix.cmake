# wine-prefix.cmake - create the Wine prefix the Windows tests run in.
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DWINEPREFIX=<dir> -P wine-prefix.cmake
#
# Runs once per build tree: a prefix that was completed before is left as it
# is.  The prefix is 64-bit, which runs 32-bit programs as well.
cmake_minimum_required(VERSION 3.25)

foreach(v WINE WINESERVER WINEPREFIX)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "wine-prefix.cmake: -D${v}= is required")
    endif()
endforeach()

set(ready ${WINEPREFIX}/.tesmo-ready)
if(EXISTS ${ready})
    message(STATUS "Wine prefix ready: ${WINEPREFIX}")
    return()
endif()

set(ENV{WINEPREFIX} ${WINEPREFIX})
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " cmd "${ARGN}")
        message(FATAL_ERROR "failed (${rc}): ${cmd}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WINEPREFIX})
run(${WINE} wineboot --init)
# No display: windows go to the null graphics driver.
run(${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f)
# Let the server write the registry out before the prefix is declared ready.
run(${WINESERVER} -w)
# Test data is addressed through drive Z:, the Unix root.
if(NOT EXISTS ${WINEPREFIX}/dosdevices/z:)
    file(CREATE_LINK / ${WINEPREFIX}/dosdevices/z: SYMBOLIC)
endif()
file(TOUCH ${ready})
message(STATUS "Wine prefix created: ${WINEPREFIX}")
