# check-binary.cmake - compare a built library's tables with the header.
#
#   cmake -DMODE=<mode> -DLIBRARY=<file> -DHEADER=<tesmo32.h>
#         -DMACROS=<file> -DNM=<nm> -DOBJDUMP=<objdump> [-DDECORATED=ON|OFF]
#         -P check-binary.cmake
#
# MACROS lists the target compiler's predefined macros, one a line, written
# at configure time; the header is parsed against them exactly as for the
# .def file and the version script.
#
# Modes:
#   exports         the dynamic symbol table (ELF, read with nm -D) or the
#                   export name table (PE, read with objdump -p) holds
#                   exactly the operations the header declares for the
#                   platform, by their plain names, and nothing else.
#   imports         every DLL the PE file imports is a Windows system DLL:
#                   no compiler runtime (libgcc_s, libstdc++, libwinpthread)
#                   and nothing else outside the list below.
#   import_library  the import library defines an import stub for each
#                   operation under the name a caller's compiler emits:
#                   _Name@bytes for __stdcall on 32-bit Windows
#                   (DECORATED=ON), Name on 64-bit; and no other stub.
#   no_x87          no object of the library (LIBRARY names a file that
#                   lists them, one a line) does arithmetic on the x87
#                   stack.  Loads, stores and sign or absolute-value changes
#                   are exact and allowed: on 32-bit x86 a float or double
#                   return value travels in st(0) by the calling convention.
#   aligned_moves   the DLL holds no 256-bit move that faults on a memory
#                   operand short of 32-byte alignment (vmovaps, vmovapd,
#                   vmovdqa and the non-temporal moves on a ymm register):
#                   Windows aligns the stack to 16 bytes at most, so such a
#                   move on a spill slot crashes.  The DLL must hold 256-bit
#                   moves with memory operands at all, or the AVX2 kernels
#                   are missing and the check would prove nothing.
cmake_minimum_required(VERSION 3.25)

foreach(v MODE LIBRARY HEADER MACROS)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "check-binary.cmake: -D${v}= is required")
    endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "no such file: ${LIBRARY}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/TesmoExports.cmake)

file(STRINGS "${MACROS}" macros)
tesmo_parse_header(H "${HEADER}" "${macros}")

