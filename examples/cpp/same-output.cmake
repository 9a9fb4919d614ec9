# same-output.cmake - a C program and its C++ twin print the same output.
#
#   cmake -DFIRST=<program> -DSECOND=<program> [-DEMULATOR=<runner>]
#         -DARGS=<a|b|...> -P same-output.cmake
#
# Both must exit with 0 and print the same lines for the same arguments.
# EMULATOR runs Windows programs (wine); words of EMULATOR and ARGS are
# separated with |.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" runner "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")
foreach(which FIRST SECOND)
    execute_process(COMMAND ${runner} ${${which}} ${args}
        OUTPUT_VARIABLE out_${which} ERROR_VARIABLE err RESULT_VARIABLE rc)
    string(REPLACE "\r" "" out_${which} "${out_${which}}")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${${which}} ${args} exited with ${rc}:\n${out_${which}}${err}")
    endif()
endforeach()
message("${out_FIRST}")
if(NOT out_FIRST STREQUAL out_SECOND)
    message(FATAL_ERROR "${SECOND} ${args} printed another output:\n${out_SECOND}")
endif()
message("${SECOND}: the same output")
