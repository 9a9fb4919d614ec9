/* islands.c - an island run in one process, by the protocol of docs/guide.md
 * ("Islands"): I populations evolve apart, each with its own generator state,
 * and every M generations each sends copies of its m fittest individuals to
 * its neighbours (a ring, or every other island), where they replace the
 * least fit.  The same seed and settings give the same populations as the
 * Python runner tesmo32.islands.evolve, wherever that one places its islands.
 *
 *   islands [--genome tour|pool] [--islands I] [--size N] [--interval M]
 *           [--migrants m] [--topology ring|full] [--seed S]
 *           [--generations G] [--restart-island K]
 *
 * The two problems: "tour", a closed tour through 30 points (an enum
 * chromosome of distinct symbols, fitness minus its length), and "pool", a
 * pool of 10 values in [-5.12, 5.12] (fitness minus the squared distance to
 * (1, ..., 1), summed in double precision).  Island K alone restarts after
 * 2 generations without progress.  The program prints the overall best every
 * 10 generations, and at the end the digest: the CRC-32 of every island's
 * final image, less its own closing CRC, in island order, which the tests
 * compare with the Python runner's.  Exits 0 on success, 1 on a refused call, 2 on a bad flag.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "tesmo32.h"

#define CITIES 30
#define POOL_LENGTH 10
#define MAX_ISLANDS 128

/* The run's parameters, as the flags set them. */
typedef struct {
    int tour; /* 1: the tour genome, 0: the pool genome */
    int islands, size, interval, migrants, full, generations, restartIsland;
    int16_t seed;
} Settings;

/* One island: its population, its generator state between its calls, and
 * the snapshot of its last evaluated generation (genes and fitness), which
 * migration reads: symbols (uint16_t) for the tour, values (float) for the
 * pool, Width() of them per individual. */
typedef struct {
    int16_t number;
    int32_t state;
    int extinction; /* a restart is set (SetExtinction below 32767) */
    float *fitness;
    void *genes;
} Island;

static float pointX[CITIES], pointY[CITIES];

/* Values per individual, and the bytes of one value. */
static size_t Width(const Settings *s) { return s->tour ? CITIES : POOL_LENGTH; }
static size_t ValueBytes(const Settings *s) { return s->tour ? sizeof(uint16_t) : sizeof(float); }

/* Stops the run on a refused call: an example has no better use for it. */
static void Check(int16_t status, const char *what) {
    if (status != StatusOk) {
        fprintf(stderr, "islands: %s returned status %d\n", what, status);
        exit(1);
    }
}

/* Island i's initial generator state: the seed sign-extended as SetGenSeed
 * does, plus i times 0x9E3779B9, modulo 2^32, kept as a signed 32-bit value
 * (its bits are what matter). */
static int32_t InitialState(int16_t seed, int i) {
    uint32_t state = (uint32_t)(int32_t)seed + (uint32_t)i * 2654435769u;
    int32_t bits;
    memcpy(&bits, &state, sizeof bits);
    return bits;
}

/* The generator switch: every call of an island that draws runs between
 * Enter (its state set) and Leave (its state read back), so its draws come
 * from its own sequence whatever other islands do. */
static void Enter(Island *island) { SetGenState(&island->state); }
static void Leave(Island *island) { GetGenState(&island->state); }

/* Create island i: its population, genome and settings, all inside its own
 * generator state (the declarations draw the initial genes). */
static void MakeIsland(const Settings *s, Island *island, int i) {
    int16_t size = (int16_t)s->size, zero = 0, resolution = 2, kind = 1, strategy = 1;
    int16_t length = s->tour ? CITIES : POOL_LENGTH;
    uint16_t valueCount = CITIES;
    float gap = 0.9f, scaling = 2.0f, upper = 5.12f, lower = -5.12f;
    float crossover = s->tour ? 0.7f : 0.8f, mutation = s->tour ? 0.05f : 0.01f;

    island->state = InitialState(s->seed, i);
    Enter(island);
    Check(GetNextPopulation(&island->number), "GetNextPopulation");
    Check(MakePopulation(&island->number, &size), "MakePopulation");
    if (s->tour) {
        Check(MakeEnumChromosome(&island->number, &zero, &valueCount, &length, &kind),
              "MakeEnumChromosome");
        Check(SetEnumOperators(&island->number, &kind, &crossover, &mutation),
              "SetEnumOperators");
    } else {
        Check(MakeChromosomePool(&island->number, &zero, &length, &resolution, &upper, &lower),
              "MakeChromosomePool");
        Check(SetOperators(&island->number, &kind, &crossover, &mutation), "SetOperators");
    }
    Check(SetStrategy(&island->number, &strategy, &gap, &scaling), "SetStrategy");
    island->extinction = i == s->restartIsland;
    if (island->extinction) {
        int16_t threshold = 2;
        float rate = 0.1f;
        Check(SetExtinction(&island->number, &threshold, &rate), "SetExtinction");
    }
    Leave(island);
    island->fitness = malloc(sizeof(float) * (size_t)s->size);
    island->genes = malloc(ValueBytes(s) * Width(s) * (size_t)s->size);
    if (!island->fitness || !island->genes) {
        fprintf(stderr, "islands: out of memory\n");
        exit(1);
    }
}

