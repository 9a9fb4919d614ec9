# run-demo.cmake - the one way the demo's test scripts start tesmo-demo.
#
#   include(run-demo.cmake)   after setting runner (EMULATOR's words), DEMO
#                             and WORK
#   run_demo(<out> <err> <rc> <argument>...)
#
# Runs DEMO (under runner when it is set) in WORK with the arguments and
# sets out and err to what it printed on stdout (carriage returns dropped,
# so Windows and Linux text compare equal) and stderr, and rc to its exit
# status.

function(run_demo out err rc)
    execute_process(COMMAND ${runner} ${DEMO} ${ARGN}
        WORKING_DIRECTORY ${WORK}
        OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
    string(REPLACE "\r" "" o "${o}")
    set(${out} "${o}" PARENT_SCOPE)
    set(${err} "${e}" PARENT_SCOPE)
    set(${rc} "${r}" PARENT_SCOPE)
endfunction()
