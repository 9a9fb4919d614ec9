# Shared part of the two MinGW-w64 toolchain files.  The including file sets
# TESMO_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR before including this one.
#
# Debian ships each cross compiler in two thread models; the library uses no
# threads, and the win32 model needs no winpthread at all, so it is preferred
# when both are installed.

set(CMAKE_SYSTEM_NAME Windows)

find_program(TESMO_MINGW_CXX
    NAMES ${TESMO_MINGW_TRIPLET}-g++-win32 ${TESMO_MINGW_TRIPLET}-g++ ${TESMO_MINGW_TRIPLET}-g++-posix
    REQUIRED)
find_program(TESMO_MINGW_CC
    NAMES ${TESMO_MINGW_TRIPLET}-gcc-win32 ${TESMO_MINGW_TRIPLET}-gcc ${TESMO_MINGW_TRIPLET}-gcc-posix
    REQUIRED)
set(CMAKE_CXX_COMPILER ${TESMO_MINGW_CXX})
set(CMAKE_C_COMPILER ${TESMO_MINGW_CC})

# The cross binutils, named explicitly: the compiler's suffixed name hides
# the triplet prefix from CMake's own search, which would then settle on the
# host's ELF-only tools.  nm and objdump also read the DLL in the tests.
foreach(tool ar ranlib nm objdump dlltool strip)
    string(TOUPPER ${tool} upper)
    find_program(CMAKE_${upper} NAMES ${TESMO_MINGW_TRIPLET}-${tool} REQUIRED)
endforeach()
# windres compiles the DLL's version resource.
find_program(CMAKE_RC_COMPILER NAMES ${TESMO_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TESMO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
