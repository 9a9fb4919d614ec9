# run-recipe.cmake - one brief run of a recipe, checked.
#
#   cmake -DRECIPE=<recipe program> [-DEMULATOR=<runner>] -DARGS=<a|b|...>
#         [-DTWIN=<python|recipe.py>] -P run-recipe.cmake
#
# The run must exit with 0 and end with its outcome line, "best B, median M,
# worst W over N seeds (optimum O)", which is printed into the test's log.
# Both are needed: ctest's PASS_REGULAR_EXPRESSION alone ignores the exit
# code, so a run that printed its outcome and then failed (a sanitizer's
# report at exit, a crash while closing) would pass.  EMULATOR runs Windows
# programs (wine); words of EMULATOR and ARGS are separated with |.
# TWIN, the recipe's Python twin (examples/recipes/python), then runs with
# the same ARGS and must exit with 0 and print the same output, line for
# line.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED RECIPE)
    message(FATAL_ERROR "run-recipe.cmake: -DRECIPE= is required")
endif()
string(REPLACE "|" ";" runner "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")

execute_process(COMMAND ${runner} ${RECIPE} ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "\r" "" out "${out}")
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${RECIPE} ${args} exited with ${rc}")
endif()
if(NOT out MATCHES "\nbest [^,\n]+, median [^,\n]+, worst [^ \n]+ over [0-9]+ seeds? \\(optimum [^)\n]+\\)\n$")
    message(FATAL_ERROR "${RECIPE} ${args} did not end with its outcome line")
endif()

if(DEFINED TWIN)
    string(REPLACE "|" ";" twin "${TWIN}")
    execute_process(COMMAND ${twin} ${args}
        OUTPUT_VARIABLE twin_out ERROR_VARIABLE twin_err RESULT_VARIABLE twin_rc)
    string(REPLACE "\r" "" twin_out "${twin_out}")
    if(NOT twin_rc EQUAL 0)
        message(FATAL_ERROR "${TWIN} ${args} exited with ${twin_rc}:\n${twin_out}${twin_err}")
    endif()
    if(NOT twin_out STREQUAL out)
        message(FATAL_ERROR "${TWIN} ${args} printed another output:\n${twin_out}${twin_err}")
    endif()
    message("${TWIN}: the same output")
endif()
