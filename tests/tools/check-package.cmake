# check-package.cmake - list the Windows ZIP and check what it holds.
#
#   cmake -DCPACK_CONFIG=<build/win64/CPackConfig.cmake>
#         -DPACKAGE_DIR=<folder of the ZIP> -DWORK=<scratch folder>
#         -DLLVM_NM=<llvm-nm> -DLLVM_READOBJ=<llvm-readobj>
#         [-DWINE=<wine> -DWINE_PREFIX=<Wine prefix>]
#         -P tests/tools/check-package.cmake
#
# The ZIP's name, its top folder and the version are CPack's own
# (CPACK_PACKAGE_FILE_NAME, CPACK_PACKAGE_VERSION in CPACK_CONFIG), so
# that nothing here repeats how they are made.
#
# Every file a user of the package is promised (docs/windows-package.md)
# is there, every path its documents name too (check-doc-links.cmake), the
# licence is MIT in the archive and in the header's banner, each
# architecture's DLL and MSVC import library pass check-windows-dll.cmake,
# and the README's C quick start builds as it says for both architectures
# and, given WINE (in the prefix WINE_PREFIX, or Wine's default),
# prints the same lines on both.  scripts/test-all.sh runs this after the win32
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
    bindings/vba/TESMO32.bas examples/vba/CircleTour.bas examples/vba/Checkpoint.bas
    examples/c/evaluation_loop.c bindings/python/tesmo32/__init__.py)
foreach(arch win32 win64)
    list(APPEND wanted
        ${arch}/bin/TESMO32.dll ${arch}/lib/TESMO32.lib ${arch}/lib/libTESMO32.dll.a
        ${arch}/lib/TESMO32.def ${arch}/include/tesmo32.h ${arch}/include/tesmo32.hpp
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
# The README's list of contents names every entry at the top, every
# document and every folder of examples/ and bindings/, so that it cannot
# fall behind what the archive holds.
file(READ ${top}/README.md readme)
file(GLOB top_entries RELATIVE ${top} LIST_DIRECTORIES true ${top}/*)
file(GLOB docs RELATIVE ${top} ${top}/docs/*)
file(GLOB folders RELATIVE ${top} LIST_DIRECTORIES true ${top}/examples/* ${top}/bindings/*)
list(FILTER folders EXCLUDE REGEX "\\.[a-z]+$")
foreach(text "TESMO32.lib" ${top_entries} ${docs} ${folders})
    string(FIND "${readme}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${ZIP}: README.md does not mention ${text}")
    endif()
endforeach()

# Every path a shipped document names is in the archive.
include(${CMAKE_CURRENT_LIST_DIR}/check-doc-links.cmake)
set(broken "")
tesmo_check_doc_links(${top} broken)
if(broken)
    list(JOIN broken "\n  " broken)
    message(FATAL_ERROR "${ZIP}: documents point outside the package:\n  ${broken}")
endif()

# The README's C quick start is examples/c/evaluation_loop.c, whole.
file(READ ${top}/examples/c/evaluation_loop.c quick_start)
string(FIND "${readme}" "```c\n${quick_start}```" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${ZIP}: README.md's C quick start is not examples/c/evaluation_loop.c as shipped")
endif()

# pkg-config gives 32-bit consumers the SSE flags too, 64-bit ones none.
file(READ ${top}/win32/lib/pkgconfig/tesmo32.pc pc32)
file(READ ${top}/win64/lib/pkgconfig/tesmo32.pc pc64)
if(NOT pc32 MATCHES "\nCflags: [^\n]* -msse2 -mfpmath=sse\n" OR pc64 MATCHES "msse2")
    message(FATAL_ERROR "${ZIP}: the pkg-config files' Cflags are wrong:\n${pc32}\n${pc64}")
endif()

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
# The README's MinGW compile lines, as written, from the package's folder;
# both programs print the same lines under Wine (the 32-bit one computes
# in SSE as the README's flags ask).  Then a CMake project that links
# tesmo32::tesmo32 from each architecture's package: on 32-bit Windows the
# package gives it SSE arithmetic (tests/docs/consumer/consumer.c stops
# the compile otherwise).
string(REGEX MATCHALL "\n(i686|x86_64)-w64-mingw32-gcc [^\n]*" compile_lines "${readme}")
list(LENGTH compile_lines compile_count)
if(NOT compile_count EQUAL 2)
    message(FATAL_ERROR "${ZIP}: README.md should give one MinGW compile line per architecture")
endif()
set(outputs "")
foreach(line IN LISTS compile_lines)
    string(STRIP "${line}" line)
    separate_arguments(command UNIX_COMMAND "${line}")
    list(GET command 0 compiler)
    list(FIND command -o at)
    math(EXPR at "${at} + 1")
    list(GET command ${at} program)
    if(compiler MATCHES "^i686")
        set(arch win32)
        set(triplet_cpu i686)
    else()
        set(arch win64)
        set(triplet_cpu x86_64)
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY ${top} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ZIP}: the README's line failed: ${line}\n${err}")
    endif()
    if(WINE)
        set(run_dir ${WORK}/run-${arch})
        file(MAKE_DIRECTORY ${run_dir})
        file(RENAME ${top}/${program} ${run_dir}/${program})
        file(COPY ${top}/${arch}/bin/TESMO32.dll DESTINATION ${run_dir})
        set(ENV{WINEDEBUG} -all)
        if(WINE_PREFIX)
            set(ENV{WINEPREFIX} ${WINE_PREFIX})
        endif()
        execute_process(COMMAND ${WINE} ${program} WORKING_DIRECTORY ${run_dir}
            RESULT_VARIABLE rc OUTPUT_VARIABLE out)
        string(REPLACE "\r" "" out "${out}")
        if(NOT rc EQUAL 0 OR NOT out MATCHES "^generation   0: best ")
            message(FATAL_ERROR "${arch}: ${program} failed (${rc}):\n${out}")
        endif()
        list(APPEND outputs "${out}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND}
            -S ${CMAKE_CURRENT_LIST_DIR}/../docs/consumer -B ${WORK}/consumer-${arch}
            -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
            --toolchain ${CMAKE_CURRENT_LIST_DIR}/../../cmake/toolchain-mingw-${triplet_cpu}.cmake
            -Dtesmo32_DIR=${top}/${arch}/lib/cmake/tesmo32
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
        execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/consumer-${arch}
            RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    endif()
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${arch}: a find_package(tesmo32) consumer failed:\n${out}${err}")
    endif()
endforeach()
if(WINE)
    list(GET outputs 0 out32)
    list(GET outputs 1 out64)
    if(NOT out32 STREQUAL out64)
        message(FATAL_ERROR "the quick start prints other lines on 32-bit Windows:\n${out32}\nthan on 64-bit:\n${out64}")
    endif()
    message(STATUS "quick start, both architectures:\n${out64}")
endif()

list(LENGTH wanted count)
message(STATUS "${ZIP}: all ${count} promised files present and checked")
