#!/usr/bin/env bash
# bench-windows.sh - the timing host (bench/timing.c) built for 32-bit and
# 64-bit Windows and run under Wine, after the same host built for Linux as
# the yardstick, one after the other on one pinned core, so that the
# figures of one run compare.  Ends with the ratios the Windows builds are
# judged by.
#
#   bash scripts/bench-windows.sh [--quick]
#
# TESMO_BENCH_CPU picks the core (default: the last one).  Build trees:
# build/bench (Linux), build/bench-win32, build/bench-win64, each with its
# own Wine prefix.  Needs what the test legs need (scripts/install-deps.sh
# win32 win64); Google Benchmark is not needed for the timing host.
set -euo pipefail
cd "$(dirname "$0")/.."

cpu=${TESMO_BENCH_CPU:-$(( $(nproc --all) - 1 ))}
jobs=$(nproc)
out=build/bench-windows
mkdir -p "$out"

for preset in bench bench-win32 bench-win64; do
    cmake --preset "$preset" > "$out/$preset-configure.log"
    cmake --build "build/$preset" --target tesmo_timing -j "$jobs" > "$out/$preset-build.log"
done
for preset in bench-win32 bench-win64; do
    ctest --test-dir "build/$preset" -R '^wine\.prefix$' > "$out/$preset-prefix.log"
done

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
run() {
    local name=$1
    shift
    printf '\n=== %s (core %s)\n' "$name" "$cpu"
    taskset -c "$cpu" "$@" | tee "$out/$name.txt"
}
run linux build/bench/bin/tesmo_timing "$@"
for bits in 64 32; do
    # The Wine server starts with the program, on the same core.
    WINEPREFIX="$PWD/build/bench-win$bits/wineprefix" \
        run "win$bits" wine "build/bench-win$bits/bin/tesmo_timing.exe" "$@"
    WINEPREFIX="$PWD/build/bench-win$bits/wineprefix" wineserver -k 2>/dev/null || true
done

# W1 breeding on the fast path (column 3 of its summary row) and the pump
# rows, from each table.
w1() { awk '$1 == "W1" && $2 == "Reproduce" { print $3 }' "$out/$1.txt"; }
pump() { awk -v k="$2" '$1 == "W1" && $3 == "pump," && $5 == k { print $7 }' "$out/$1.txt"; }
printf '\n=== W1 breeding, fast path, ms: linux %s, win64 %s, win32 %s\n' \
    "$(w1 linux)" "$(w1 win64)" "$(w1 win32)"
awk -v l="$(w1 linux)" -v a="$(w1 win64)" -v b="$(w1 win32)" 'BEGIN {
    printf "win64 / linux %.2f, win32 / win64 %.2f\n", a / l, b / a }'
for bits in 64 32; do
    printf 'win%s real pump / pump skipped: interval 1 %sx, interval 100 %sx\n' "$bits" \
        "$(pump "win$bits" 1)" "$(pump "win$bits" 100)"
done
