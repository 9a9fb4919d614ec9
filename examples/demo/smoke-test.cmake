# smoke-test.cmake - a short run of tesmo-demo, checked.
#
#   cmake -DDEMO=<tesmo-demo> [-DEMULATOR=<runner>] -DEXPECTED=<file>
#         -DWORK=<scratch folder> -P smoke-test.cmake
#
# The same short run is made twice: both exit with 0 and print the same
# text, which is also the text of EXPECTED (line endings aside), on every
# platform; both write the same picture.  --help succeeds and refused
# flags fail with a message on stderr.  EMULATOR runs Windows programs
# (wine); several words are separated with |.
cmake_minimum_required(VERSION 3.25)

foreach(v DEMO EXPECTED WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "smoke-test.cmake: -D${v}= is required")
    endif()
endforeach()
string(REPLACE "|" ";" runner "${EMULATOR}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The picture is written to a relative path in WORK, which a Windows program
# opens as well as a Linux one.
set(args --seed 7 --generations 40 --population 60 --svg demo.svg)

include(${CMAKE_CURRENT_LIST_DIR}/run-demo.cmake)

run_demo(first first_err rc ${args})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tesmo-demo ${args} exited with ${rc}\n${first}${first_err}")
endif()
file(RENAME ${WORK}/demo.svg ${WORK}/first.svg)

run_demo(second second_err rc ${args})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "second run: tesmo-demo ${args} exited with ${rc}\n${second}${second_err}")
endif()
if(NOT first STREQUAL second)
    file(WRITE ${WORK}/first.txt "${first}")
    file(WRITE ${WORK}/second.txt "${second}")
    message(FATAL_ERROR "two runs with the same seed printed different output: see ${WORK}")
endif()
file(READ ${WORK}/first.svg first_svg)
file(READ ${WORK}/demo.svg second_svg)
if(NOT first_svg STREQUAL second_svg)
    message(FATAL_ERROR "two runs with the same seed drew different pictures: see ${WORK}")
endif()
if(NOT first_svg MATCHES "^<svg " OR NOT first_svg MATCHES "<polygon points=" OR NOT first_svg MATCHES "</svg>\n$")
    message(FATAL_ERROR "the picture is not a complete SVG document: ${WORK}/first.svg")
endif()

file(READ ${EXPECTED} expected)
string(REPLACE "\r" "" expected "${expected}")
if(NOT first STREQUAL expected)
    file(WRITE ${WORK}/output.txt "${first}")
    message(FATAL_ERROR "the output differs from ${EXPECTED}; it is in "
        "${WORK}/output.txt.  The same seed prints the same text on every "
        "platform; when the demo itself changes, the file changes with it.")
endif()

if(NOT runner)
    run_demo(out err rc --help)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: tesmo-demo")
        message(FATAL_ERROR "tesmo-demo --help exited with ${rc}:\n${out}${err}")
    endif()
endif()

# The option parser is the same code everywhere; under an emulator, where
# every start costs seconds, one refused flag is enough.
if(runner)
    set(refused "--bogus")
else()
    set(refused "--bogus" "--seed|forty" "--generations|0" "--problem|chess" "--population")
endif()
foreach(bad IN LISTS refused)
    string(REPLACE "|" ";" bad "${bad}")
    run_demo(out err rc ${bad})
    if(rc EQUAL 0 OR err STREQUAL "" OR NOT out STREQUAL "")
        string(REPLACE ";" " " shown "${bad}")
        message(FATAL_ERROR "tesmo-demo ${shown} should fail with a message on stderr; "
            "it exited with ${rc}\nstdout: ${out}\nstderr: ${err}")
    endif()
endforeach()

message(STATUS "tesmo-demo: same output twice, as expected; --help and refused flags behave")
