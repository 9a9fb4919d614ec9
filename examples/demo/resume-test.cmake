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
# left beside it.  On Windows a run.ckpt.old that an interrupted
# replacement left is removed once the new file is in place, and the last
# case resumes from run.ckpt.old when run.ckpt is missing; elsewhere a
# run.ckpt.old is the user's own and stays as it was.  Refused with a
# message on stderr and exit code 1: a damaged checkpoint, a missing one,
# options given beside --resume, and checkpoints whose CRC is right but
# whose numbers the demo never writes (checkpoint-edit.py makes them: a
# generation past the limit, a problem that is not the one chosen, a
# population out of bounds, another problem's genome).  On Linux also: the
# checkpoint's mode follows the umask, a symbolic link planted at the old
# temporary name is not followed, and a write that fails (a file size
# limit) says why and leaves the previous checkpoint as it was.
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
    # moved aside to run.ckpt.old, no run.ckpt.  There it stays until the
    # first checkpoint is in place, and is then removed; on other systems
    # the demo never makes or touches run.ckpt.old.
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
    file(GLOB beside RELATIVE ${WORK} ${WORK}/run.ckpt.*)
    if(runner)
        set(expected_beside "")
    else()
        set(expected_beside run.ckpt.old)
        file(READ ${WORK}/run.ckpt.old user_file)
        if(NOT user_file STREQUAL "an earlier checkpoint\n")
            message(FATAL_ERROR "tesmo-demo ${shown} --checkpoint changed run.ckpt.old")
        endif()
        file(REMOVE ${WORK}/run.ckpt.old)
    endif()
    if(NOT beside STREQUAL expected_beside OR NOT EXISTS ${WORK}/run.ckpt)
        message(FATAL_ERROR "tesmo-demo ${shown} --checkpoint left '${beside}' beside run.ckpt, "
            "or no run.ckpt")
    endif()
    file(COPY_FILE ${WORK}/run.ckpt ${WORK}/last.ckpt)
    # On Windows the last case resumes from run.ckpt.old, with run.ckpt missing.
    set(aside FALSE)
    list(GET cases -1 last)
    if(runner AND case STREQUAL last)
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
# tests/api/image.cpp), and checkpoints with the CRC put right whose
# numbers tesmo-demo never writes: each exits with 1 and says the file is
# no checkpoint of its.  last.ckpt is the last case's last checkpoint.
file(WRITE ${WORK}/bad.ckpt "TESMORUN, but no more than that\n")
find_program(PYTHON NAMES python3 REQUIRED)
set(edits "generation=7000" "generation=100000000" "generation=-1" "population=5000"
    "current=2" "count=5" "stagnant=1000")
if(NOT runner)
    # The tour's population resumed as Rastrigin: another genome.
    list(APPEND edits "problem=1|current=1")
endif()
set(edited "")
foreach(edit IN LISTS edits)
    string(MAKE_C_IDENTIFIER "${edit}" name)
    string(REPLACE "|" ";" fields "${edit}")
    execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/checkpoint-edit.py
        ${WORK}/last.ckpt ${WORK}/${name}.ckpt ${fields} RESULT_VARIABLE r)
    if(NOT r EQUAL 0)
        message(FATAL_ERROR "checkpoint-edit.py ${edit} failed")
    endif()
    list(APPEND edited "--resume|${name}.ckpt")
endforeach()
# Under an emulator, where every start costs seconds, two are enough.
if(runner)
    set(refused "--resume|bad.ckpt" "--resume|generation_7000.ckpt")
else()
    set(refused "--resume|run.ckpt|--seed|3" "--resume|missing.ckpt" "--resume|bad.ckpt" ${edited})
endif()
foreach(bad IN LISTS refused)
    string(REPLACE "|" ";" args "${bad}")
    run_demo(out err rc ${args})
    string(REPLACE ";" " " shown "${args}")
    if(rc EQUAL 0 OR err STREQUAL "")
        message(FATAL_ERROR "tesmo-demo ${shown} should fail with a message on stderr; "
            "it exited with ${rc}\nstdout: ${out}\nstderr: ${err}")
    endif()
    # A file that is there but no checkpoint of the demo's: exit code 1.
    if(shown MATCHES "ckpt$" AND NOT shown MATCHES "missing"
            AND (NOT rc EQUAL 1 OR NOT err MATCHES "is not a tesmo-demo checkpoint"))
        message(FATAL_ERROR "tesmo-demo ${shown} exited with ${rc}: ${err}")
    endif()
endforeach()

if(NOT runner)
    # The mode follows the umask; the old fixed temporary name, planted as
    # a link to another file, is not followed; a failed write says why and
    # leaves the previous checkpoint as it was.
    set(tour --problem tour --seed 3 --generations 150 --checkpoint run.ckpt)
    file(WRITE ${WORK}/victim.txt "not a checkpoint\n")
    file(CREATE_LINK ${WORK}/victim.txt ${WORK}/run.ckpt.tmp SYMBOLIC)
    file(REMOVE ${WORK}/run.ckpt)
    execute_process(COMMAND sh -c "umask 027; exec \"$0\" \"$@\"" ${DEMO} ${tour}
        WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE rc)
    execute_process(COMMAND stat -c %a ${WORK}/run.ckpt OUTPUT_VARIABLE mode
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(READ ${WORK}/victim.txt victim)
    if(NOT rc EQUAL 0 OR NOT mode STREQUAL "640" OR NOT victim STREQUAL "not a checkpoint\n")
        message(FATAL_ERROR "tesmo-demo --checkpoint under umask 027: exit ${rc}, mode ${mode}, "
            "the linked file now holds: ${victim}")
    endif()
    file(SHA256 ${WORK}/run.ckpt before)
    # Files up to 8 KiB (16 blocks of 512 bytes; the checkpoint is about
    # 30 KiB); SIGXFSZ ignored, so the write fails with EFBIG instead.
    execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"" ${DEMO} ${tour}
        WORKING_DIRECTORY ${WORK} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
    file(SHA256 ${WORK}/run.ckpt after)
    file(GLOB beside RELATIVE ${WORK} ${WORK}/run.ckpt.*)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot write the checkpoint run.ckpt: [^\n]*File too large"
            OR NOT before STREQUAL after OR NOT beside STREQUAL "run.ckpt.tmp")
        message(FATAL_ERROR "tesmo-demo --checkpoint past the file size limit: exit ${rc}, "
            "left '${beside}', checkpoint changed: ${before} ${after}\n${err}")
    endif()
endif()
