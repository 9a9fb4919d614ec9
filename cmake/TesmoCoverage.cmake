# TesmoCoverage.cmake - the line and branch coverage of src/ after the tests
# of the coverage preset have run, with gcovr.
#
#   cmake -P cmake/TesmoCoverage.cmake            report, HTML and thresholds
#   cmake -DRESET=ON -P cmake/TesmoCoverage.cmake  forget earlier counts
#
# Variables: BUILD (default build/coverage), LINE and BRANCH (the thresholds
# in percent, default 95 and 90).  The report covers the library's own code
# as this build compiles it: the Windows platform files (win32.cpp,
# startup_dll.cpp) are built only for Windows and are not in it.  Branches
# that gcc adds for code no test can reach (unreachable) or for exceptions
# (the library has none) are left out; everything else counts.  Below a
# threshold the script fails, so the CI leg fails.
cmake_minimum_required(VERSION 3.25)

get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT BUILD)
    set(BUILD ${source}/build/coverage)
endif()
get_filename_component(BUILD ${BUILD} ABSOLUTE BASE_DIR ${source})
if(NOT LINE)
    set(LINE 95)
endif()
if(NOT BRANCH)
    set(BRANCH 90)
endif()

if(RESET)
    file(GLOB_RECURSE counts ${BUILD}/*.gcda)
    if(counts)
        file(REMOVE ${counts})
    endif()
    return()
endif()

find_program(GCOVR gcovr)
if(NOT GCOVR)
    message(FATAL_ERROR "gcovr not found (Debian package gcovr)")
endif()
file(MAKE_DIRECTORY ${BUILD}/coverage)
execute_process(
    COMMAND ${GCOVR}
        --root ${source}
        --filter ${source}/src/
        --object-directory ${BUILD}
        --exclude-unreachable-branches
        --exclude-throw-branches
        --txt ${BUILD}/coverage/files.txt
        --html-details ${BUILD}/coverage/index.html
        --print-summary
        --fail-under-line ${LINE}
        --fail-under-branch ${BRANCH}
        # Search only the coverage build, and not CMake's compiler probes:
        # from the source root the search would follow the Wine prefixes'
        # drive Z: (a link to /) through the whole file system.
        --exclude-directories ".*/CMakeFiles/[0-9.]+$"
        ${BUILD}
    WORKING_DIRECTORY ${source}
    RESULT_VARIABLE result)
if(EXISTS ${BUILD}/coverage/files.txt)
    file(READ ${BUILD}/coverage/files.txt table)
    message("${table}")
endif()
message("HTML report: ${BUILD}/coverage/index.html")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "coverage below ${LINE}% of lines or ${BRANCH}% of branches (gcovr exit ${result})")
endif()
