/*
 * recipe_islands.h - a recipe's run on islands (--islands I), included by
 * recipe.h after the helpers it uses.
 *
 * I populations of --population individuals each evolve apart, every one
 * with its own generator state, and every --migration-interval
 * generations each island sends copies of its --migrants fittest
 * individuals to the next one in a ring, where they replace the least fit:
 * the protocol of docs/guide.md ("Islands"), in one process.  The budget
 * is the same number of evaluations as a plain run, shared by the
 * islands, so that the two compare at equal cost.  The recipes' genes are
 * scalar chromosomes and enum chromosomes (no pools).  Migration reads
 * every island's snapshot with the whole-population reads, and writes each
 * immigrant over its target with the single-individual Puts
 * (PutChromosome, PutEnumChromosome, PutFitness): every other individual
 * keeps its codes bit for bit (a whole-population Put would re-encode all
 * N, rounding 32-bit codes through their floats) and the cost is m rows,
 * not N.  tesmo32.islands.evolve gives the same populations for the same
 * seed and settings (examples/recipes/python/check_islands.py).
 */
#ifndef TESMO_RECIPE_ISLANDS_H
#define TESMO_RECIPE_ISLANDS_H

#define RECIPE_MAX_ISLANDS 64

/* One island's genes and fitness as migration reads them: its snapshot. */
typedef struct {
    uint16_t chromosomes, enums, *enum_length;
    float *fitness, *values;  /* values: chromosome c of individual i at c * N + i */
    uint16_t **symbols;       /* symbols[e]: N rows of enum_length[e] */
    int *ranking;             /* individuals, fittest first */
} Snapshot;

/* a fitter than b: larger fitness, a NaN below every number, then the
 * lower index.  (qsort's context comes through a file-level pointer: the
 * recipes are single-threaded.) */
static const float *ranking_fitness;
static int fitter_first(const void *a, const void *b) {
    int i = *(const int *)a, j = *(const int *)b;
    float x = ranking_fitness[i], y = ranking_fitness[j];
    int x_nan = x != x, y_nan = y != y;
    if (x_nan != y_nan) return x_nan ? 1 : -1;
    if (!x_nan && x != y) return x > y ? -1 : 1;
    return i < j ? -1 : i > j;
}

static void *recipe_alloc(size_t bytes) {
    void *p = calloc(1, bytes ? bytes : 1);
    if (!p) {
        fprintf(stderr, "%s: out of memory\n", recipe_program);
        exit(1);
    }
    return p;
}

static void take_snapshot(int16_t p, int n, Snapshot *shot) {
    uint16_t generation, size, pools, e, values;
    int16_t c;
    int i;
    check(GetPopulParam(&p, &generation, &size, &shot->chromosomes, &pools, &shot->enums),
          "GetPopulParam");
    shot->fitness = recipe_alloc(sizeof(float) * (size_t)n);
    check(GetAllFitness(&p, shot->fitness), "GetAllFitness");
    shot->values = recipe_alloc(sizeof(float) * (size_t)n * shot->chromosomes);
    for (c = 0; c < (int16_t)shot->chromosomes; ++c)
        check(GetAllChromosome(&p, &c, shot->values + (size_t)c * (size_t)n), "GetAllChromosome");
    shot->enum_length = recipe_alloc(sizeof(uint16_t) * shot->enums);
    shot->symbols = recipe_alloc(sizeof(uint16_t *) * shot->enums);
    for (e = 0; e < shot->enums; ++e) {
        int16_t number = (int16_t)e;
        check(GetEnumChromosomeParm(&p, &number, &values, &shot->enum_length[e]),
              "GetEnumChromosomeParm");
        shot->symbols[e] = recipe_alloc(sizeof(uint16_t) * (size_t)n * shot->enum_length[e]);
        check(GetAllEnumChromosome(&p, &number, shot->symbols[e]), "GetAllEnumChromosome");
    }
    shot->ranking = recipe_alloc(sizeof(int) * (size_t)n);
    for (i = 0; i < n; ++i) shot->ranking[i] = i;
    ranking_fitness = shot->fitness;
    qsort(shot->ranking, (size_t)n, sizeof(int), fitter_first);
}

static void free_snapshot(Snapshot *shot) {
    uint16_t e;
    for (e = 0; e < shot->enums; ++e) free(shot->symbols[e]);
    free(shot->symbols);
    free(shot->enum_length);
    free(shot->values);
    free(shot->fitness);
    free(shot->ranking);
}

