# TesmoPython.cmake - the Python interpreters the binding's tests run on.
#
# The binding needs nothing beyond the standard library, but its numpy path
# and the Dask example need numpy and distributed, which a system's own
# Python may have where another python3 earlier on PATH has not (a version
# manager's, say).  tesmo_find_python(<var> <module>...) sets the cache
# variable <var> to the first interpreter that imports every module: the
# one find_package(Python3) found, then every python3 on PATH in order.
# <var> stays empty when none does; set it on the command line to choose.

function(tesmo_find_python var)
    if(DEFINED CACHE{${var}})
        return()
    endif()
    set(candidates "")
    if(Python3_EXECUTABLE)
        list(APPEND candidates ${Python3_EXECUTABLE})
    endif()
    if(CMAKE_HOST_WIN32)
        set(path "$ENV{PATH}")
    else()
        string(REPLACE ":" ";" path "$ENV{PATH}")
    endif()
    foreach(dir IN LISTS path)
        if(dir AND EXISTS "${dir}/python3")
            list(APPEND candidates "${dir}/python3")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES candidates)
    string(REPLACE ";" ", " imports "${ARGN}")
    set(found "")
    foreach(python IN LISTS candidates)
        execute_process(COMMAND ${python} -c "import ${imports}"
            RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(rc EQUAL 0)
            set(found ${python})
            break()
        endif()
    endforeach()
    set(${var} "${found}" CACHE FILEPATH "A Python that imports ${imports}")
    if(found)
        message(STATUS "Python with ${imports}: ${found}")
    else()
        message(STATUS "Python with ${imports}: none found")
    endif()
endfunction()
