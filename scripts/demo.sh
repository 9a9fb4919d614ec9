#!/bin/sh
# demo.sh - build the library and tesmo-demo with the linux preset, then run
# the demo.  Arguments go to the demo: scripts/demo.sh --problem tour --svg tour.svg
#
# Nothing is installed, except when cmake, a C/C++ compiler or make is
# missing and the script runs as root on Debian: then it installs them with
# apt-get first.
set -eu
cd "$(dirname "$0")/.."

missing=""
for tool in cmake make gcc g++; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "demo.sh: installing cmake, make, gcc and g++ (missing:$missing)" >&2
        apt-get update -q >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            cmake make gcc g++ libc6-dev >&2
    else
        echo "demo.sh: please install:$missing (CMake 3.25 or later)" >&2
        exit 1
    fi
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
