# check-layers.cmake - the includes of src/ obey the layering src/README.md
# states: a folder includes only itself and the folders below it (evolution
# also genes/), and every folder may include the leaves limits.h and
# assertions.h and the public header.  The one call that goes up a layer,
# the start-up, is a call through platform/startup.h, not an include, so
# it needs no exception here.
#
#   cmake -DSOURCE_DIR=<repo> -P check-layers.cmake

cmake_minimum_required(VERSION 3.25)

set(below_platform "")
set(below_random platform)
set(below_population random platform)
set(below_frame population random platform)
set(below_genes frame population random platform)
set(below_fitness frame population random platform)
set(below_evolution genes frame population random platform)
set(leaves limits.h assertions.h tesmo32.h)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
    ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(failures "")
set(checked 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+/" folder "${source}")
    if(folder STREQUAL "")
        set(layer "")           # a leaf at the top of src/: includes nothing of ours
    else()
        string(REGEX REPLACE "/$" "" layer "${folder}")
        if(NOT DEFINED below_${layer})
            list(APPEND failures "${source}: folder ${layer} is in no layer of src/README.md")
            continue()
        endif()
    endif()
    file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
        math(EXPR checked "${checked} + 1")
        if(target IN_LIST leaves)
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" to "${target}")
        if(to STREQUAL target OR layer STREQUAL "")
            list(APPEND failures "${source}: includes \"${target}\", which is not a leaf")
        elseif(NOT to STREQUAL layer AND NOT to IN_LIST below_${layer})
            list(APPEND failures "${source}: ${layer}/ includes \"${target}\", a layer above it")
        endif()
    endforeach()
endforeach()
if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "includes that break the layering:\n  ${failures}")
endif()
message(STATUS "${checked} includes of src/ obey the layering")
