/*
 * timing.c - the timing host: the breeding workloads W1-W4 and W6 on the fast,
 * portable and plain paths, timed with the system's own clock
 * (QueryPerformanceCounter on Windows, CLOCK_MONOTONIC elsewhere), for the
 * builds Google Benchmark does not reach (MinGW).  It prints the summary
 * table of tesmo_bench, then the message pump's share of W1.
 *
 *   W1  N = 2000, one pool of 1000 16-bit elements, default settings
 *   W2  N = 2000, 100 real scalar chromosomes (8/16/32-bit in turn) and 20
 *       integer chromosomes
 *   W3  N = 1000, one distinct enum chromosome of length 100 (a tour),
 *       mapped crossover, enum mutation 0.01
 *   W4  N = 2000, strategy 1 with gap 0.5 (1000 elites ranked), one pool
 *       of 100 16-bit elements
 *   W6  N = 2000, one pool of 10 16-bit elements: the fixed cost of an
 *       offspring
 *
 * A row is the median time of one whole Reproduce over at least 14
 * generations and half a second; the fitness values each generation needs
 * are stored with the clock stopped.  The workload rows time breeding
 * alone: the benchmark build's switch skips every pump point.  The pump
 * rows time W1 on the fast path with the real pump (no message posted, so
 * each pump asks an empty queue once) at intervals 1 and 100, against the
 * same generations with the pump skipped.
 *
 * It links the static library, built from the same objects as the DLL,
 * to reach the path switch and the pump switch (internals.h).
 *
 *   tesmo_timing [--quick]     --quick: a few generations a row, to try it
 */
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#define _POSIX_C_SOURCE 199309L /* clock_gettime in strict C99 */
#include <time.h>
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internals.h"
#include "tesmo32.h"

/* ---- Clock ---------------------------------------------------------------- */

static double Seconds(void) {
#ifdef _WIN32
    static LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
#else
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
#endif
}

static const char *Build(void) {
#if defined(_WIN64)
    return "win64";
#elif defined(_WIN32)
    return "win32";
#else
    return "linux";
#endif
}

/* ---- Workloads ------------------------------------------------------------ */

static int minReps = 14;
static double budget = 0.5; /* seconds a row, at least */

static void Check(int16_t status, const char *what) {
    if (status != StatusOk) {
        fprintf(stderr, "%s: status %d\n", what, status);
        exit(1);
    }
}

static void Pool(int16_t p, int16_t q, int16_t count, int16_t res) {
    float hi = 1.0f, lo = 0.0f;
    Check(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), "MakeChromosomePool");
}

static void Scalar(int16_t p, int16_t c, int16_t res, float hi, float lo, int16_t integer) {
    Check(MakeChromosome(&p, &c, &res, &hi, &lo, &integer), "MakeChromosome");
}

static void DeclareW1(int16_t p) { Pool(p, 0, 1000, 2); }

static void DeclareW2(int16_t p) {
    int16_t c;
    for (c = 0; c < 100; ++c) Scalar(p, c, (int16_t)(c % 3 + 1), 10.0f, -10.0f, 0);
    for (c = 100; c < 120; ++c) Scalar(p, c, 2, 500.0f, -500.0f, 1);
}

static void DeclareW3(int16_t p) {
    int16_t e = 0, length = 100, kind = 1, opKind = 1;
    uint16_t values = 100;
    float cross = 0.7f, mutation = 0.01f;
    Check(MakeEnumChromosome(&p, &e, &values, &length, &kind), "MakeEnumChromosome");
    Check(SetEnumOperators(&p, &opKind, &cross, &mutation), "SetEnumOperators");
}

static void DeclareW6(int16_t p) { Pool(p, 0, 10, 2); }

static void DeclareW4(int16_t p) {
    int16_t strategy = 1;
    float gap = 0.5f, scaling = 2.0f;
    Check(SetStrategy(&p, &strategy, &gap, &scaling), "SetStrategy");
    Pool(p, 0, 100, 2);
}

typedef struct {
    const char *name;
    int16_t size;
    void (*declare)(int16_t p);
} Workload;

static const Workload kWorkloads[] = {
    {"W1", 2000, DeclareW1},
    {"W2", 2000, DeclareW2},
    {"W3", 1000, DeclareW3},
    {"W4", 2000, DeclareW4},
    {"W6", 2000, DeclareW6},
};
#define WORKLOADS (int)(sizeof kWorkloads / sizeof kWorkloads[0])

/* Fitness values that differ from individual to individual and from
 * generation to generation, as a host's would (as tesmo_bench stores). */
static void StoreFitness(int16_t p, int16_t n, uint32_t generation) {
    int16_t i;
    for (i = 0; i < n; ++i) {
        uint32_t h = (uint32_t)i * 2654435761u ^ generation * 40503u;
        float f;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        f = 1.0f + (float)(h % 100000u) * 0.001f;
        PutFitness(&p, &i, &f);
    }
}

