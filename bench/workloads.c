/*
 * workloads.c - the benchmarks' workloads and rows (workloads.h).
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 199309L /* clock_gettime in strict C99 */
#endif

#include <stdio.h>
#include <stdlib.h>

#include "alternate.h"
#include "internals.h"
#include "tesmo32.h"
#include "workloads.h"

/* Sets up repeatable breeding populations in the shapes listed in kWorkloads and times them one
   Reproduce at a time on a chosen code path, beside a floor of bare generator draws. StartBreeding
   makes a population and breeds it once, OneGeneration is the sample function its row gives to
   AltRun, and StopBreeding frees it. PrintSummary takes the table through CompareWorkload. Path,
   pump settings and generator are shared by the rows, so a sample sets path and pump itself and
   resets them afterwards. A status other than StatusOk reaching BenchCheck ends the process with
   exit code 1. */
void BenchCheck(int16_t status, const char *what) {
    if (status != StatusOk) {
        fprintf(stderr, "%s: status %d\n", what, status);
        exit(1);
    }
}

/* The library takes its arguments by address, so the by-value parameters double as the locals
   pointed to. */
static void Pool(int16_t p, int16_t q, int16_t count, int16_t res) {
    float hi = 1.0f, lo = 0.0f;
    BenchCheck(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), "MakeChromosomePool");
}

static void Scalar(int16_t p, int16_t c, int16_t res, float hi, float lo, int16_t integer) {
    BenchCheck(MakeChromosome(&p, &c, &res, &hi, &lo, &integer), "MakeChromosome");
}

static void DeclareW1(int16_t p) { Pool(p, 0, 1000, 2); }

static void DeclareW2(int16_t p) {
    int16_t c;
    /* The resolution cycles 1, 2, 3 with the index: chromosome 0 gets 1, chromosome 2 gets 3,
       chromosome 99 gets 1 again. */
    for (c = 0; c < 100; ++c) Scalar(p, c, (int16_t)(c % 3 + 1), 10.0f, -10.0f, 0);
    for (c = 100; c < 120; ++c) Scalar(p, c, 2, 500.0f, -500.0f, 1);
}

static void DeclareW3(int16_t p) {
    int16_t e = 0, length = 100, kind = 1, opKind = 1;
    /* As many symbols as positions, so with distinct symbols each chromosome is a permutation of
       all 100. */
    uint16_t values = 100;
    float cross = 0.7f, mutation = 0.01f;
    BenchCheck(MakeEnumChromosome(&p, &e, &values, &length, &kind), "MakeEnumChromosome");
    BenchCheck(SetEnumOperators(&p, &opKind, &cross, &mutation), "SetEnumOperators");
}

static void DeclareW6(int16_t p) { Pool(p, 0, 10, 2); }

static void DeclareW4(int16_t p) {
    int16_t strategy = 1;
    float gap = 0.5f, scaling = 2.0f;
    BenchCheck(SetStrategy(&p, &strategy, &gap, &scaling), "SetStrategy");
    Pool(p, 0, 100, 2);
}

/* The entry count must match BENCH_WORKLOADS: with fewer entries the tail would be zeroed, and
   StartBreeding would call a null declare. */
const Workload kWorkloads[BENCH_WORKLOADS] = {
    {"W1", 2000, DeclareW1},
    {"W2", 2000, DeclareW2},
    {"W3", 1000, DeclareW3},
    {"W4", 2000, DeclareW4},
    {"W6", 2000, DeclareW6},
};

/* Fitness values that differ from individual to individual and from
 * generation to generation, as a host's would (as tesmo_bench stores). */
void StoreFitness(int16_t p, int16_t n, uint32_t generation) {
    int16_t i;
    for (i = 0; i < n; ++i) {
        /* Unsigned arithmetic wraps modulo 2^32, so the mix is well defined and repeats exactly
           for the same individual and generation. */
        uint32_t h = (uint32_t)i * 2654435761u ^ generation * 40503u;
        float f;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        /* The remainder is 0 to 99999, so fitness runs from 1.0 to about 100.999 and is never zero
           or negative; individual 0 of generation 0 hashes to 0 and gets 1.0. */
        f = 1.0f + (float)(h % 100000u) * 0.001f;
        PutFitness(&p, &i, &f);
    }
}

