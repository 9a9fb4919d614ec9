# run-host.cmake - run one host program and compare what it printed with
# what the C host prints.
#
#   cmake -DHOST=<command|arg|...> -DEXPECTED=<circle-tour-expected.txt>
#         [-DDEMO=<tesmo-demo>] [-DWORK=<dir>] -P run-host.cmake
#
# HOST is the command line with | between its words (so that "mono
# CircleTour.exe" or "wine circle_tour.exe" pass as one -D value).  The
# host must exit with 0 and print EXPECTED exactly (carriage returns
# dropped: a Windows program's lines end in CR LF).
#
# With DEMO instead of HOST, the demo's tour problem runs with the seed of
# EXPECTED, and its line "tour: optimum L reached at generation G" must give
# the L and G of EXPECTED: the hosts solve the demo's circle tour, call for
# call.
cmake_minimum_required(VERSION 3.25)

file(READ ${EXPECTED} expected)
if(DEFINED DEMO)
    string(REGEX MATCH "seed ([0-9]+)" _ "${expected}")
    set(seed ${CMAKE_MATCH_1})
    string(REGEX MATCH "optimum ([0-9.]+) reached at generation ([0-9]+)" _ "${expected}")
    set(want "tour: optimum ${CMAKE_MATCH_1} reached at generation ${CMAKE_MATCH_2},")
    file(MAKE_DIRECTORY ${WORK})
    execute_process(COMMAND ${DEMO} --problem tour --seed ${seed} --svg ${WORK}/tour.svg
        WORKING_DIRECTORY ${WORK}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    string(FIND "${out}" "${want}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
        message(FATAL_ERROR "tesmo-demo --problem tour --seed ${seed} (exit ${rc}) does not say\n"
                            "  ${want}\nit printed:\n${out}${err}")
    endif()
    message(STATUS "the demo agrees: ${want}")
    return()
endif()

string(REPLACE "|" ";" command "${HOST}")
string(REPLACE "|" " " shown "${HOST}")
execute_process(COMMAND ${command}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "\r" "" out "${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${shown} exited with ${rc}:\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${shown} printed\n${out}\nthe C host prints\n${expected}${err}")
endif()
message(STATUS "the same as the C host:\n${out}")
