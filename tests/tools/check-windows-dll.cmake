# check-windows-dll.cmake - what a shipped TESMO32.dll and its MSVC import
# library must hold.
#
#   cmake -DDLL=<TESMO32.dll> -DIMPORT_LIBRARY=<TESMO32.lib> -DDEF=<TESMO32.def>
#         -DDECORATED=ON|OFF -DVERSION=<x.y.z> [-DSTRIPPED=ON|OFF] -DLLVM_NM=<llvm-nm>
#         -DLLVM_READOBJ=<llvm-readobj> -P check-windows-dll.cmake
#
#   - the DLL has no debug section;
#   - it carries a version resource (VERSIONINFO) whose strings name the
#     version;
#   - the import library holds, for every operation of the .def, the
#     import symbol __imp_<symbol> and the call thunk <symbol>, where the
#     symbol is _Name@bytes on 32-bit Windows (what a __stdcall caller
#     references) and Name on 64-bit Windows, and each member imports the
#     plain name (llvm-readobj: "Name type: undecorate" on 32-bit).
# Also included by check-package.cmake, which sets the same variables.
cmake_minimum_required(VERSION 3.25)

foreach(v DLL IMPORT_LIBRARY DEF VERSION LLVM_NM LLVM_READOBJ)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "check-windows-dll.cmake: -D${v}= is required")
    endif()
endforeach()
foreach(file DLL IMPORT_LIBRARY DEF)
    if(NOT EXISTS "${${file}}")
        message(FATAL_ERROR "missing: ${${file}}")
    endif()
endforeach()

function(tool_output out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " cmd "${ARGN}")
        message(FATAL_ERROR "${cmd} failed (${rc}): ${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# 1. No debug sections (in the shipped configurations; -DSTRIPPED=OFF for
#    a debug build).
if(NOT DEFINED STRIPPED OR STRIPPED)
    tool_output(sections ${LLVM_READOBJ} --sections ${DLL})
    string(REGEX MATCHALL "Name: \\.debug[^ \n]*" debug "${sections}")
    if(debug)
        message(FATAL_ERROR "${DLL} keeps debug sections: ${debug}")
    endif()
endif()

# 2. The version resource, and its strings in UTF-16.
tool_output(resources ${LLVM_READOBJ} --coff-resources ${DLL})
if(NOT resources MATCHES "Type: VERSIONINFO \\(ID 16\\)")
    message(FATAL_ERROR "${DLL} has no version resource:\n${resources}")
endif()
function(utf16_hex out text)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()
file(READ ${DLL} dll_hex HEX)
foreach(text "FileVersion" "ProductName" "TESMO32" "${VERSION}")
    utf16_hex(wanted "${text}")
    string(FIND "${dll_hex}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${DLL}: the version resource does not hold \"${text}\"")
    endif()
endforeach()

# 3. The import library against the .def.
file(STRINGS ${DEF} def_lines)
set(names "")
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND NOT line STREQUAL "")
        string(REGEX REPLACE "[ \t].*" "" name "${line}")
        list(APPEND names ${name})
    endif()
endforeach()
list(LENGTH names count)
if(count EQUAL 0)
    message(FATAL_ERROR "${DEF} lists no export")
endif()

tool_output(symbols ${LLVM_NM} ${IMPORT_LIBRARY})
string(REPLACE "\n" ";" symbol_lines "${symbols}")
set(defined "")
foreach(line IN LISTS symbol_lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
        list(APPEND defined "${CMAKE_MATCH_1}")
    endif()
endforeach()
foreach(name IN LISTS names)
    if(DECORATED)
        if(NOT name MATCHES "@[0-9]+$")
            message(FATAL_ERROR "${DEF}: ${name} is not decorated")
        endif()
        set(symbol "_${name}")
    else()
        set(symbol "${name}")
    endif()
    foreach(wanted "__imp_${symbol}" "${symbol}")
        list(FIND defined "${wanted}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${IMPORT_LIBRARY} has no symbol ${wanted}")
        endif()
    endforeach()
endforeach()

tool_output(members ${LLVM_READOBJ} ${IMPORT_LIBRARY})
string(REGEX MATCHALL "Format: COFF-import-file" imports "${members}")
list(LENGTH imports import_count)
if(NOT import_count EQUAL count)
    message(FATAL_ERROR "${IMPORT_LIBRARY}: ${import_count} import members for ${count} exports")
endif()
if(DECORATED)
    set(name_type undecorate)
else()
    set(name_type name)
endif()
string(REGEX MATCHALL "Name type: ${name_type}\n" typed "${members}")
list(LENGTH typed typed_count)
if(NOT typed_count EQUAL count)
    message(FATAL_ERROR "${IMPORT_LIBRARY}: ${typed_count} of ${count} members import "
        "by name type '${name_type}'")
endif()
message(STATUS "${DLL}: no debug section, version ${VERSION}; "
    "${IMPORT_LIBRARY}: ${count} operations imported")
