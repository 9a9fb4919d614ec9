# TesmoExports.cmake - the list of operations the public header declares.
#
# The header is the one source of truth for what the library exports.  This
# module reads it the way the target compiler would for the declarations that
# matter: comments are dropped, the #if/#ifdef/#elif/#else/#endif structure
# is evaluated against the target compiler's predefined macros, and every
#
#     TESMO_API int16_t TESMO_CALL Name(args);
#
# left standing, on one line or many, is one operation.  From that list the
# build writes the Windows .def file and the Linux version script, and the
# binary-table tests compare the built libraries against it.  It is the only
# reader of the header: the checks of the docs and the bindings read what
# tesmo_write_header_data() writes (tests/docs/tesmo_header.py).
#
# Whatever the parser does not understand stops it with an error instead of
# a guess: a conditional it cannot evaluate, a TESMO_API that is not part of
# a declaration of that shape, an argument passed by value (its stack size
# would change the 32-bit decoration), or a name declared twice.
#
# Usable from a project and from a script run with cmake -P.

# Functions keep the policies in force where they are defined.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Names of the macros that COMPILER predefines for its target, as a list.
# Extra flags (such as -m32) may follow in ARGN.
function(tesmo_predefined_macros out compiler)
    execute_process(
        COMMAND ${compiler} ${ARGN} -dM -E -x c++ -
        INPUT_FILE /dev/null
        OUTPUT_VARIABLE dump
        RESULT_VARIABLE rc
        ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot list the predefined macros of ${compiler}: ${err}")
    endif()
    string(REGEX MATCHALL "#define [A-Za-z_][A-Za-z0-9_]*" defs "${dump}")
    list(TRANSFORM defs REPLACE "^#define " "")
    set(${out} "${defs}" PARENT_SCOPE)
endfunction()

# Drop /* */ and // comments.  Newlines inside block comments are kept so
# that line numbers in error messages stay right.
function(_tesmo_strip_comments text out)
    set(result "")
    while(TRUE)
        string(FIND "${text}" "/*" open)
        if(open EQUAL -1)
            string(APPEND result "${text}")
            break()
        endif()
        string(SUBSTRING "${text}" 0 ${open} before)
        string(APPEND result "${before} ")
        math(EXPR after_open "${open} + 2")
        string(SUBSTRING "${text}" ${after_open} -1 text)
        string(FIND "${text}" "*/" close)
        if(close EQUAL -1)
            message(FATAL_ERROR "unterminated comment in the header")
        endif()
        string(SUBSTRING "${text}" 0 ${close} comment)
        string(REGEX REPLACE "[^\n]" "" newlines "${comment}")
        string(APPEND result "${newlines}")
        math(EXPR after_close "${close} + 2")
        string(SUBSTRING "${text}" ${after_close} -1 text)
    endwhile()
    string(REGEX REPLACE "//[^\n]*" "" result "${result}")
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Evaluate a #if or #elif condition.  Understood: defined(X), defined X,
# a bare macro name (an undefined name is 0, a defined one is taken as
# nonzero), the literals 0 and 1, !, &&, || and parentheses.
function(_tesmo_eval_condition out expr defined where)
    set(e " ${expr} ")
    # defined(X) and defined X
    while(e MATCHES "defined[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\)|defined[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        set(whole "${CMAKE_MATCH_0}")
        set(name "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
        if(name IN_LIST defined)
            set(v 1)
        else()
            set(v 0)
        endif()
        string(REPLACE "${whole}" " ${v} " e "${e}")
    endwhile()
    # Bare macro names.
    while(e MATCHES "([^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)([^A-Za-z0-9_])")
        set(name "${CMAKE_MATCH_2}")
        if(name IN_LIST defined)
            set(v 1)
        else()
            set(v 0)
        endif()
        string(REGEX REPLACE "([^A-Za-z0-9_])${name}([^A-Za-z0-9_])" "\\1 ${v} \\2" e "${e}")
    endwhile()
    if(NOT e MATCHES "^[01!&|() \t]*$" OR e MATCHES "^[ \t]*$")
        message(FATAL_ERROR "${where}: cannot evaluate the condition '${expr}'")
    endif()
    string(REPLACE "&&" " AND " e "${e}")
    string(REPLACE "||" " OR " e "${e}")
    string(REPLACE "!" " NOT " e "${e}")
    string(REPLACE "(" " ( " e "${e}")
    string(REPLACE ")" " ) " e "${e}")
    if(e MATCHES "&|\\|")
        message(FATAL_ERROR "${where}: cannot evaluate the condition '${expr}'")
    endif()
    cmake_language(EVAL CODE "
        if(${e})
            set(_tesmo_v 1)
        else()
            set(_tesmo_v 0)
        endif()")
    set(${out} ${_tesmo_v} PARENT_SCOPE)
endfunction()

# Parse HEADER for a target whose compiler predefines the macros in DEFINED.
# Sets <prefix>_NAMES (in order of declaration), <prefix>_ARGC (argument
# count of each, same order) and <prefix>_ARGS (the text between the
# parentheses of each, whitespace folded to single spaces, same order).
function(tesmo_parse_header prefix header defined)
    file(READ "${header}" text)
    string(REPLACE "\r" "" text "${text}")
    _tesmo_strip_comments("${text}" text)
    # Join continued lines, keeping the line count.
    string(REPLACE "\\\n" " " text "${text}")
    # Characters that have a meaning in CMake lists.
    string(REPLACE ";" "@TESMO_SEMI@" text "${text}")
    string(REPLACE "[" "@TESMO_LB@" text "${text}")
    string(REPLACE "]" "@TESMO_RB@" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    # Conditional stack, one letter per level: A active (the branch being
    # read), W waiting for a true branch, T done (a branch was taken, or the
    # whole group sits in an inactive region).
    set(stack "")
    set(active TRUE)
    set(code "")
    set(lineno 0)
    foreach(line IN LISTS lines)
        math(EXPR lineno "${lineno} + 1")
        set(where "${header}:${lineno}")
        if(line MATCHES "^[ \t]*#[ \t]*([a-z]+)(.*)$")
            set(directive "${CMAKE_MATCH_1}")
            string(STRIP "${CMAKE_MATCH_2}" arg)
            if(directive STREQUAL "if" OR directive STREQUAL "ifdef" OR directive STREQUAL "ifndef")
                if(NOT active)
                    list(APPEND stack T)
                else()
                    if(directive STREQUAL "ifdef")
                        set(arg "defined(${arg})")
                    elseif(directive STREQUAL "ifndef")
                        set(arg "!defined(${arg})")
                    endif()
                    _tesmo_eval_condition(v "${arg}" "${defined}" "${where}")
                    if(v)
                        list(APPEND stack A)
                    else()
                        list(APPEND stack W)
                    endif()
                endif()
            elseif(directive STREQUAL "elif" OR directive STREQUAL "else" OR directive STREQUAL "endif")
                list(LENGTH stack depth)
                if(depth EQUAL 0)
                    message(FATAL_ERROR "${where}: #${directive} without #if")
                endif()
                list(POP_BACK stack top)
                if(directive STREQUAL "elif")
                    if(top STREQUAL "W")
                        _tesmo_eval_condition(v "${arg}" "${defined}" "${where}")
                        if(v)
                            set(top A)
                        endif()
                    else()
                        set(top T)
                    endif()
                    list(APPEND stack ${top})
                elseif(directive STREQUAL "else")
                    if(top STREQUAL "W")
                        list(APPEND stack A)
                    else()
                        list(APPEND stack T)
                    endif()
                endif()
            elseif(active AND directive STREQUAL "define")
                if(arg MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
                    list(APPEND defined "${CMAKE_MATCH_1}")
                endif()
            elseif(active AND directive STREQUAL "undef")
                list(REMOVE_ITEM defined "${arg}")
            endif()
            # Every other directive (#include, #pragma...) declares nothing.
            if(stack MATCHES "[WT]")
                set(active FALSE)
            else()
                set(active TRUE)
            endif()
            string(APPEND code "\n")
        elseif(active)
            string(APPEND code "${line}\n")
        else()
            string(APPEND code "\n")
        endif()
    endforeach()
    if(NOT stack STREQUAL "")
        message(FATAL_ERROR "${header}: #if without #endif")
    endif()

    string(REPLACE "@TESMO_SEMI@" ";" code "${code}")
    string(REPLACE "@TESMO_LB@" "[" code "${code}")
    string(REPLACE "@TESMO_RB@" "]" code "${code}")

    set(ws "[ \t\n]")
    set(names "")
    set(argcs "")
    set(arglists "")
    set(rest "${code}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TESMO_API([^A-Za-z0-9_]|$)" api_marks "${code}")
    list(LENGTH api_marks api_count)
    while(rest MATCHES "TESMO_API${ws}+int16_t${ws}+TESMO_CALL${ws}+([A-Za-z_][A-Za-z0-9_]*)${ws}*\\(([^;]*)\\)${ws}*;")
        set(whole "${CMAKE_MATCH_0}")
        set(name "${CMAKE_MATCH_1}")
        set(args "${CMAKE_MATCH_2}")
        if(name IN_LIST names)
            message(FATAL_ERROR "${header}: ${name} is declared twice")
        endif()
        # Remove nested parentheses (function-pointer parameters) so that
        # only the top-level commas separate arguments.
        set(flat "${args}")
        while(flat MATCHES "\\([^()]*\\)")
            string(REGEX REPLACE "\\([^()]*\\)" "@" flat "${flat}")
        endwhile()
        string(STRIP "${flat}" flat_stripped)
        if(flat_stripped STREQUAL "" OR flat_stripped STREQUAL "void")
            set(argc 0)
        else()
            # Count on the flattened text: each top-level comma separates two.
            string(REGEX REPLACE "[^,]" "" commas "${flat}")
            string(LENGTH "${commas}" argc)
            math(EXPR argc "${argc} + 1")
            string(REPLACE "," ";" flat_args "${flat}")
            foreach(a IN LISTS flat_args)
                # A pointer, an array parameter, or a function pointer
                # (its parentheses were folded into @ above).
                if(NOT a MATCHES "[*@[]")
                    string(STRIP "${a}" a)
                    message(FATAL_ERROR "${header}: ${name} takes '${a}' by value; "
                        "every argument must be passed by address")
                endif()
            endforeach()
        endif()
        list(APPEND names "${name}")
        list(APPEND argcs "${argc}")
        string(REGEX REPLACE "${ws}+" " " folded "${args}")
        string(STRIP "${folded}" folded)
        list(APPEND arglists "${folded}")
        string(FIND "${rest}" "${whole}" at)
        string(LENGTH "${whole}" len)
        math(EXPR next "${at} + ${len}")
        string(SUBSTRING "${rest}" ${next} -1 rest)
    endwhile()
    list(LENGTH names found)
    if(NOT found EQUAL api_count)
        message(FATAL_ERROR "${header}: ${api_count} uses of TESMO_API but only ${found} "
            "declarations of the form 'TESMO_API int16_t TESMO_CALL Name(args);'")
    endif()
    if(found EQUAL 0)
        message(FATAL_ERROR "${header}: no operation declared")
    endif()
    set(${prefix}_NAMES "${names}" PARENT_SCOPE)
    set(${prefix}_ARGC "${argcs}" PARENT_SCOPE)
    set(${prefix}_ARGS "${arglists}" PARENT_SCOPE)
endfunction()

# The status codes of HEADER: sets <prefix>_NAMES and <prefix>_NUMBERS, in
# the header's order, from every "StatusName = number" outside comments.
function(tesmo_parse_statuses prefix header)
    file(READ "${header}" text)
    _tesmo_strip_comments("${text}" text)
    string(REGEX MATCHALL "Status[A-Za-z0-9_]*[ \t]*=[ \t]*[0-9]+" pairs "${text}")
    set(names "")
    set(numbers "")
    foreach(pair IN LISTS pairs)
        string(REGEX MATCH "^(Status[A-Za-z0-9_]*)[ \t]*=[ \t]*([0-9]+)$" _ "${pair}")
        list(APPEND names "${CMAKE_MATCH_1}")
        list(APPEND numbers "${CMAKE_MATCH_2}")
    endforeach()
    if(names STREQUAL "")
        message(FATAL_ERROR "${header}: no status code declared")
    endif()
    set(${prefix}_NAMES "${names}" PARENT_SCOPE)
    set(${prefix}_NUMBERS "${numbers}" PARENT_SCOPE)
endfunction()

# Write what the checks of the docs and the bindings need to know of HEADER
# to FILE, one tab-separated record a line:
#
#     operation <platform> <name> <arguments as declared>
#     status <name> <number>
#
# with the operations as a compiler for each platform sees them: windows
# (_WIN32 and __GNUC__ predefined) and posix (__GNUC__ only).
function(tesmo_write_header_data file header)
    set(body "# The public header as cmake/TesmoExports.cmake reads it.\n")
    foreach(platform IN ITEMS windows posix)
        if(platform STREQUAL "windows")
            set(defined _WIN32 __GNUC__)
        else()
            set(defined __GNUC__)
        endif()
        tesmo_parse_header(H "${header}" "${defined}")
        set(i 0)
        foreach(name IN LISTS H_NAMES)
            list(GET H_ARGS ${i} args)
            string(APPEND body "operation\t${platform}\t${name}\t${args}\n")
            math(EXPR i "${i} + 1")
        endforeach()
    endforeach()
    tesmo_parse_statuses(S "${header}")
    set(i 0)
    foreach(name IN LISTS S_NAMES)
        list(GET S_NUMBERS ${i} number)
        string(APPEND body "status\t${name}\t${number}\n")
        math(EXPR i "${i} + 1")
    endforeach()
    _tesmo_write_if_changed("${file}" "${body}")
endfunction()

# Rewrite FILE only when its content changes, so that a reconfigure does not
# relink the library for nothing.
function(_tesmo_write_if_changed file content)
    file(WRITE "${file}.new" "${content}")
    file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${file}.new")
endfunction()

# Write a module-definition file.  With DECORATE, each name carries the
# __stdcall suffix @<bytes of arguments>, every argument being a 4-byte
# pointer on 32-bit Windows; linked with --kill-at, the DLL then exports the
# plain name while its import library resolves the decorated one.
function(tesmo_write_def file library names argcs decorate)
    set(body "LIBRARY ${library}\nEXPORTS\n")
    set(i 0)
    foreach(name IN LISTS names)
        list(GET argcs ${i} argc)
        if(decorate)
            math(EXPR bytes "4 * ${argc}")
            string(APPEND body "    ${name}@${bytes}\n")
        else()
            string(APPEND body "    ${name}\n")
        endif()
        math(EXPR i "${i} + 1")
    endforeach()
    _tesmo_write_if_changed("${file}" "${body}")
endfunction()

# Write an ELF version script that keeps exactly NAMES global.  Default
# visibility of inline library code (template instantiations from the
# standard headers, for instance) would otherwise leak into the dynamic
# symbol table.
function(tesmo_write_version_script file names)
    set(body "{\n  global:\n")
    foreach(name IN LISTS names)
        string(APPEND body "    ${name};\n")
    endforeach()
    string(APPEND body "  local:\n    *;\n};\n")
    _tesmo_write_if_changed("${file}" "${body}")
endfunction()

cmake_policy(POP)
