# test-export-parser.cmake - the header parser of cmake/TesmoExports.cmake
# on headers written to trip it.
#
#   cmake -DMODULE=<TesmoExports.cmake> -DWORK=<scratch dir> -P test-export-parser.cmake
#
# The parser decides what the DLLs and the shared library export and how
# the 32-bit names are decorated, so a mistake in it ships.  Headers it
# must read correctly are parsed here; headers it must refuse are parsed
# in a child cmake, which has to fail with the right message.
cmake_minimum_required(VERSION 3.25)

foreach(v MODULE WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "test-export-parser.cmake: -D${v}= is required")
    endif()
endforeach()
include(${MODULE})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(passed 0)
set(failed 0)

function(expect_eq what actual expected)
    if(actual STREQUAL expected)
        message(STATUS "ok   ${what}")
        math(EXPR n "${passed} + 1")
        set(passed ${n} PARENT_SCOPE)
    else()
        message(STATUS "FAIL ${what}\n       got      '${actual}'\n       expected '${expected}'")
        math(EXPR n "${failed} + 1")
        set(failed ${n} PARENT_SCOPE)
    endif()
endfunction()

# --- A header the parser must read ----------------------------------------
file(WRITE ${WORK}/good.h [=[
/* A comment that looks like a declaration is none:
   TESMO_API int16_t TESMO_CALL InComment(int16_t *a); */
// TESMO_API int16_t TESMO_CALL InLineComment(int16_t *a);
#ifndef GOOD_H
#define GOOD_H
#include <stdint.h>
#if defined(_WIN32)
#  define TESMO_CALL __stdcall
#  define TESMO_API
#elif defined(__GNUC__)
#  define TESMO_CALL
#  define TESMO_API __attribute__((visibility("default")))
#else
#  define TESMO_CALL
#  define TESMO_API
#endif
#ifdef __cplusplus
extern "C" {
#endif

enum { StatusFirst = 0, /* StatusInComment = 9, */ StatusSecond  =  7 };
TESMO_API int16_t TESMO_CALL One(int16_t *a);
TESMO_API int16_t
TESMO_CALL
Spread(int16_t *a,
       float *b,   /* a comment inside, with a comma, */
       uint16_t *c);
TESMO_API int16_t TESMO_CALL Arrays(float values[], int16_t *count);
TESMO_API   int16_t   TESMO_CALL   None(void);

#if !defined(_WIN32)
TESMO_API int16_t TESMO_CALL Hook(void (*hook)(void *, int), void *context);
#  if defined(__linux__)
TESMO_API int16_t TESMO_CALL LinuxOnly(int16_t *a);
#  else
TESMO_API int16_t TESMO_CALL OtherUnix(int16_t *a);
#  endif
#else
TESMO_API int16_t TESMO_CALL WindowsOnly(int16_t *a, \
                                         int16_t *b);
#  if 0
TESMO_API int16_t TESMO_CALL Disabled(int16_t *a);
#  endif
#endif
#if defined(_WIN32) && !defined(_WIN64)
TESMO_API int16_t TESMO_CALL Win32Only(int16_t *a);
#endif
#if !defined(NOT_DEFINED) || defined(ALSO_NOT)
TESMO_API int16_t TESMO_CALL Always(int16_t *a);
#endif

#ifdef __cplusplus
}
#endif
#endif
]=])

tesmo_parse_header(L ${WORK}/good.h "__GNUC__;__cplusplus;__linux__;__x86_64__")
expect_eq("linux names" "${L_NAMES}" "One;Spread;Arrays;None;Hook;LinuxOnly;Always")
expect_eq("linux argument counts" "${L_ARGC}" "1;3;2;0;2;1;1")
expect_eq("linux argument texts" "${L_ARGS}"
    "int16_t *a;int16_t *a, float *b, uint16_t *c;float values[], int16_t *count;void;void (*hook)(void *, int), void *context;int16_t *a;int16_t *a")

tesmo_parse_header(W32 ${WORK}/good.h "__GNUC__;__cplusplus;_WIN32;__MINGW32__")
expect_eq("win32 names" "${W32_NAMES}" "One;Spread;Arrays;None;WindowsOnly;Win32Only;Always")
expect_eq("win32 argument counts" "${W32_ARGC}" "1;3;2;0;2;1;1")

tesmo_parse_header(W64 ${WORK}/good.h "__GNUC__;__cplusplus;_WIN32;_WIN64;__MINGW32__")
expect_eq("win64 names" "${W64_NAMES}" "One;Spread;Arrays;None;WindowsOnly;Always")

