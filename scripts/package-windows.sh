#!/bin/sh
# package-windows.sh - build TESMO32.dll for 32-bit and 64-bit Windows and pack
# both, with their import libraries, .def files, the header, the CMake and
# pkg-config files, the VBA module and the docs, into one ZIP:
#
#   build/package/TESMO32-<version>-windows.zip
#
# Needs CMake 3.25+ and the MinGW-w64 cross compilers (Debian:
# g++-mingw-w64-i686 g++-mingw-w64-x86-64).  Layout: docs/hosts.md.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

for preset in win32 win64; do
    echo "== $preset" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
done

# One archive from both build trees: each tree's library under its own
# folder, the documentation once at the top.
mkdir -p build/package
cpack --config build/win64/CPackConfig.cmake -G ZIP -B "$root/build/package" \
    -D "CPACK_INSTALL_CMAKE_PROJECTS=$root/build/win32;TESMO32;library;/win32;$root/build/win64;TESMO32;library;/win64;$root/build/win64;TESMO32;documentation;/"
rm -rf build/package/_CPack_Packages
ls -l build/package/*.zip
