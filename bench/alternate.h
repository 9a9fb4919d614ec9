/*
 * alternate.h - rows measured in turn, so that a ratio compares times
 * taken moments apart.
 *
 * A shared machine's speed drifts by more than the differences a benchmark
 * looks for (1.7x within minutes was seen), so two rows timed half a
 * minute apart compare the machine's moods as much as the code.  Here the
 * rows of one comparison (the fast path, the draw floor, the plain path, a
 * peer library) take turns: a round gives every row a short slice (at
 * least minSamples samples and `slice` seconds), keeps the median sample
 * of each slice, and every ratio is formed inside one round, from times
 * taken a fraction of a second apart.  Several rounds then give each
 * ratio's median and its spread (the lowest and highest round).
 *
 * Header only, plain C (the timing host is C; tesmo_bench and the peer
 * bench include it from C++).  Clock: QueryPerformanceCounter on Windows,
 * CLOCK_MONOTONIC elsewhere.
 */
#ifndef TESMO_BENCH_ALTERNATE_H
#define TESMO_BENCH_ALTERNATE_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <time.h>
#endif

#include <stdio.h>
#include <stdlib.h>

#define ALT_MAX_ROUNDS 15
#define ALT_MAX_SAMPLES 512

static inline double AltSeconds(void) {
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

/* One sample of a row: the seconds of the work it times (a row may leave
 * its own set-up, such as storing fitness values, outside the clock). */
typedef double (*AltSample)(void *arg);

typedef struct {
    const char *name;
    AltSample sample;
    void *arg;
    double perUnit;                  /* divides a sample: draws, calls; 0 or 1 for none */
    double round[ALT_MAX_ROUNDS];    /* the slice's median sample, per round */
} AltRow;

/* How the rounds run. */
typedef struct {
    int rounds;      /* 1..ALT_MAX_ROUNDS */
    int minSamples;  /* at least this many samples a slice */
    double slice;    /* and at least this many seconds */
} AltPlan;

static inline int AltCompare(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static inline double AltMedian(double *v, int n) {
    qsort(v, (size_t)n, sizeof v[0], AltCompare);
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/* Every round gives each row, in order, one slice; a row's round value is
 * the median sample of its slice divided by perUnit. */
static inline void AltRun(AltRow *rows, int count, const AltPlan *plan) {
    static double samples[ALT_MAX_SAMPLES];
    int r, i;
    for (r = 0; r < plan->rounds && r < ALT_MAX_ROUNDS; ++r)
        for (i = 0; i < count; ++i) {
            AltRow *row = &rows[i];
            const double start = AltSeconds();
            int n = 0;
            while (n < ALT_MAX_SAMPLES && (n < plan->minSamples || AltSeconds() - start < plan->slice))
                samples[n++] = row->sample(row->arg);
            row->round[r] = AltMedian(samples, n) / (row->perUnit > 0 ? row->perUnit : 1.0);
        }
}

/* A figure over the rounds: its median and spread. */
typedef struct {
    double median, low, high;
} AltFigure;

static inline AltFigure AltFigureOf(const double *values, int rounds) {
    double v[ALT_MAX_ROUNDS];
    AltFigure f;
    int r;
    for (r = 0; r < rounds; ++r) v[r] = values[r];
    f.median = AltMedian(v, rounds);
    f.low = v[0];
    f.high = v[rounds - 1];
    return f;
}

/* A row's time (times scale) over the rounds. */
static inline AltFigure AltTime(const AltRow *row, int rounds, double scale) {
    double v[ALT_MAX_ROUNDS];
    int r;
    for (r = 0; r < rounds; ++r) v[r] = row->round[r] * scale;
    return AltFigureOf(v, rounds);
}

/* num / den, each round's ratio from that round's two slices; den's value
 * times denScale (for a floor: draws per generation times ns a draw). */
static inline AltFigure AltRatio(const AltRow *num, const AltRow *den, int rounds, double denScale) {
    double v[ALT_MAX_ROUNDS];
    int r;
    for (r = 0; r < rounds; ++r) v[r] = num->round[r] / (den->round[r] * denScale);
    return AltFigureOf(v, rounds);
}

/* "median (low-high)" into buf, with the given decimals. */
static inline const char *AltFormat(char *buf, size_t size, AltFigure f, int decimals) {
    snprintf(buf, size, "%.*f (%.*f-%.*f)", decimals, f.median, decimals, f.low, decimals, f.high);
    return buf;
}

#endif