/* Evaluate every individual of an island and put the fitness values; the
 * genes read and the values put stay as the island's snapshot.  Draws
 * nothing, so it needs no generator switch. */
static void Evaluate(const Settings *s, Island *island) {
    int16_t zero = 0, length = CITIES;
    int n, k;
    if (s->tour) {
        uint16_t *symbols = island->genes;
        Check(GetAllEnumChromosome(&island->number, &zero, symbols), "GetAllEnumChromosome");
        for (n = 0; n < s->size; ++n) {
            float tour;
            Check(CalcOrderArrayPath(&length, symbols + (size_t)n * CITIES, pointX, pointY, &tour),
                  "CalcOrderArrayPath");
            island->fitness[n] = -tour;
        }
    } else {
        float *values = island->genes;
        Check(GetAllChromosomePool(&island->number, &zero, values), "GetAllChromosomePool");
        for (n = 0; n < s->size; ++n) {
            double sum = 0.0;
            for (k = 0; k < POOL_LENGTH; ++k) {
                double d = (double)values[(size_t)n * POOL_LENGTH + k] - 1.0;
                sum += d * d;
            }
            island->fitness[n] = (float)-sum;
        }
    }
    Check(PutAllFitness(&island->number, island->fitness), "PutAllFitness");
}

/* Whether individual a is fitter than b: a larger fitness, on equal fitness
 * the lower index; a NaN ranks below every number. */
static int Fitter(const float *fitness, int a, int b) {
    float fa = fitness[a], fb = fitness[b];
    if (isnan(fa) || isnan(fb)) return isnan(fb) && (!isnan(fa) || a < b);
    return fa > fb || (fa == fb && a < b);
}

/* rank[0..n-1]: the individuals fittest first.  An insertion sort: the
 * order is total, so any sort gives the same ranking. */
static void Rank(const float *fitness, int n, int *rank) {
    int i, j;
    for (i = 0; i < n; ++i) {
        int v = i;
        for (j = i; j > 0 && Fitter(fitness, v, rank[j - 1]); --j) rank[j] = rank[j - 1];
        rank[j] = v;
    }
}

/* Migration, from the snapshots: island j receives the emigrants of its
 * sources (ring: island j-1; full: every other island in ascending order),
 * source by source, each source's fittest first; immigrant t replaces j's
 * t-th least fit individual, its genes with the single-individual Put and
 * its fitness with PutFitness, so every other individual keeps its codes.
 * Only the populations change, never the snapshots, so the order in which
 * islands receive does not matter. */
static void Migrate(const Settings *s, Island *islands, int *ranks) {
    size_t row = ValueBytes(s) * Width(s);
    int16_t zero = 0;
    int i, j, t;
    for (i = 0; i < s->islands; ++i) Rank(islands[i].fitness, s->size, ranks + i * s->size);
    for (j = 0; j < s->islands; ++j) {
        const int *least = ranks + j * s->size; /* read from the end */
        int received = 0;
        for (i = 0; i < s->islands; ++i) {
            const Island *from = &islands[i];
            int source = s->full ? i != j : i == (j + s->islands - 1) % s->islands;
            if (!source) continue;
            for (t = 0; t < s->migrants; ++t, ++received) {
                int emigrant = ranks[i * s->size + t];
                int16_t target = (int16_t)least[s->size - 1 - received];
                void *genes = (uint8_t *)from->genes + row * (size_t)emigrant;
                float fitness = from->fitness[emigrant];
                if (s->tour)
                    Check(PutEnumChromosome(&islands[j].number, &target, &zero, genes),
                          "PutEnumChromosome");
                else
                    Check(PutChromosomePool(&islands[j].number, &target, &zero, genes),
                          "PutChromosomePool");
                Check(PutFitness(&islands[j].number, &target, &fitness), "PutFitness");
            }
        }
    }
}

/* Breed one island inside its generator state.  Returns 1 when Reproduce
 * was refused with StatusCannotScale and no restart is to come (extinction
 * off, or generation 0, which starts no count), else 0. */
static int Breed(Island *island) {
    int16_t status;
    uint16_t generation, size, chromosomes, pools, enums;
    Enter(island);
    status = Reproduce(&island->number);
    Leave(island);
    if (status == StatusOk) return 0;
    if (status != StatusCannotScale) Check(status, "Reproduce");
    Check(GetPopulParam(&island->number, &generation, &size, &chromosomes, &pools, &enums),
          "GetPopulParam");
    return !island->extinction || generation == 0;
}

