# run-recipe.cmake - one brief run of a recipe, checked.
#
#   cmake -DRECIPE=<recipe program> [-DEMULATOR=<runner>] -DARGS=<a|b|...>
#         -P run-recipe.cmake
#
# The run must exit with 0 and end with its outcome line, "best B, median M,
# worst W over N seeds (optimum O)", which is printed into the test's log.
# Both are needed: ctest's PASS_REGULAR_EXPRESSION alone ignores the exit
# code, so a run that printed its outcome and then failed (a sanitizer's
# report at exit, a crash while closing) would pass.  EMULATOR runs Windows
# programs (wine); words of EMULATOR and ARGS are separated with |.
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
