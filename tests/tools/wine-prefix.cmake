# wine-prefix.cmake - create the Wine prefix the Windows tests run in.
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DWINEPREFIX=<dir> -P wine-prefix.cmake
#
# Runs once per prefix: a prefix that was completed before is left as it
# is.  The prefix is 64-bit, which runs 32-bit programs as well.
#
# wineboot copies every Windows-side DLL and program of Wine into the
# prefix's system32 and syswow64, about 1.3 GB.  The copies are never
# written, so each one that is byte for byte the file Wine ships is made a
# symbolic link to it: the prefix shrinks to a few tens of MB, which keeps a
# full test run within small CI disks.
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
# Folders Wine keeps its Windows-side files in (Debian's multiarch layout
# first), for system32 (64-bit) and syswow64 (32-bit).
foreach(pair "system32;x86_64-windows" "syswow64;i386-windows")
    list(GET pair 0 folder)
    list(GET pair 1 arch)
    file(GLOB shipped_dirs LIST_DIRECTORIES true
        /usr/lib/*-linux-gnu/wine/${arch} /usr/lib/wine/${arch} /usr/lib64/wine/${arch})
    set(linked 0)
    foreach(dir IN LISTS shipped_dirs)
        file(GLOB shipped RELATIVE ${dir} ${dir}/*)
        foreach(name IN LISTS shipped)
            set(copy ${WINEPREFIX}/drive_c/windows/${folder}/${name})
            if(IS_SYMLINK ${copy} OR IS_DIRECTORY ${copy} OR NOT EXISTS ${copy})
                continue()
            endif()
            file(SIZE ${copy} a)
            file(SIZE ${dir}/${name} b)
            if(NOT a EQUAL b)
                continue()
            endif()
            execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${copy} ${dir}/${name}
                RESULT_VARIABLE differ)
            if(differ EQUAL 0)
                file(REMOVE ${copy})
                file(CREATE_LINK ${dir}/${name} ${copy} SYMBOLIC)
                math(EXPR linked "${linked} + 1")
            endif()
        endforeach()
    endforeach()
    message(STATUS "Wine prefix: ${linked} files of ${folder} linked to Wine's own")
endforeach()
# Test data is addressed through drive Z:, the Unix root.
if(NOT EXISTS ${WINEPREFIX}/dosdevices/z:)
    file(CREATE_LINK / ${WINEPREFIX}/dosdevices/z: SYMBOLIC)
endif()
file(TOUCH ${ready})
message(STATUS "Wine prefix created: ${WINEPREFIX}")
