# TesmoWindowsDll.cmake - what TESMO32.dll carries beyond its code, and the
# import library for Microsoft's tools.
#
# Included from the top-level CMakeLists.txt on Windows, after the tesmo32
# target and its .def file (TESMO_DEF) are defined.
#
#   - a version resource (VERSIONINFO, compiled by windres): file and
#     product version, description, copyright;
#   - no debug sections or symbol table in the shipped build: the runtime
#     linked in statically brings its own, which no host can use;
#   - no time stamp, so that builds of the same sources are identical;
#   - lib/TESMO32.lib, an MSVC-style import library made by llvm-dlltool
#     from the .def.  On 32-bit Windows its symbols are the decorated
#     _Name@bytes that a __stdcall caller references, and each imports the
#     plain name the DLL exports.  (libTESMO32.dll.a is MinGW's.)

enable_language(RC)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TESMO_ARCH_TEXT "64-bit Windows")
    set(dlltool_machine i386:x86-64)
else()
    set(TESMO_ARCH_TEXT "32-bit Windows")
    set(dlltool_machine i386)
endif()
set(dlltool_flags "")
if(TESMO_STDCALL_DECORATED)
    set(dlltool_flags --kill-at)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tesmo32.rc.in ${CMAKE_BINARY_DIR}/tesmo32.rc @ONLY)
target_sources(tesmo32 PRIVATE ${CMAKE_BINARY_DIR}/tesmo32.rc)

target_link_options(tesmo32 PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
# No link time in the PE header: the same sources give the same DLL bytes,
# so two builds of the Windows package can be compared byte for byte.
target_link_options(tesmo32 PRIVATE -Wl,--no-insert-timestamp)

find_program(TESMO_LLVM_DLLTOOL
    NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
if(TESMO_LLVM_DLLTOOL)
    set(TESMO_MSVC_IMPORT_LIBRARY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/TESMO32.lib)
    add_custom_command(TARGET tesmo32 POST_BUILD
        COMMAND ${TESMO_LLVM_DLLTOOL} -m ${dlltool_machine} ${dlltool_flags}
            -d ${TESMO_DEF} -D TESMO32.dll -l ${TESMO_MSVC_IMPORT_LIBRARY}
        COMMENT "MSVC import library TESMO32.lib"
        VERBATIM)
    include(GNUInstallDirs)
    install(FILES ${TESMO_MSVC_IMPORT_LIBRARY}
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
else()
    message(WARNING "llvm-dlltool not found (Debian: apt-get install llvm): "
        "TESMO32.lib is not made, and the Windows package is incomplete")
endif()