# Run a tool and hand back its output as a list of lines.  Characters that
# have a meaning in CMake lists are neutralised first.
function(tool_lines out)
    execute_process(COMMAND ${ARGN}
        OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " cmd "${ARGN}")
        message(FATAL_ERROR "failed (${rc}): ${cmd}\n${err}")
    endif()
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "<" text "${text}")
    string(REPLACE "]" ">" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Report the difference between two name sets; fail when there is one.
function(compare_sets what expected actual)
    list(SORT expected)
    list(SORT actual)
    set(missing ${expected})
    set(extra ${actual})
    if(actual)
        list(REMOVE_ITEM missing ${actual})
    endif()
    if(expected)
        list(REMOVE_ITEM extra ${expected})
    endif()
    list(LENGTH expected n_expected)
    list(LENGTH actual n_actual)
    set(dups ${actual})
    list(REMOVE_DUPLICATES dups)
    list(LENGTH dups n_unique)
    set(problems "")
    if(missing)
        string(REPLACE ";" "\n    " m "${missing}")
        string(APPEND problems "  declared in the header but missing from ${what}:\n    ${m}\n")
    endif()
    if(extra)
        string(REPLACE ";" "\n    " m "${extra}")
        string(APPEND problems "  in ${what} but not declared in the header:\n    ${m}\n")
    endif()
    if(NOT n_unique EQUAL n_actual)
        string(APPEND problems "  ${what} lists a name more than once\n")
    endif()
    if(problems)
        message(FATAL_ERROR "${LIBRARY}:\n${problems}")
    endif()
    message(STATUS "${what}: the ${n_expected} operations of the header, nothing else")
endfunction()

if(MODE STREQUAL "exports")
    if(LIBRARY MATCHES "\\.[dD][lL][lL]$")
        if(NOT OBJDUMP)
            message(FATAL_ERROR "-DOBJDUMP= is required for a DLL")
        endif()
        tool_lines(lines ${OBJDUMP} -p ${LIBRARY})
        # The export name table follows the "[Ordinal/Name Pointer] Table"
        # heading, one "[ n] Name" per line, up to the first blank line.
        set(in_table FALSE)
        set(names "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^<Ordinal/Name Pointer> Table")
                set(in_table TRUE)
            elseif(in_table)
                if(line MATCHES "^[ \t]*<[ \t]*[0-9]+> (.+)$")
                    string(STRIP "${CMAKE_MATCH_1}" name)
                    list(APPEND names "${name}")
                else()
                    break()
                endif()
            endif()
        endforeach()
        compare_sets("the DLL export table" "${H_NAMES}" "${names}")
    else()
        if(NOT NM)
            message(FATAL_ERROR "-DNM= is required for a shared object")
        endif()
        tool_lines(lines ${NM} -D --defined-only ${LIBRARY})
        set(names "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] ([^ ]+)$")
                set(name "${CMAKE_MATCH_1}")
                # Versioned names read Name@@VERSION; the version script
                # used here declares none, so any suffix is a finding too.
                list(APPEND names "${name}")
            elseif(NOT line STREQUAL "")
                message(FATAL_ERROR "unexpected nm output: ${line}")
            endif()
        endforeach()
        compare_sets("the dynamic symbol table" "${H_NAMES}" "${names}")
    endif()

elseif(MODE STREQUAL "imports")
    if(NOT OBJDUMP)
        message(FATAL_ERROR "-DOBJDUMP= is required")
    endif()
    # DLLs that come with every Windows installation.  The compiler's own
    # runtime DLLs are named explicitly so that the message says why.
    set(system_dlls
        kernel32.dll user32.dll msvcrt.dll ntdll.dll advapi32.dll gdi32.dll
        shell32.dll ole32.dll oleaut32.dll ws2_32.dll bcrypt.dll)
    tool_lines(lines ${OBJDUMP} -p ${LIBRARY})
    set(imports "")
    set(problems "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*DLL Name: (.+)$")
            string(STRIP "${CMAKE_MATCH_1}" dll)
            list(APPEND imports "${dll}")
            string(TOLOWER "${dll}" lower)
            if(lower MATCHES "^(libgcc_s|libstdc\\+\\+|libwinpthread)")
                string(APPEND problems "  ${dll}: a compiler runtime DLL; link it statically\n")
            elseif(lower MATCHES "^api-ms-win-")
                # API sets are part of the system.
            elseif(NOT lower IN_LIST system_dlls)
                string(APPEND problems "  ${dll}: not a Windows system DLL\n")
            endif()
        endif()
    endforeach()
    if(NOT imports)
        message(FATAL_ERROR "${LIBRARY}: no import table found in the objdump output")
    endif()
    if(problems)
        message(FATAL_ERROR "${LIBRARY} imports DLLs it may not:\n${problems}")
    endif()
    string(REPLACE ";" " " shown "${imports}")
    message(STATUS "imports only system DLLs: ${shown}")

elseif(MODE STREQUAL "import_library")
    if(NOT NM)
        message(FATAL_ERROR "-DNM= is required")
    endif()
    set(expected "")
    set(i 0)
    foreach(name IN LISTS H_NAMES)
        list(GET H_ARGC ${i} argc)
        if(DECORATED)
            math(EXPR bytes "4 * ${argc}")
            list(APPEND expected "_${name}@${bytes}")
        else()
            list(APPEND expected "${name}")
        endif()
        math(EXPR i "${i} + 1")
    endforeach()
    tool_lines(lines ${NM} ${LIBRARY})
    set(stubs "")
    foreach(line IN LISTS lines)
        # Each import has an address slot __imp_<symbol> (type I).
        if(line MATCHES "^[0-9A-Fa-f]* +I __imp_(.+)$")
            list(APPEND stubs "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    compare_sets("the import library" "${expected}" "${stubs}")

elseif(MODE STREQUAL "no_x87")
    if(NOT OBJDUMP)
        message(FATAL_ERROR "-DOBJDUMP= is required")
    endif()
    file(STRINGS "${LIBRARY}" objects)
    if(NOT objects)
        message(FATAL_ERROR "${LIBRARY} lists no object")
    endif()
    # Every x87 instruction that rounds a result to the precision of the
    # x87 control word, in AT&T spelling with its optional size suffix.
    set(arithmetic "^(fi?(add|sub|subr|mul|div|divr)[psl]?|fsqrt|fprem1?|fscale|frndint|f2xm1|fyl2x|fyl2xp1|fsin|fcos|fsincos|fptan|fpatan|fxtract)$")
    set(problems "")
    foreach(object IN LISTS objects)
        tool_lines(lines ${OBJDUMP} -d --no-show-raw-insn ${object})
        set(function "?")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[0-9a-f]+ <(.+)>:$")
                set(function "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^ *[0-9a-f]+:[ \t]+(f[a-z0-9]*)")
                if(CMAKE_MATCH_1 MATCHES "${arithmetic}")
                    get_filename_component(name "${object}" NAME)
                    string(APPEND problems "  ${name}: ${function}: ${CMAKE_MATCH_1}\n")
                endif()
            endif()
        endforeach()
    endforeach()
    if(problems)
        message(FATAL_ERROR "x87 arithmetic in the library:\n${problems}")
    endif()
    list(LENGTH objects n)
    message(STATUS "no x87 arithmetic in the ${n} objects of the library")

elseif(MODE STREQUAL "aligned_moves")
    if(NOT OBJDUMP)
        message(FATAL_ERROR "-DOBJDUMP= is required")
    endif()
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
        OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${OBJDUMP} -d ${LIBRARY}\n${err}")
    endif()
    # Every vector move between a ymm register and memory, in AT&T spelling
    # (the memory operand is the one with parentheses).
    string(REGEX MATCHALL "\tv?mov[a-z0-9]* [^\n]*%ymm[^\n]*" moves "${text}")
    set(memory 0)
    set(problems "")
    foreach(move IN LISTS moves)
        if(NOT move MATCHES "\\(")
            continue()
        endif()
        math(EXPR memory "${memory} + 1")
        if(move MATCHES "^\tvmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq|ntdqa) ")
            string(STRIP "${move}" move)
            string(APPEND problems "  ${move}\n")
        endif()
    endforeach()
    if(problems)
        message(FATAL_ERROR "aligned 256-bit moves with a memory operand in ${LIBRARY}:\n${problems}")
    endif()
    if(memory EQUAL 0)
        message(FATAL_ERROR "no 256-bit move with a memory operand in ${LIBRARY}: no AVX2 kernel was built")
    endif()
    message(STATUS "${memory} 256-bit moves with a memory operand, none of them aligned")

else()
    message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