/* Rows that take turns hold their populations at once: each its own
 * number, 0, 1 and 2. */
void StartBreeding(Breeding *b, int16_t number, const Workload *w, int path, int pump) {
    int16_t seed = 1234, size = w->size;
    uint32_t before;
    b->w = w;
    b->path = path;
    b->pump = pump;
    b->p = number;
    b->generation = 0;
    /* Seeding comes before the declarations, so rows of one workload start from the same generator
       state. */
    BenchCheck(SetGenSeed(&seed), "SetGenSeed");
    BenchCheck(MakePopulation(&b->p, &size), "MakePopulation");
    w->declare(b->p);
    /* One generation to count the draws of (the same on every path). */
    BenchForcePath(path);
    StoreFitness(b->p, w->size, b->generation++);
    /* Read only after declaring and storing fitness, so that the count spans Reproduce alone. */
    before = BenchRandomState();
    BenchCheck(Reproduce(&b->p), "Reproduce");
    b->draws = (double)BenchDrawsBetween(before, BenchRandomState());
    BenchForcePath(BenchBestPath());
}

void StopBreeding(Breeding *b) { BenchCheck(KillPopulation(&b->p), "KillPopulation"); }

/* A sample: one Reproduce on the row's path and pump setting. */
double OneGeneration(void *arg) {
    Breeding *b = (Breeding *)arg;
    /* A pump of 0 still needs a valid interval, so 1 is passed and BenchSkipPump does the
       skipping; a pump of 50 passes 50 and skips nothing. */
    int16_t interval = b->pump > 0 ? (int16_t)b->pump : 1, one = 1;
    double t0, t1;
    StoreFitness(b->p, b->w->size, b->generation++);
    BenchForcePath(b->path);
    BenchCheck(SetPumpInterval(&interval), "SetPumpInterval");
    BenchSkipPump(b->pump == 0);
    /* The clock starts only once fitness, path and pump are set, leaving just Reproduce inside it. */
    t0 = AltSeconds();
    BenchCheck(Reproduce(&b->p), "Reproduce");
    t1 = AltSeconds();
    /* Undone after the clock stops, so the next row does not inherit this row's settings. */
    BenchSkipPump(0);
    BenchCheck(SetPumpInterval(&one), "SetPumpInterval");
    BenchForcePath(BenchBestPath());
    return t1 - t0;
}

/* ---- The draw floor ------------------------------------------------------- */

double floorRawNs, floorFlipNs;

/* A sample: seconds a draw of the cheaper batch kernel on the best path,
 * FlipBits over 2000 bytes (16000 draws, in L1) or RawDraws of 1024. */
double FloorDraw(void *arg) {
    static unsigned char bytes[2000];
    static uint16_t out[1024];
    static uint32_t s = 1;
    const int path = BenchBestPath(), calls = 20;
    double t0, flip, raw;
    int k;
    (void)arg;
    t0 = AltSeconds();
    /* Each call starts from the state the last one returned, which chains the calls and carries
       the sequence on into the next sample. */
    for (k = 0; k < calls; ++k) s = BenchFlipBits(path, bytes, sizeof bytes, 655, s);
    /* Eight draws a byte: 20 calls over 2000 bytes make 320000 draws to divide by. */
    flip = (AltSeconds() - t0) / ((double)calls * 8.0 * sizeof bytes);
    t0 = AltSeconds();
    for (k = 0; k < 8 * calls; ++k) s = BenchRawDraws(path, s, out, 1024);
    raw = (AltSeconds() - t0) / ((double)(8 * calls) * 1024.0);
    /* Keep the kernels' output alive. */
    if ((s ^ bytes[7] ^ out[3]) == 0xFFFFFFFFu) printf(" ");
    floorRawNs = raw * 1e9;
    floorFlipNs = flip * 1e9;
    return flip < raw ? flip : raw;
}


