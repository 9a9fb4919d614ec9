# TesmoInstall.cmake - what `cmake --install` puts where, and the packages.
#
# Included from the top-level CMakeLists.txt after the tesmo32 target is
# defined.  Three components:
#
#   library        the headers (tesmo32.h, and tesmo32.hpp for C++), the shared library (on Windows the DLL, its
#                  import library and the module-definition file), the CMake
#                  package (find_package(tesmo32) gives tesmo32::tesmo32) and
#                  the pkg-config file tesmo32.pc
#   documentation  docs/*.md and the guide's pictures, the VBA module and its
#                  examples, the licence; in the Windows package also the
#                  example hosts and the Python package's sources, so that
#                  every file the docs name is in the archive
#   python         the Python binding (Linux), see below
#
# On Linux the layout is the usual one under the prefix (include/, lib/,
# lib/cmake/tesmo32/, lib/pkgconfig/, lib/python3/site-packages/tesmo32/,
# share/doc/TESMO32/, share/tesmo32/vba/).
#
# On Windows CPack makes a ZIP.  scripts/package-windows.sh builds the win32
# and win64 presets and packs both trees into one archive:
#
#   TESMO32-<version>-windows/
#     README.md  LICENSE
#     win32/  bin/TESMO32.dll  lib/TESMO32.lib  lib/libTESMO32.dll.a
#             lib/TESMO32.def  include/tesmo32.h  include/tesmo32.hpp
#             lib/cmake/tesmo32/
#             lib/pkgconfig/tesmo32.pc
#     win64/  the same for 64-bit Windows
#     docs/   api.md  hosts.md  guide.md  format.md  images/ (the guide's pictures)
#     bindings/vba/TESMO32.bas  bindings/python/ (README.md, tesmo32/)
#     examples/  c/ recipes/ cpp/ vba/ python/ hosts/ demo/ data/: the sources
#
# The shared files keep their paths in the source tree, so a path in the
# docs names the same file in a checkout and in the archive.
# tests/tools/check-package.cmake lists and checks the archive.
#
# cpack run in one Windows build tree alone makes the same archive with that
# tree's architecture only.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESMO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tesmo32)
if(WIN32)
    set(TESMO_DOC_INSTALL_DIR docs)
    set(TESMO_VBA_INSTALL_DIR bindings/vba)
else()
    set(TESMO_DOC_INSTALL_DIR ${CMAKE_INSTALL_DOCDIR})
    set(TESMO_VBA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tesmo32/vba)
endif()

# The build tree names the header's folder by its absolute source path;
# installed users find it under the prefix instead.
set_property(TARGET tesmo32 PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# --- library ------------------------------------------------------------

install(TARGETS tesmo32 EXPORT tesmo32Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/include/tesmo32.h ${PROJECT_SOURCE_DIR}/include/tesmo32.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)
if(WIN32 AND DEFINED TESMO_DEF)
    install(FILES ${TESMO_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
endif()

install(EXPORT tesmo32Targets
    NAMESPACE tesmo32::
    DESTINATION ${TESMO_CMAKE_INSTALL_DIR}
    COMPONENT library)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/tesmo32Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/tesmo32Config.cmake
    INSTALL_DESTINATION ${TESMO_CMAKE_INSTALL_DIR})
# Any 0.1.x satisfies a request for 0.1; the size of a pointer must match.
write_basic_package_version_file(
    ${CMAKE_CURRENT_BINARY_DIR}/tesmo32ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES
        ${CMAKE_CURRENT_BINARY_DIR}/tesmo32Config.cmake
        ${CMAKE_CURRENT_BINARY_DIR}/tesmo32ConfigVersion.cmake
    DESTINATION ${TESMO_CMAKE_INSTALL_DIR}
    COMPONENT library)

# tesmo32.pc finds the prefix from its own folder, so that the tree still
# works after `cmake --install --prefix` or a move.
file(RELATIVE_PATH TESMO_PC_PREFIX
    /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TESMO_PC_PREFIX "${TESMO_PC_PREFIX}")
if(WIN32)
    set(TESMO_PC_LIBRARY TESMO32)   # libTESMO32.dll.a
else()
    set(TESMO_PC_LIBRARY tesmo32)   # libtesmo32.so
endif()
# A 32-bit Windows host computes its fitness in SSE registers, as the
# library does, so that it prints a 64-bit host's digits (the CMake
# package gives GCC and clang consumers the same, tesmo32Config.cmake).
set(TESMO_PC_CFLAGS "")
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TESMO_PC_CFLAGS " -msse2 -mfpmath=sse")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tesmo32.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/tesmo32.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tesmo32.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)

