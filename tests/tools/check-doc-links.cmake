# check-doc-links.cmake - every file a shipped document points to is shipped.
#
#   include(check-doc-links.cmake)
#   tesmo_check_doc_links(<unpacked package folder> <problems variable>)
#
# Reads every .md file under the folder and appends to the variable one
# line per reference that names nothing there:
#   - a Markdown link [text](target), relative to the document's folder
#     (anchors alone and addresses with a scheme are not files);
#   - a path in backquotes (`examples/c/islands.c`, `win32\bin`) whose
#     first folder is one the package has at its top: the package keeps the
#     source tree's paths for what it ships, so such a path must name a file
#     or folder of the package (a * matches as in a glob).
# Paths into folders the package does not have at all (build/, bench/,
# scripts/, an install prefix's lib/) are about a source checkout or an
# installation and are left alone, as are the commands of fenced blocks.
# Used by check-package.cmake.

function(tesmo_check_doc_links top out)
    file(GLOB top_entries RELATIVE ${top} LIST_DIRECTORIES true ${top}/*)
    set(top_folders "")
    foreach(entry IN LISTS top_entries)
        if(IS_DIRECTORY ${top}/${entry})
            list(APPEND top_folders ${entry})
        endif()
    endforeach()
    set(problems ${${out}})
    file(GLOB_RECURSE docs RELATIVE ${top} ${top}/*.md)
    foreach(doc IN LISTS docs)
        file(READ ${top}/${doc} text)
        # No list separators in what follows, and no fenced blocks: each
        # fence line toggles, so the pieces between them alternate between
        # prose (even) and block (odd).
        # (A square bracket would hide the separators after it from CMake's
        # lists: they become braces, and a link's "](" is "}(".)
        string(REPLACE ";" " " text "\n${text}")
        string(REPLACE "[" "{" text "${text}")
        string(REPLACE "]" "}" text "${text}")
        string(REPLACE "\n```" ";" pieces "${text}")
        set(text "")
        set(in_block FALSE)
        foreach(piece IN LISTS pieces)
            if(NOT in_block)
                string(APPEND text "${piece}\n")
            endif()
            if(in_block)
                set(in_block FALSE)
            else()
                set(in_block TRUE)
            endif()
        endforeach()
        get_filename_component(doc_dir ${top}/${doc} DIRECTORY)

        string(REGEX MATCHALL "}\\([^)]*\\)" links "${text}")
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^}\\(([^)# ]*).*$" "\\1" target "${link}")
            if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
                continue()
            endif()
            if(NOT EXISTS ${doc_dir}/${target})
                list(APPEND problems "${doc}: link to ${target}, which the package lacks")
            endif()
        endforeach()

        string(REGEX MATCHALL "`[^`\n]+`" spans "${text}")
        foreach(span IN LISTS spans)
            string(REGEX REPLACE "^`(.*)`$" "\\1" path "${span}")
            string(REPLACE "\\" "/" path "${path}")
            if(NOT path MATCHES "^[A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]+)*/?$" OR NOT path MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*$" "" first "${path}")
            if(NOT first IN_LIST top_folders)
                continue()
            endif()
            string(REGEX REPLACE "/$" "" path "${path}")
            file(GLOB found LIST_DIRECTORIES true ${top}/${path})
            if(NOT found)
                list(APPEND problems "${doc}: names ${path}, which the package lacks")
            endif()
        endforeach()
    endforeach()
    set(${out} "${problems}" PARENT_SCOPE)
endfunction()