const char *PathName(int path) {
    return path == BenchPlain ? "plain" : path == BenchPortable ? "portable" : "fast";
}

/* One workload's rows in turn: fast, portable (where fast is AVX2), plain
 * and the floor; prints its line of the summary. */
static void CompareWorkload(const Workload *w, const AltPlan *plan) {
    const int best = BenchBestPath();
    Breeding fast, portable, plainPath;
    AltRow rows[4];
    /* An index of -1 marks the portable row as absent; its column then prints "-" and its
       population is neither made nor killed. */
    int n = 0, iFast, iPortable = -1, iPlain, iFloor;
    char t[3][40], ratio[40], floorRatio[40];
    StartBreeding(&fast, 0, w, best, 0);
    iFast = n;
    rows[n++] = (AltRow){"fast", OneGeneration, &fast, 1, {0}};
    if (best != BenchPortable) {
        StartBreeding(&portable, 1, w, BenchPortable, 0);
        iPortable = n;
        rows[n++] = (AltRow){"portable", OneGeneration, &portable, 1, {0}};
    }
    StartBreeding(&plainPath, 2, w, BenchPlain, 0);
    iPlain = n;
    rows[n++] = (AltRow){"plain", OneGeneration, &plainPath, 1, {0}};
    iFloor = n;
    rows[n++] = (AltRow){"floor", FloorDraw, NULL, 1, {0}};
    AltRun(rows, n, plan);
    /* Each formatted figure has its own buffer because all of them must be alive in this one call.
       A fast sample is seconds a generation and a floor sample seconds a draw, so fast.draws goes
       into the last ratio to make them comparable. */
    printf("%-4s %-22s %-22s %-24s %-18s %9.0f %-20s\n", w->name,
           AltFormat(t[0], sizeof t[0], AltTime(&rows[iFast], plan->rounds, 1e3), 3),
           iPortable >= 0 ? AltFormat(t[1], sizeof t[1], AltTime(&rows[iPortable], plan->rounds, 1e3), 3) : "-",
           AltFormat(t[2], sizeof t[2], AltTime(&rows[iPlain], plan->rounds, 1e3), 3),
           AltFormat(ratio, sizeof ratio, AltRatio(&rows[iPlain], &rows[iFast], plan->rounds, 1.0), 1),
           fast.draws,
           AltFormat(floorRatio, sizeof floorRatio,
                     AltRatio(&rows[iFast], &rows[iFloor], plan->rounds, fast.draws), 2));
    fflush(stdout);
    StopBreeding(&fast);
    if (iPortable >= 0) StopBreeding(&portable);
    StopBreeding(&plainPath);
}

void PrintSummary(const AltPlan *plan, const char *note) {
    AltRow floorRow = {"floor", FloorDraw, NULL, 1, {0}};
    AltPlan once = {1, 7, 0.0};
    int w;
    /* Must run before the title is printed, since FloorDraw fills floorRawNs and floorFlipNs as a
       side effect. */
    AltRun(&floorRow, 1, &once);
    printf("\nSummary (%s path against the forced plain path; floor about %.4f ns a draw,"
           " RawDraws %.4f, FlipBits %.4f%s)\n",
           PathName(BenchBestPath()), floorRow.round[0] * 1e9, floorRawNs, floorFlipNs, note);
    printf("Rows in turn, %d rounds; each figure the median over the rounds (lowest-highest"
           " round), each ratio formed within a round.\n", plan->rounds);
    printf("%-4s %-22s %-22s %-24s %-18s %9s %-20s\n", "", "fast ms", "portable ms", "plain ms",
           "plain/fast", "draws/gen", "x floor");
    fflush(stdout);
    for (w = 0; w < BENCH_WORKLOADS; ++w) CompareWorkload(&kWorkloads[w], plan);
}
