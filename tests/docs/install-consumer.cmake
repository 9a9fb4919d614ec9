# install-consumer.cmake - install the build tree, then build and run a
# consumer against the installed files, once through find_package(tesmo32),
# once through pkg-config and, given PYTHON, through the Python package.
#
#   cmake -DBUILD_DIR=<build tree> -DCONFIG=<config> -DCONSUMER=<consumer/>
#         -DWORK=<scratch> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -DGENERATOR=<generator>
#         [-DPYTHON=<python3>]
#
# The consumer is a C program and a C++ one (tesmo32.hpp), both built each way.
#         -P install-consumer.cmake
cmake_minimum_required(VERSION 3.25)

foreach(v BUILD_DIR CONSUMER WORK C_COMPILER CXX_COMPILER GENERATOR)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "install-consumer.cmake: -D${v}= is required")
    endif()
endforeach()
if(NOT CONFIG)
    set(CONFIG Release)
endif()
unset(ENV{DESTDIR})
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " cmd "${ARGN}")
        message(FATAL_ERROR "${what} failed (${rc}): ${cmd}\n${out}${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

# What a user of the package expects to find.
foreach(pattern include/tesmo32.h include/tesmo32.hpp lib*/libtesmo32.so* lib*/cmake/tesmo32/tesmo32Config.cmake
                lib*/cmake/tesmo32/tesmo32ConfigVersion.cmake lib*/pkgconfig/tesmo32.pc
                share/doc/*/api.md share/doc/*/LICENSE share/tesmo32/vba/TESMO32.bas)
    file(GLOB_RECURSE found ${prefix}/${pattern})
    if(NOT found)
        message(FATAL_ERROR "not installed: ${pattern} (under ${prefix})")
    endif()
endforeach()
file(GLOB_RECURSE pc_file ${prefix}/*/tesmo32.pc)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
get_filename_component(lib_dir ${pc_dir} DIRECTORY)

# 1. find_package(tesmo32) and the imported target tesmo32::tesmo32.
run("configuring the find_package consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake
    -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix})
run("building the find_package consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake)
run("running the find_package consumer" ${WORK}/cmake/consumer)
message(STATUS "find_package: ${run_output}")
run("running the find_package C++ consumer" ${WORK}/cmake/consumer_cpp)
message(STATUS "find_package, C++: ${run_output}")

# 2. pkg-config, from the installed .pc only.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config is needed for this test (Debian: apt-get install pkg-config)")
endif()
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
unset(ENV{PKG_CONFIG_LIBDIR})
# The command of docs/hosts.md, run path included, so that the consumer
# runs as built, with no LD_LIBRARY_PATH:
#   cc host.c $(pkg-config --cflags --libs tesmo32) -Wl,-rpath,$(pkg-config --variable=libdir tesmo32)
run("pkg-config" ${PKG_CONFIG} --cflags --libs tesmo32)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir tesmo32)
string(STRIP "${run_output}" pc_libdir)
run("compiling the pkg-config consumer" ${C_COMPILER} ${CONSUMER}/consumer.c ${flags}
    -Wl,-rpath,${pc_libdir} -o ${WORK}/pkg-config-consumer)
unset(ENV{LD_LIBRARY_PATH})
run("running the pkg-config consumer" ${WORK}/pkg-config-consumer)
message(STATUS "pkg-config: ${run_output}")
run("compiling the pkg-config C++ consumer" ${CXX_COMPILER} -std=c++17 ${CONSUMER}/consumer_cpp.cpp
    ${flags} -Wl,-rpath,${pc_libdir} -o ${WORK}/pkg-config-consumer-cpp)
run("running the pkg-config C++ consumer" ${WORK}/pkg-config-consumer-cpp)
message(STATUS "pkg-config, C++: ${run_output}")

# 3. The Python package, from the installed tree only: it finds the
# installed library by itself.
if(PYTHON)
    file(GLOB_RECURSE init ${prefix}/__init__.py)
    list(FILTER init INCLUDE REGEX "/site-packages/tesmo32/__init__.py$")
    if(NOT init)
        message(FATAL_ERROR "not installed: the Python package tesmo32 (under ${prefix})")
    endif()
    get_filename_component(package ${init} DIRECTORY)
    get_filename_component(site ${package} DIRECTORY)
    unset(ENV{TESMO32_LIBRARY})
    unset(ENV{LD_LIBRARY_PATH})
    set(ENV{PYTHONPATH} ${site})
    set(ENV{PYTHONDONTWRITEBYTECODE} 1)
    run("importing the installed Python package" ${PYTHON} -c
        "import os, tesmo32; p = os.path.realpath(tesmo32.library_path()); assert p.startswith(os.path.realpath('${prefix}') + os.sep), p; assert tesmo32.size_of(1) == 36; print(p)")
    message(STATUS "python: ${run_output}")
endif()