static int CompareDoubles(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

/* Pump modes of a row. */
enum { PumpSkipped = 0 };

/* The median seconds of one Reproduce of workload w on a path; pump is
 * PumpSkipped or the interval of the real pump.  *draws: the mandated
 * draws of one generation. */
static double Generations(const Workload *w, int path, int pump, double *draws) {
    static double times[4096];
    int16_t seed = 1234, p = 0, size = w->size, interval = pump > 0 ? (int16_t)pump : 1, one = 1;
    uint32_t generation = 0, before;
    int reps = 0;
    double start;
    BenchForcePath(path);
    Check(SetGenSeed(&seed), "SetGenSeed");
    Check(MakePopulation(&p, &size), "MakePopulation");
    w->declare(p);
    Check(SetPumpInterval(&interval), "SetPumpInterval");
    BenchSkipPump(pump == PumpSkipped);
    /* One generation to count the draws of (the same on every path). */
    StoreFitness(p, w->size, generation++);
    before = BenchRandomState();
    Check(Reproduce(&p), "Reproduce");
    *draws = (double)BenchDrawsBetween(before, BenchRandomState());
    start = Seconds();
    while (reps < (int)(sizeof times / sizeof times[0]) &&
           (reps < minReps || Seconds() - start < budget)) {
        double t0, t1;
        StoreFitness(p, w->size, generation++);
        t0 = Seconds();
        Check(Reproduce(&p), "Reproduce");
        t1 = Seconds();
        times[reps++] = t1 - t0;
    }
    BenchSkipPump(0);
    Check(SetPumpInterval(&one), "SetPumpInterval");
    Check(KillPopulation(&p), "KillPopulation");
    BenchForcePath(BenchBestPath());
    qsort(times, (size_t)reps, sizeof times[0], CompareDoubles);
    return reps % 2 ? times[reps / 2] : 0.5 * (times[reps / 2 - 1] + times[reps / 2]);
}

/* ---- The draw floor ------------------------------------------------------- */

/* The best of 7 rounds, in ns a draw, of each batch kernel on the best
 * path: FlipBits over 2000 bytes (16000 draws, in L1), RawDraws of 1024. */
static double FloorNs(double *rawNs, double *flipNs) {
    static unsigned char bytes[2000];
    static uint16_t out[1024];
    const int path = BenchBestPath(), calls = 2000;
    uint32_t s = 1;
    double bestFlip = 1e30, bestRaw = 1e30;
    int round, k;
    for (round = 0; round < 7; ++round) {
        double t0 = Seconds(), t;
        for (k = 0; k < calls; ++k) s = BenchFlipBits(path, bytes, sizeof bytes, 655, s);
        t = (Seconds() - t0) / ((double)calls * 8.0 * sizeof bytes);
        if (t < bestFlip) bestFlip = t;
        t0 = Seconds();
        for (k = 0; k < calls; ++k) s = BenchRawDraws(path, s, out, 1024);
        t = (Seconds() - t0) / ((double)calls * 1024.0);
        if (t < bestRaw) bestRaw = t;
    }
    /* Keep the kernels' output alive. */
    if ((s ^ bytes[7] ^ out[3]) == 0xFFFFFFFFu) printf(" ");
    *rawNs = bestRaw * 1e9;
    *flipNs = bestFlip * 1e9;
    return *flipNs < *rawNs ? *flipNs : *rawNs;
}

static const char *PathName(int path) {
    return path == BenchPlain ? "plain" : path == BenchPortable ? "portable" : "fast";
}

/* ---- Main ----------------------------------------------------------------- */

int main(int argc, char **argv) {
    const int best = BenchBestPath();
    double rawNs, flipNs, floorNs, alone, draws;
    int w, k;
    static const int intervals[] = {1, 100};
    if (argc > 1 && strcmp(argv[1], "--quick") == 0) {
        minReps = 3;
        budget = 0.0;
    } else if (argc > 1) {
        fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
        return 2;
    }
    floorNs = FloorNs(&rawNs, &flipNs);

    printf("tesmo_timing, %s build; fast path = %s; median of >= %d generations a row\n", Build(),
           best == BenchFast ? "AVX2" : "portable (no AVX2 on this CPU or build)", minReps);
    printf("\nSummary (%s path against the forced plain path; floor: %.4f ns a draw,"
           " RawDraws %.4f, FlipBits %.4f; pump skipped)\n",
           PathName(best), floorNs, rawNs, flipNs);
    printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %10s %9s\n", "", "what", "fast", "portable",
           "plain", "ratio", "draws", "fast", "floor", "x floor");
    printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %10s %9s\n", "", "", "ms", "ms", "ms", "plain/f",
           "per gen", "ns/draw", "ms", "");
    fflush(stdout);
    for (w = 0; w < WORKLOADS; ++w) {
        double f, q, pl, floorMs;
        f = Generations(&kWorkloads[w], best, PumpSkipped, &draws);
        q = Generations(&kWorkloads[w], BenchPortable, PumpSkipped, &draws);
        pl = Generations(&kWorkloads[w], BenchPlain, PumpSkipped, &draws);
        floorMs = draws * floorNs * 1e-6;
        printf("%-4s %-22s %11.3f %11.3f %11.3f %7.1f %9.0f %9.4f %10.3f %9.2f\n",
               kWorkloads[w].name, "Reproduce", f * 1e3, q * 1e3, pl * 1e3, pl / f, draws,
               f * 1e9 / draws, floorMs, f * 1e3 / floorMs);
        fflush(stdout);
    }

    printf("\nPump (W1 on the %s path, no message posted)\n", PathName(best));
    printf("%-4s %-22s %11s %9s\n", "", "what", "ms", "x alone");
    alone = Generations(&kWorkloads[0], best, PumpSkipped, &draws);
    printf("%-4s %-22s %11.3f %9.2f\n", "W1", "pump skipped", alone * 1e3, 1.0);
    for (k = 0; k < (int)(sizeof intervals / sizeof intervals[0]); ++k) {
        char what[32];
        double t = Generations(&kWorkloads[0], best, intervals[k], &draws);
        snprintf(what, sizeof what, "real pump, interval %d", intervals[k]);
        printf("%-4s %-22s %11.3f %9.2f\n", "W1", what, t * 1e3, t / alone);
        fflush(stdout);
    }
    return 0;
}
