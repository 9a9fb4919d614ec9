# check-package.cmake - list the Windows ZIP and check what it holds.
#
#   cmake -DCPACK_CONFIG=<build/win64/CPackConfig.cmake>
#         -DPACKAGE_DIR=<folder of the ZIP> -DWORK=<scratch folder>
#         -DLLVM_NM=<llvm-nm> -DLLVM_READOBJ=<llvm-readobj>
#         -P tests/tools/check-package.cmake
#
# The ZIP's name, its top folder and the version are CPack's own
# (CPACK_PACKAGE_FILE_NAME, CPACK_PACKAGE_VERSION in CPACK_CONFIG), so
# that nothing here repeats how they are made.
#
# Every file a user of the package is promised (docs/windows-package.md)
# is there, the licence is MIT in the archive and in the header's banner,
# and each architecture's DLL and MSVC import library pass
# check-windows-dll.cmake.  scripts/test-all.sh runs this after the win32
# and win64 legs.
cmake_minimum_required(VERSION 3.25)

foreach(v CPACK_CONFIG PACKAGE_DIR WORK LLVM_NM LLVM_READOBJ)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "check-package.cmake: -D${v}= is required")
    endif()
endforeach()
include(${CPACK_CONFIG})
set(VERSION ${CPACK_PACKAGE_VERSION})
set(ZIP ${PACKAGE_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
if(NOT EXISTS ${ZIP})
    message(FATAL_ERROR "no package at ${ZIP} (scripts/package-windows.sh makes it)")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
    RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list ${ZIP}")
endif()
message(STATUS "${ZIP}:\n${listing}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()

set(top ${WORK}/${CPACK_PACKAGE_FILE_NAME})
set(wanted README.md LICENSE
    docs/api.md docs/hosts.md docs/guide.md docs/format.md
    vba/TESMO32.bas vba/CircleTour.bas vba/Checkpoint.bas)
foreach(arch win32 win64)
    list(APPEND wanted
        ${arch}/bin/TESMO32.dll ${arch}/lib/TESMO32.lib ${arch}/lib/libTESMO32.dll.a
        ${arch}/lib/TESMO32.def ${arch}/include/tesmo32.h
        ${arch}/lib/cmake/tesmo32/tesmo32Config.cmake ${arch}/lib/pkgconfig/tesmo32.pc)
endforeach()
set(missing "")
foreach(file IN LISTS wanted)
    if(NOT EXISTS ${top}/${file})
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${ZIP} lacks: ${missing}")
endif()

file(READ ${top}/LICENSE licence)
if(NOT licence MATCHES "^MIT License")
    message(FATAL_ERROR "${ZIP}: LICENSE is not the MIT licence")
endif()
# The README's list of contents names every file at the top and in docs/
# and vba/, so that it cannot fall behind what the archive holds.
file(READ ${top}/README.md readme)
file(GLOB_RECURSE shared RELATIVE ${top} ${top}/docs/* ${top}/vba/*)
foreach(text "TESMO32.lib" "LICENSE" ${shared})
    string(FIND "${readme}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${ZIP}: README.md does not mention ${text}")
    endif()
endforeach()

foreach(arch win32 win64)
    file(STRINGS ${top}/${arch}/include/tesmo32.h banner LIMIT_COUNT 4)
    if(NOT banner MATCHES "MIT licence")
        message(FATAL_ERROR "${arch}/include/tesmo32.h: no licence in the banner")
    endif()
    if(arch STREQUAL win32)
        set(decorated ON)
    else()
        set(decorated OFF)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND}
            -DDLL=${top}/${arch}/bin/TESMO32.dll
            -DIMPORT_LIBRARY=${top}/${arch}/lib/TESMO32.lib
            -DDEF=${top}/${arch}/lib/TESMO32.def
            -DDECORATED=${decorated} -DVERSION=${VERSION}
            -DLLVM_NM=${LLVM_NM} -DLLVM_READOBJ=${LLVM_READOBJ}
            -P ${CMAKE_CURRENT_LIST_DIR}/check-windows-dll.cmake
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${arch}: the DLL or its import library failed its check")
    endif()
endforeach()
list(LENGTH wanted count)
message(STATUS "${ZIP}: all ${count} promised files present and checked")
