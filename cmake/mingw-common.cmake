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
find_program(TESMO_MINGW_RC NAMES ${TESMO_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_CXX_COMPILER ${TESMO_MINGW_CXX})
set(CMAKE_C_COMPILER ${TESMO_MINGW_CC})
set(CMAKE_RC_COMPILER ${TESMO_MINGW_RC})

# The mingw binutils that the export and import checks read the DLL with.
find_program(TESMO_OBJDUMP NAMES ${TESMO_MINGW_TRIPLET}-objdump REQUIRED)
find_program(TESMO_NM NAMES ${TESMO_MINGW_TRIPLET}-nm REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TESMO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