/* Ring migration from the snapshots: island j's m least fit (least fit
 * first) take copies of island j - 1's m fittest (fittest first), each
 * immigrant's genes and fitness written over its target alone.  Only the
 * populations change, never the snapshots, so the result does not depend
 * on the island order. */
static void migrate(const int16_t *island, int count, int n, int m) {
    Snapshot shot[RECIPE_MAX_ISLANDS];
    int j, t;
    for (j = 0; j < count; ++j) take_snapshot(island[j], n, &shot[j]);
    for (j = 0; j < count; ++j) {
        const Snapshot *from = &shot[(j + count - 1) % count];
        const Snapshot *to = &shot[j];
        int16_t p = island[j], c;
        uint16_t e;
        for (t = 0; t < m; ++t) {
            int source = from->ranking[t];
            int16_t target = (int16_t)to->ranking[n - 1 - t];
            float fitness = from->fitness[source];
            for (c = 0; c < (int16_t)to->chromosomes; ++c) {
                float value = from->values[(size_t)c * (size_t)n + (size_t)source];
                check(PutChromosome(&p, &target, &c, &value), "PutChromosome");
            }
            for (e = 0; e < to->enums; ++e) {
                int16_t number = (int16_t)e;
                check(PutEnumChromosome(&p, &target, &number,
                                        from->symbols[e] + (size_t)source * from->enum_length[e]),
                      "PutEnumChromosome");
            }
            check(PutFitness(&p, &target, &fitness), "PutFitness");
        }
    }
    for (j = 0; j < count; ++j) free_snapshot(&shot[j]);
}

/* One run on s->islands islands; returns the best objective seen on any
 * island in any generation and sets improved_at to the evaluation
 * (counted from 1, over all islands in island order) that first reached
 * it. */
static double run_islands(const Problem *problem, const Settings *s, int seed, long *improved_at) {
    int16_t island[RECIPE_MAX_ISLANDS], size = (int16_t)s->population, i, status;
    int32_t state[RECIPE_MAX_ISLANDS];
    int count = s->islands, k, refused;
    long generations = s->evaluations / ((long)s->population * count), g, evaluations = 0;
    double sign = problem->minimise ? -1.0 : 1.0, best_seen = 0.0, objective;
    float *fitness = recipe_alloc(sizeof(float) * (size_t)size);

    for (k = 0; k < count; ++k) {
        /* (uint32)(int32)seed + k * 2654435769, as a signed 32-bit value */
        uint32_t bits = (uint32_t)(int32_t)(int16_t)seed + (uint32_t)k * 2654435769u;
        memcpy(&state[k], &bits, sizeof bits);
        check(SetGenState(&state[k]), "SetGenState");
        check(GetNextPopulation(&island[k]), "GetNextPopulation");
        check(MakePopulation(&island[k], &size), "MakePopulation");
        problem->declare(island[k], s);
        apply_settings(island[k], s);
        check(GetGenState(&state[k]), "GetGenState");
    }
    for (g = 0; g < generations; ++g) {
        for (k = 0; k < count; ++k) {
            for (i = 0; i < size; ++i) {
                objective = problem->evaluate(island[k], i, s);
                ++evaluations;
                if (evaluations == 1 || sign * objective > sign * best_seen) {
                    best_seen = objective;
                    *improved_at = evaluations;
                }
                fitness[i] = (float)(sign * objective);
            }
            check(PutAllFitness(&island[k], fitness), "PutAllFitness");
        }
        if (s->migrants > 0 && count > 1 && g > 0 && g % s->migration_interval == 0)
            migrate(island, count, size, s->migrants);
        refused = 0;
        for (k = 0; k < count; ++k) {
            check(SetGenState(&state[k]), "SetGenState");
            status = Reproduce(&island[k]);
            check(GetGenState(&state[k]), "GetGenState");
            if (status == StatusCannotScale) ++refused;
            else check(status, "Reproduce");
        }
        if (refused == count && s->restart_after == 32767) {
            printf("  seed %d: every island converged at generation %ld (StatusCannotScale), "
                   "no restart set\n", seed, g);
            break;
        }
    }
    for (k = 0; k < count; ++k) check(KillPopulation(&island[k]), "KillPopulation");
    free(fitness);
    return best_seen;
}

#endif
