#!/usr/bin/env bash
# bench-windows.sh - the timing host (bench/timing.c) built for Linux and for
# 32-bit and 64-bit Windows (run under Wine), on one pinned core.  First
# each build's own table (its rows alternated inside the build), then the
# ratios the Windows builds are judged by, formed round by round: a round
# runs `tesmo_timing --round` (one slice of each workload's fast path) on
# linux, win64 and win32 in turn, seconds apart, so that a ratio never
# compares the machine at two different moments.  Printed: the median over
# the rounds and the lowest-highest round.
#
#   bash scripts/bench-windows.sh [--quick] [--rounds N]
#
# --quick: short tables and 3 rounds, to try it; --rounds: the number of
# alternated rounds (default 7).  TESMO_BENCH_CPU picks the core (default:
# the last one).  Build trees: build/bench (Linux), build/bench-win32,
# build/bench-win64, each with its own Wine prefix.  Needs what the test
# legs need (scripts/install-deps.sh win32 win64); Google Benchmark is not
# needed for the timing host.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=()
rounds=7
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=(--quick); rounds=3 ;;
        --rounds) rounds=$2; shift ;;
        *) echo "usage: $0 [--quick] [--rounds N]" >&2; exit 2 ;;
    esac
    shift
done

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
# One build's timing host with the given arguments, on the pinned core (the
# Wine server starts with the program, on the same core).
host() {
    local name=$1
    shift
    case $name in
        linux) taskset -c "$cpu" build/bench/bin/tesmo_timing "$@" ;;
        win*) WINEPREFIX="$PWD/build/bench-$name/wineprefix" \
                  taskset -c "$cpu" wine "build/bench-$name/bin/tesmo_timing.exe" "$@" ;;
    esac
}
stop_wine() {
    WINEPREFIX="$PWD/build/bench-$1/wineprefix" wineserver -k 2>/dev/null || true
}

for name in linux win64 win32; do
    printf '\n=== %s (core %s)\n' "$name" "$cpu"
    host "$name" "${quick[@]}" | tee "$out/$name.txt"
done

# The alternated rounds.  Each Wine prefix's server is kept up across the
# rounds, so a round times the programs, not the servers' start.
: > "$out/rounds.txt"
for ((r = 1; r <= rounds; ++r)); do
    for name in linux win64 win32; do
        host "$name" --round | sed "s/^round /$r $name /" >> "$out/rounds.txt"
    done
done
stop_wine win64
stop_wine win32

printf '\n=== Alternated rounds (%s), fast path, ms a generation: median (lowest-highest round)\n' \
    "$rounds"
awk '
function median(v, n,    i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function figure(v, n, d,    m) {
    m = median(v, n)
    return sprintf("%.*f (%.*f-%.*f)", d, m, d, v[1], d, v[n])
}
{ t[$1, $2, $3] = $4; if (!($3 in seen)) { seen[$3] = 1; order[++rows] = $3 } if ($1 > rounds) rounds = $1 }
END {
    printf "%-6s %-24s %-24s %-24s %-20s %-20s\n", "", "linux", "win64", "win32", "win64/linux", "win32/win64"
    for (i = 1; i <= rows; ++i) {
        w = order[i]
        for (r = 1; r <= rounds; ++r) {
            l[r] = t[r, "linux", w]; a[r] = t[r, "win64", w]; b[r] = t[r, "win32", w]
            x[r] = a[r] / l[r]; y[r] = b[r] / a[r]
        }
        d = w == "floor" ? 4 : 3
        printf "%-6s %-24s %-24s %-24s %-20s %-20s\n", w, figure(l, rounds, d), figure(a, rounds, d),
            figure(b, rounds, d), figure(x, rounds, 2), figure(y, rounds, 2)
    }
    print "(floor: ns a draw; the judged ratios: win64/linux at most 1.1, win32/win64 at most 1.3)"
}' "$out/rounds.txt"
