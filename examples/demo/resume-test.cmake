# resume-test.cmake - tesmo-demo puts a run aside and takes it up again.
#
#   cmake -DDEMO=<tesmo-demo> [-DEMULATOR=<runner>] -DWORK=<scratch folder>
#         -P resume-test.cmake
#
# For short runs (one problem up to its generation limit, and all three
# problems): the run with --checkpoint prints exactly what the run without
# it prints (putting a run aside changes nothing); --resume of its last
# checkpoint then prints a header naming where it resumed, and every line
# after it is the uninterrupted run's from that generation on, the results
# and the summary included.  The checkpoint is replaced whole, with nothing
# left beside it (a run.ckpt.old that an interrupted replacement left is
# removed once the new file is in place), and the last case resumes from
# run.ckpt.old when run.ckpt is missing.  A damaged checkpoint, a missing one and
# options given beside --resume are refused with a message on stderr.
# EMULATOR runs Windows programs (wine); several words are separated with |.
cmake_minimum_required(VERSION 3.25)

foreach(v DEMO WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "resume-test.cmake: -D${v}= is required")
    endif()
endforeach()
string(REPLACE "|" ";" runner "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/run-demo.cmake)

# One problem to its generation limit, and all three; under an emulator,
# where every start costs seconds, the second alone (it resumes in the
# middle of the list of problems).
set(cases "--seed|5|--generations|150")
if(NOT runner)
    list(PREPEND cases "--problem|tour|--seed|3|--generations|250")
endif()
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" args "${case}")
    string(REPLACE "|" " " shown "${case}")
    run_demo(whole err rc ${args})
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "tesmo-demo ${shown} exited with ${rc}\n${whole}${err}")
    endif()
    # As an interrupted replacement on Windows leaves it: the old file
    # moved aside to run.ckpt.old, no run.ckpt.  It stays until the first
    # checkpoint is in place, and is then removed.
    file(REMOVE ${WORK}/run.ckpt)
    file(WRITE ${WORK}/run.ckpt.old "an earlier checkpoint\n")
    run_demo(kept err rc ${args} --checkpoint run.ckpt)
    if(NOT rc EQUAL 0 OR NOT kept STREQUAL whole)
        file(WRITE ${WORK}/whole.txt "${whole}")
        file(WRITE ${WORK}/kept.txt "${kept}")
        message(FATAL_ERROR "tesmo-demo ${shown} --checkpoint exited with ${rc} or printed "
            "other text than without it: see ${WORK}\n${err}")
    endif()
    # The checkpoint is replaced whole each time: nothing is left beside it.
    foreach(left run.ckpt.tmp run.ckpt.old)
        if(EXISTS ${WORK}/${left} OR NOT EXISTS ${WORK}/run.ckpt)
            message(FATAL_ERROR "tesmo-demo ${shown} --checkpoint left ${left} or no run.ckpt")
        endif()
    endforeach()
    # The last case resumes from run.ckpt.old, with run.ckpt missing.
    set(aside FALSE)
    list(GET cases -1 last)
    if(case STREQUAL last)
        set(aside TRUE)
        file(RENAME ${WORK}/run.ckpt ${WORK}/run.ckpt.old)
    endif()
    run_demo(resumed err rc --resume run.ckpt)
    if(aside AND NOT err MATCHES "run.ckpt is missing; resuming from run.ckpt.old")
        message(FATAL_ERROR "tesmo-demo --resume did not say it fell back to run.ckpt.old:\n${err}")
    endif()
    if(NOT rc EQUAL 0 OR NOT resumed MATCHES "^TESMO32 demo, seed [0-9]+, resumed at ([a-z]+) generation ([0-9]+)\n")
        message(FATAL_ERROR "tesmo-demo --resume exited with ${rc}:\n${resumed}${err}")
    endif()
    set(problem ${CMAKE_MATCH_1})
    set(generation ${CMAKE_MATCH_2})
    # The uninterrupted text from the resumed problem's header on, without
    # the generation lines before the checkpoint.
    string(FIND "${whole}" "\n${problem}: " start)
    string(SUBSTRING "${whole}" ${start} -1 tail)
    set(expected "")
    string(REPLACE "\n" ";" lines "${tail}")
    set(header TRUE)
    foreach(line IN LISTS lines)
        if(header AND line MATCHES "^  generation +([0-9]+) ")
            if(CMAKE_MATCH_1 LESS generation)
                continue()
            endif()
            set(header FALSE)
        endif()
        string(APPEND expected "${line}\n")
    endforeach()
    string(REGEX REPLACE "^TESMO32 demo[^\n]*\n" "" got "${resumed}")
    string(STRIP "${got}" got)
    string(STRIP "${expected}" expected)
    if(NOT got STREQUAL expected OR generation LESS 100)
        file(WRITE ${WORK}/expected.txt "${expected}")
        file(WRITE ${WORK}/resumed.txt "${got}")
        message(FATAL_ERROR "tesmo-demo ${shown}: the run resumed at ${problem} generation "
            "${generation} printed other text than the uninterrupted run: see ${WORK}")
    endif()
    message(STATUS "${shown}: resumed at ${problem} generation ${generation}, same text to the end")
endforeach()

# Refusals: options beside --resume, a missing file, a file that is no
# checkpoint (the library's own refusals of damaged images are tested in
# tests/api/image.cpp).
file(WRITE ${WORK}/bad.ckpt "TESMORUN, but no more than that\n")
# Under an emulator, where every start costs seconds, one is enough.
if(runner)
    set(refused "--resume|bad.ckpt")
else()
    set(refused "--resume|run.ckpt|--seed|3" "--resume|missing.ckpt" "--resume|bad.ckpt")
endif()
foreach(bad IN LISTS refused)
    string(REPLACE "|" ";" args "${bad}")
    run_demo(out err rc ${args})
    if(rc EQUAL 0 OR err STREQUAL "")
        string(REPLACE ";" " " shown "${args}")
        message(FATAL_ERROR "tesmo-demo ${shown} should fail with a message on stderr; "
            "it exited with ${rc}\nstdout: ${out}\nstderr: ${err}")
    endif()
endforeach()
