#!/bin/sh
# demo.sh - build the library and tesmo-demo with the linux preset, then run
# the demo.  Arguments go to the demo: scripts/demo.sh --problem tour --svg tour.svg
#
# What is missing of cmake, make and a C/C++ compiler is installed first by
# scripts/install-deps.sh (as root on Debian, with apt-get); nothing else.
set -eu
cd "$(dirname "$0")/.."

missing=""
for tool in cmake make gcc g++; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ] && ! bash scripts/install-deps.sh demo; then
    echo "demo.sh: please install:$missing (CMake 3.25 or later)" >&2
    exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
log=build/demo-build.log
mkdir -p build
echo "Building the library and tesmo-demo (cmake --preset linux)..." >&2
if ! { cmake --preset linux && cmake --build --preset linux --target tesmo-demo --parallel "$jobs"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo.sh: the build failed (log: $log)" >&2
    exit 1
fi
exec build/linux/bin/tesmo-demo "$@"