/* The CRC-32 of docs/format.md, continued over buffer[0..length-1]. */
static uint32_t Crc32(uint32_t crc, const uint8_t *buffer, size_t length) {
    size_t i;
    int bit;
    crc = ~crc;
    for (i = 0; i < length; ++i) {
        crc ^= buffer[i];
        for (bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/* The digest of the run: the CRC-32 of every island's image in island
 * order, as one string of bytes, each without its last four bytes: an
 * image ends with its own CRC-32, and a CRC run over its own CRC ends in
 * the same constant for every content (0x2144DF1C), so with them the
 * digest would tell only the images' lengths apart. */
static uint32_t Digest(const Settings *s, Island *islands) {
    uint32_t crc = 0;
    int i;
    for (i = 0; i < s->islands; ++i) {
        int32_t bytes;
        uint8_t *image;
        Check(GetPopulationImageSize(&islands[i].number, &bytes), "GetPopulationImageSize");
        image = malloc((size_t)bytes);
        if (!image) exit(1);
        Check(SavePopulation(&islands[i].number, image, &bytes), "SavePopulation");
        crc = Crc32(crc, image, (size_t)bytes - 4);
        free(image);
    }
    return crc;
}

/* Reads the flags into s; returns 0, or 2 after a message on a bad one. */
static int ParseFlags(int argc, char **argv, Settings *s) {
    int a;
    for (a = 1; a < argc; ++a) {
        const char *flag = argv[a], *value = a + 1 < argc ? argv[a + 1] : NULL;
        int number = value ? atoi(value) : 0;
        if (!value) break;
        ++a;
        if (!strcmp(flag, "--genome") && (!strcmp(value, "tour") || !strcmp(value, "pool")))
            s->tour = !strcmp(value, "tour");
        else if (!strcmp(flag, "--topology") && (!strcmp(value, "ring") || !strcmp(value, "full")))
            s->full = !strcmp(value, "full");
        else if (!strcmp(flag, "--islands") && number >= 1 && number <= MAX_ISLANDS)
            s->islands = number;
        else if (!strcmp(flag, "--size") && number >= 4 && number <= 2000) s->size = number;
        else if (!strcmp(flag, "--interval") && number >= 1) s->interval = number;
        else if (!strcmp(flag, "--migrants") && number >= 0) s->migrants = number;
        else if (!strcmp(flag, "--seed") && number >= -32768 && number <= 32767)
            s->seed = (int16_t)number;
        else if (!strcmp(flag, "--generations") && number >= 0) s->generations = number;
        else if (!strcmp(flag, "--restart-island")) s->restartIsland = number;
        else {
            fprintf(stderr, "islands: bad flag or value: %s %s\n", flag, value);
            return 2;
        }
    }
    if (a < argc) {
        fprintf(stderr, "islands: %s needs a value\n", argv[a]);
        return 2;
    }
    if (s->islands > 1 && s->migrants * (s->full ? s->islands - 1 : 1) >= s->size) {
        fprintf(stderr, "islands: an island would receive as many individuals as it has\n");
        return 2;
    }
    return 0;
}

int main(int argc, char **argv) {
    Settings s = {1, 6, 20, 5, 2, 0, 40, 3, 42};
    Island islands[MAX_ISLANDS];
    int *ranks, i, g, k;
    const char *reason = "generations";

    if (ParseFlags(argc, argv, &s)) return 2;
    for (k = 0; k < CITIES; ++k) {
        pointX[k] = (float)((k * 37) % 101);
        pointY[k] = (float)((k * 59) % 103);
    }
    ranks = malloc(sizeof(int) * (size_t)s.islands * (size_t)s.size);
    if (!ranks) return 1;
    for (i = 0; i < s.islands; ++i) MakeIsland(&s, &islands[i], i);

    for (g = 0;; ++g) {
        int bestIsland = 0, stuck = 0;
        int16_t bestIndividual = 0;
        float best = 0.0f;
        for (i = 0; i < s.islands; ++i) {
            int16_t individual;
            float fitness;
            Evaluate(&s, &islands[i]);
            Check(FindBest(&islands[i].number, &individual, &fitness), "FindBest");
            if (i == 0 || fitness > best) {
                best = fitness;
                bestIsland = i;
                bestIndividual = individual;
            }
        }
        if (g % 10 == 0 || g == s.generations)
            printf("generation %3d: best %.6g (island %d, individual %d)\n", g, best, bestIsland,
                   bestIndividual);
        if (g == s.generations) break;
        if (s.migrants > 0 && s.islands > 1 && g > 0 && g % s.interval == 0)
            Migrate(&s, islands, ranks);
        for (i = 0; i < s.islands; ++i) stuck += Breed(&islands[i]);
        if (stuck == s.islands) {
            reason = "converged";
            break;
        }
    }
    printf("%s after %d generations; digest %08lx\n", reason, g,
           (unsigned long)Digest(&s, islands));
    for (i = 0; i < s.islands; ++i) {
        KillPopulation(&islands[i].number);
        free(islands[i].fitness);
        free(islands[i].genes);
    }
    free(ranks);
    return 0;
}
