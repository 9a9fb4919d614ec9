#!/bin/sh
# package-windows.sh - build TESMO32.dll for 32-bit and 64-bit Windows and pack
# both, with their import libraries (MinGW's and Microsoft's), .def files,
# the header, the CMake and pkg-config files, the VBA module, the example
# hosts and the Python package's sources, the docs, a README with a quick
# start and the licence, into one ZIP:
#
#   build/package/TESMO32-<version>-windows.zip
#
#   scripts/package-windows.sh [-j N]     N parallel build jobs (default: all cores)
#
# Needs CMake 3.25+, the MinGW-w64 cross compilers and llvm-dlltool
# (scripts/install-deps.sh win32 win64).  Layout: docs/windows-package.md;
# tests/tools/check-package.cmake checks the archive.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
    case $1 in
        -j) [ $# -ge 2 ] || { echo "package-windows.sh: -j needs a number" >&2; exit 2; }
            jobs=$2; shift 2 ;;
        -j*) jobs=${1#-j}; shift ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) echo "package-windows.sh: unknown argument '$1' (usage: -j N)" >&2; exit 2 ;;
    esac
done
case $jobs in
    ''|*[!0-9]*|0) echo "package-windows.sh: -j takes a positive number, not '$jobs'" >&2; exit 2 ;;
esac

# Only what the archive holds is built: the DLL and its import libraries
# (CPack's install step would otherwise build every test first).
for preset in win32 win64; do
    echo "== $preset" >&2
    cmake --preset "$preset" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs" --target tesmo32
done

# The same sources give the same bytes: every entry of the archive carries
# SOURCE_DATE_EPOCH as its time, by default the time of the last commit.
# (The DLLs carry no time stamp and the import libraries no build path;
# tests/tools/check-reproducible.sh compares two builds.)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$SOURCE_DATE_EPOCH" ]; then
        export SOURCE_DATE_EPOCH
    else
        unset SOURCE_DATE_EPOCH
        echo "package-windows.sh: not a git checkout and no SOURCE_DATE_EPOCH: the entries carry the files' own times" >&2
    fi
fi

# One archive from both build trees: each tree's library under its own
# folder, the documentation once at the top.
mkdir -p build/package
rm -f build/package/*.zip
cpack --config build/win64/CPackConfig.cmake -G ZIP -B "$root/build/package" \
    -D "CPACK_INSTALL_CMAKE_PROJECTS=$root/build/win32;TESMO32;library;/win32;$root/build/win64;TESMO32;library;/win64;$root/build/win64;TESMO32;documentation;/"
rm -rf build/package/_CPack_Packages
ls -l build/package/*.zip