# The data file the docs and binding checks read.
tesmo_write_header_data(${WORK}/good-data.txt ${WORK}/good.h)
file(READ ${WORK}/good-data.txt data)
string(REPLACE "\t" " | " data "${data}")
expect_eq("header data" "${data}"
"# The public header as cmake/TesmoExports.cmake reads it.
operation | windows | One | int16_t *a
operation | windows | Spread | int16_t *a, float *b, uint16_t *c
operation | windows | Arrays | float values[], int16_t *count
operation | windows | None | void
operation | windows | WindowsOnly | int16_t *a, int16_t *b
operation | windows | Win32Only | int16_t *a
operation | windows | Always | int16_t *a
operation | posix | One | int16_t *a
operation | posix | Spread | int16_t *a, float *b, uint16_t *c
operation | posix | Arrays | float values[], int16_t *count
operation | posix | None | void
operation | posix | Hook | void (*hook)(void *, int), void *context
operation | posix | OtherUnix | int16_t *a
operation | posix | Always | int16_t *a
status | StatusFirst | 0
status | StatusSecond | 7
")

tesmo_write_def(${WORK}/good32.def GOOD.dll "${W32_NAMES}" "${W32_ARGC}" TRUE)
file(READ ${WORK}/good32.def def32)
expect_eq("decorated .def" "${def32}"
"LIBRARY GOOD.dll
EXPORTS
    One@4
    Spread@12
    Arrays@8
    None@0
    WindowsOnly@8
    Win32Only@4
    Always@4
")
tesmo_write_def(${WORK}/good64.def GOOD.dll "${W64_NAMES}" "${W64_ARGC}" FALSE)
file(READ ${WORK}/good64.def def64)
expect_eq("plain .def" "${def64}"
"LIBRARY GOOD.dll
EXPORTS
    One
    Spread
    Arrays
    None
    WindowsOnly
    Always
")
tesmo_write_version_script(${WORK}/good.map "${L_NAMES}")
file(READ ${WORK}/good.map map)
expect_eq("version script" "${map}"
"{
  global:
    One;
    Spread;
    Arrays;
    None;
    Hook;
    LinuxOnly;
    Always;
  local:
    *;
};
")

# --- Headers the parser must refuse ---------------------------------------
function(expect_refusal what body message_part)
    string(MAKE_C_IDENTIFIER "${what}" id)
    file(WRITE ${WORK}/${id}.h "${body}")
    file(WRITE ${WORK}/${id}.cmake
        "include(${MODULE})\ntesmo_parse_header(X ${WORK}/${id}.h \"__GNUC__\")\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/${id}.cmake
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \t\n]+" " " err "${err}")
    if(rc EQUAL 0)
        expect_eq("refuses ${what}" "accepted" "refused")
    elseif(NOT err MATCHES "${message_part}")
        expect_eq("refuses ${what}" "${err}" "an error mentioning '${message_part}'")
    else()
        expect_eq("refuses ${what}" "refused" "refused")
    endif()
    set(passed ${passed} PARENT_SCOPE)
    set(failed ${failed} PARENT_SCOPE)
endfunction()

expect_refusal("an argument by value"
    "TESMO_API int16_t TESMO_CALL F(int16_t *a, int16_t b);\n" "by value")
expect_refusal("another return type"
    "TESMO_API int16_t TESMO_CALL F(int16_t *a);\nTESMO_API void TESMO_CALL G(int16_t *a);\n"
    "2 uses of TESMO_API")
expect_refusal("a missing semicolon"
    "TESMO_API int16_t TESMO_CALL F(int16_t *a)\n" "uses of TESMO_API")
expect_refusal("a name declared twice"
    "TESMO_API int16_t TESMO_CALL F(int16_t *a);\nTESMO_API int16_t TESMO_CALL F(int16_t *a);\n"
    "declared twice")
expect_refusal("a comparison in a condition"
    "#if __GNUC__ >= 4\nTESMO_API int16_t TESMO_CALL F(int16_t *a);\n#endif\n" "cannot evaluate")
expect_refusal("an unterminated #if"
    "#if defined(X)\nTESMO_API int16_t TESMO_CALL F(int16_t *a);\n" "without #endif")
expect_refusal("a stray #endif"
    "TESMO_API int16_t TESMO_CALL F(int16_t *a);\n#endif\n" "without #if")
expect_refusal("an unterminated comment"
    "/* TESMO_API int16_t TESMO_CALL F(int16_t *a);\n" "unterminated comment")
expect_refusal("a header without operations"
    "int16_t F(int16_t *a);\n" "no operation declared")

message(STATUS "${passed} passed, ${failed} failed")
if(failed GREATER 0)
    message(FATAL_ERROR "the export parser failed ${failed} case(s)")
endif()
