/*
 * timing.c - the timing host: the breeding workloads W1-W4 and W6 on the fast,
 * portable and plain paths beside the draw floor, timed with the system's
 * own clock (QueryPerformanceCounter on Windows, CLOCK_MONOTONIC
 * elsewhere), for the builds Google Benchmark does not reach (MinGW).  It
 * prints the summary table of tesmo_bench, then the message pump's share
 * of W1.
 *
 * The workloads and their rows are in workloads.h.
 *
 * The rows of a workload (fast, portable, plain, the draw floor) take turns
 * (alternate.h): each round gives every row a slice of at least 5
 * generations and 0.1 s and keeps its median generation, and each ratio is
 * formed inside one round.  Printed: the median over the rounds and, in
 * brackets, the lowest and highest round.
 * The workload rows time breeding alone: the benchmark build's switch
 * skips every pump point.  The pump rows alternate W1 on the fast path with
 * the real pump (no message posted, so each pump asks an empty queue once)
 * at intervals 1 and 100 with the same generations with the pump skipped.
 *
 * The draw floor is the cheaper per draw of the two batch kernels on the
 * best path: FlipBits over 2000 bytes (16000 draws, in L1) and RawDraws of
 * 1024.  A workload's "x floor" is its fast generation over its mandated
 * draws (counted by walking the generator across one generation) times the
 * floor of the same round.
 *
 * It links the static library, built from the same objects as the DLL,
 * to reach the path switch and the pump switch (internals.h).
 *
 *   tesmo_timing [--quick]   --quick: 3 rounds of short slices, to try it
 *   tesmo_timing --round     one slice of each workload's fast path and of
 *                            the floor, one line each ("round W1 ms"): the
 *                            step that scripts/bench-windows.sh alternates
 *                            across the three builds
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 199309L /* clock_gettime in strict C99 */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "alternate.h"
#include "internals.h"
#include "workloads.h"

static const char *Build(void) {
#if defined(_WIN64)
    return "win64";
#elif defined(_WIN32)
    return "win32";
#else
    return "linux";
#endif
}

/* ---- Main ----------------------------------------------------------------- */

static AltPlan plan = {7, 5, 0.1};

/* W1 with the pump skipped, the real pump at interval 1 and at 100, in turn. */
static void Pump(void) {
    static const int intervals[] = {0, 1, 100};
    Breeding b[3];
    AltRow rows[3];
    char t[40], x[40];
    int k;
    for (k = 0; k < 3; ++k) {
        StartBreeding(&b[k], (int16_t)k, &kWorkloads[0], BenchBestPath(), intervals[k]);
        rows[k] = (AltRow){"pump", OneGeneration, &b[k], 1, {0}};
    }
    AltRun(rows, 3, &plan);
    printf("\nPump (W1 on the %s path, no message posted)\n", PathName(BenchBestPath()));
    printf("%-4s %-24s %-22s %-18s\n", "", "what", "ms", "x skipped");
    for (k = 0; k < 3; ++k) {
        char what[32];
        if (k == 0) snprintf(what, sizeof what, "pump skipped");
        else snprintf(what, sizeof what, "real pump, interval %d", intervals[k]);
        printf("%-4s %-24s %-22s %-18s\n", "W1", what,
               AltFormat(t, sizeof t, AltTime(&rows[k], plan.rounds, 1e3), 3),
               AltFormat(x, sizeof x, AltRatio(&rows[k], &rows[0], plan.rounds, 1.0), 2));
        StopBreeding(&b[k]);
    }
}

/* One slice of every workload's fast path and of the floor. */
static void Round(void) {
    AltPlan one = {1, 5, 0.1};
    AltRow floorRow = {"floor", FloorDraw, NULL, 1, {0}};
    int w;
    AltRun(&floorRow, 1, &one);
    printf("round floor %.6f\n", floorRow.round[0] * 1e9);
    for (w = 0; w < BENCH_WORKLOADS; ++w) {
        Breeding b;
        AltRow row;
        StartBreeding(&b, 0, &kWorkloads[w], BenchBestPath(), 0);
        row = (AltRow){"fast", OneGeneration, &b, 1, {0}};
        AltRun(&row, 1, &one);
        printf("round %s %.6f\n", kWorkloads[w].name, row.round[0] * 1e3);
        StopBreeding(&b);
    }
}

int main(int argc, char **argv) {
    const int best = BenchBestPath();
    if (argc > 1 && strcmp(argv[1], "--quick") == 0) {
        plan.rounds = 3;
        plan.minSamples = 3;
        plan.slice = 0.0;
    } else if (argc > 1 && strcmp(argv[1], "--round") == 0) {
        Round();
        return 0;
    } else if (argc > 1) {
        fprintf(stderr, "usage: %s [--quick | --round]\n", argv[0]);
        return 2;
    }
    printf("tesmo_timing, %s build; fast path = %s; %d alternated rounds\n", Build(),
           best == BenchFast ? "AVX2" : "portable (no AVX2 on this CPU or build)", plan.rounds);
    PrintSummary(&plan, "; pump skipped");
    Pump();
    return 0;
}
