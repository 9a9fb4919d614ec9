/*
 * workloads.h - the breeding workloads of the benchmarks, and the rows that
 * alternate.h takes turns with: a population bred generation after
 * generation on one path, and the draw floor.  Shared by the timing host
 * (timing.c, every target) and tesmo_bench (breeding.cpp), so both time
 * the same shapes the same way.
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
 * A generation is one whole Reproduce; the fitness values it needs are
 * stored with the clock stopped.  The mandated draws of a generation are
 * counted by walking the generator from the state before one generation to
 * the state after it (the generator has period 2^32, so the walk is exact).
 */
#ifndef TESMO_BENCH_WORKLOADS_H
#define TESMO_BENCH_WORKLOADS_H

#include <stdint.h>

#include "alternate.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const char *name;
    int16_t size;
    void (*declare)(int16_t p);
} Workload;

/* W1, W2, W3, W4, W6. */
#define BENCH_WORKLOADS 5
extern const Workload kWorkloads[BENCH_WORKLOADS];

/* Exits with a message unless status is StatusOk. */
void BenchCheck(int16_t status, const char *what);

/* Fitness values that differ from individual to individual and from
 * generation to generation, as a host's would. */
void StoreFitness(int16_t p, int16_t n, uint32_t generation);

/* A population of one workload bred on one path: the state of one row. */
typedef struct {
    const Workload *w;
    int path;
    int pump; /* 0: every pump point skipped; else the real pump's interval */
    int16_t p;
    uint32_t generation;
    double draws; /* mandated draws of one generation */
} Breeding;

/* Makes population `number` (rows that take turns hold their populations
 * at once, each its own number) and breeds one generation to count its
 * draws. */
void StartBreeding(Breeding *b, int16_t number, const Workload *w, int path, int pump);
void StopBreeding(Breeding *b);
/* A sample (arg a Breeding): the seconds of one Reproduce on the row's
 * path and pump setting. */
double OneGeneration(void *arg);

/* A sample (arg unused): seconds a draw of the cheaper batch kernel on the
 * best path, FlipBits over 2000 bytes (16000 draws, in L1) or RawDraws of
 * 1024; each kernel's own figure of the last sample, in ns, is left in
 * floorRawNs and floorFlipNs. */
double FloorDraw(void *arg);
extern double floorRawNs, floorFlipNs;

const char *PathName(int path);

/* The summary table: per workload its rows in turn (fast, portable where
 * the fast path is AVX2, plain, the floor) over plan's rounds, with the
 * plain/fast and x-floor ratios formed within each round.  note ends the
 * title line. */
void PrintSummary(const AltPlan *plan, const char *note);

#ifdef __cplusplus
}
#endif

#endif