# --- Python module --------------------------------------------------------

# The binding's package (Linux builds), beside the library: under
# <libdir>/python3/site-packages by default, which a host puts on
# PYTHONPATH, or where TESMO_PYTHON_INSTALL_DIR says (a relative one is
# under the prefix).  The package finds the installed library through
# _installed.py, which holds the library's path relative to the package, so
# the tree still works after `cmake --install --prefix` or a move.
if(NOT WIN32)
    set(TESMO_PYTHON_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/python3/site-packages
        CACHE STRING "Where cmake --install puts the Python package tesmo32")
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/tesmo32
        DESTINATION ${TESMO_PYTHON_INSTALL_DIR} COMPONENT python
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
    file(RELATIVE_PATH TESMO_PYTHON_TO_LIBRARY
        /prefix/${TESMO_PYTHON_INSTALL_DIR}/tesmo32 /prefix/${CMAKE_INSTALL_LIBDIR})
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py
        CONTENT "# Written by cmake --install: where the library is, from this package.\nLIBRARY = \"${TESMO_PYTHON_TO_LIBRARY}/$<TARGET_FILE_NAME:tesmo32>\"\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py
        DESTINATION ${TESMO_PYTHON_INSTALL_DIR}/tesmo32 COMPONENT python)
endif()

# --- documentation ------------------------------------------------------

install(FILES ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/hosts.md
        ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/format.md
    DESTINATION ${TESMO_DOC_INSTALL_DIR} COMPONENT documentation)
# The guide's pictures (scripts/guide-pictures.py draws them), where its
# links find them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/images/guide-logbook.png
        ${PROJECT_SOURCE_DIR}/docs/images/guide-tour.png
    DESTINATION ${TESMO_DOC_INSTALL_DIR}/images COMPONENT documentation)
if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/vba/TESMO32.bas
        DESTINATION ${TESMO_VBA_INSTALL_DIR} COMPONENT documentation)
    # The example hosts as sources (their CMake files build them inside
    # this project only), with their data.
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION examples COMPONENT documentation
        PATTERN CMakeLists.txt EXCLUDE
        PATTERN *.cmake EXCLUDE
        PATTERN *-expected.txt EXCLUDE
        PATTERN __pycache__ EXCLUDE)
    # The Python package runs on Windows too (TESMO32_LIBRARY names the DLL).
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/python/README.md
        DESTINATION bindings/python COMPONENT documentation)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/tesmo32
        DESTINATION bindings/python COMPONENT documentation
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
else()
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/vba/TESMO32.bas
            ${PROJECT_SOURCE_DIR}/examples/vba/CircleTour.bas
            ${PROJECT_SOURCE_DIR}/examples/vba/Checkpoint.bas
        DESTINATION ${TESMO_VBA_INSTALL_DIR} COMPONENT documentation)
endif()
# The Windows package opens with its own README: what is in it, and a quick
# start from copying the DLL to calling it from VBA.
if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-package.md
        DESTINATION . RENAME README.md COMPONENT documentation)
endif()
# The licence goes with every package: beside the docs on Linux, at the
# top of the Windows ZIP.
if(WIN32)
    set(TESMO_LICENSE_INSTALL_DIR .)
else()
    set(TESMO_LICENSE_INSTALL_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${TESMO_LICENSE_INSTALL_DIR} COMPONENT documentation)

# --- Windows package ----------------------------------------------------

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(arch win64)
    else()
        set(arch win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME TESMO32)
    set(CPACK_PACKAGE_VENDOR TESMO32)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    set(CPACK_PACKAGE_FILE_NAME TESMO32-${PROJECT_VERSION}-windows)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # This tree's library under win32/ or win64/, the documentation at the
    # top.  scripts/package-windows.sh names both trees instead.
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${CMAKE_BINARY_DIR};${PROJECT_NAME};library;/${arch}"
        "${CMAKE_BINARY_DIR};${PROJECT_NAME};documentation;/")
    set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
    include(CPack)
endif()
