/*
 * recipe.h - what the three recipe examples share (docs/guide.md).
 *
 * Each recipe is one problem with breeding settings that work for it.  This
 * file holds the rest: every breeding setting with its command-line flag
 * (so that a tuning study can vary one at a time), the host's generation
 * loop with its handling of StatusCannotScale, and a run over several seeds
 * that ends with the line
 *
 *     best B, median M, worst W over N seeds (optimum O)
 *
 * after one line per seed with its outcome and the evaluation at which it
 * was last improved (a run that stopped improving early has stalled).
 * The budget is a number of evaluations, not of generations, so that
 * settings with different population sizes are compared at equal cost;
 * --islands I shares it among I populations (recipe_islands.h).
 * A recipe provides a Problem and calls recipe_main().
 *
 * The library gives the same populations for the same seed on every
 * platform; the recipes keep their own arithmetic exact too (integers, or
 * IEEE operations only), so a run prints the same digits everywhere.
 */
#ifndef TESMO_RECIPE_H
#define TESMO_RECIPE_H

#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#  define __USE_MINGW_ANSI_STDIO 1 /* printf rounds as the C standard says */
#endif

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tesmo32.h"

/* Every breeding setting, the budget and the recipe's own switch. */
typedef struct {
    long evaluations;     /* budget per seed; generations = evaluations / population */
    int seeds;            /* runs, with seeds first_seed, first_seed + 1, ... */
    int first_seed;
    int population;
    int strategy;         /* SetStrategy */
    float gap, scaling;
    float crossover, mutation;              /* SetOperators (scalar and pool genes) */
    int enum_kind;                          /* SetEnumOperators */
    float enum_crossover, enum_mutation;
    float diversity, amplitude;             /* SetDiversity */
    int restart_after;                      /* SetExtinction; 32767 is never */
    float restart_rate;
    int option;           /* the recipe's own switch (see its --help) */
    int verbose;          /* a progress line every this many generations, 0: none */
    int islands;          /* populations evolving apart (recipe_islands.h), 1: one */
    int migration_interval, migrants; /* every M generations, the m fittest */
    const char *input;    /* the recipe's data file, NULL: its built-in data */
    int enum_mutation_given; /* --enum-mutation was on the command line */
} Settings;

typedef struct Problem {
    const char *name;
    const char *title;
    const char *option_help;   /* what --option 0/1/... means for this recipe */
    double optimum;            /* the known optimum of the objective, NaN: unknown */
    int minimise;              /* fitness = -objective, else objective */
    const char *format;        /* printf format of objective values */
    const char *input_help;    /* what --input FILE reads, NULL: no such flag */
    /* Called once the flags are read, before any run (NULL: nothing to do):
     * reads the input, sets the title and optimum, derives settings that
     * depend on the data.  Returns 0 to stop (it has said why). */
    int (*prepare)(struct Problem *problem, Settings *settings);
    void (*declare)(int16_t population, const Settings *settings);
    /* The objective of one individual; it may store the individual back
     * in a better form (PutChromosome, PutEnumChromosome). */
    double (*evaluate)(int16_t population, int16_t individual, const Settings *settings);
} Problem;

static const char *recipe_program = "recipe";

/* The recipes make only valid calls, so any status but StatusOk ends them. */
static void check(int16_t status, const char *operation) {
    if (status != StatusOk) {
        fprintf(stderr, "%s: %s returned status %d\n", recipe_program, operation, status);
        exit(1);
    }
}

/* The settings of the recipe, in the library's five setters. */
static void apply_settings(int16_t p, const Settings *s) {
    int16_t strategy = (int16_t)s->strategy, one = 1, enum_kind = (int16_t)s->enum_kind;
    int16_t restart_after = (int16_t)s->restart_after;
    float gap = s->gap, scaling = s->scaling, crossover = s->crossover, mutation = s->mutation;
    float enum_crossover = s->enum_crossover, enum_mutation = s->enum_mutation;
    float diversity = s->diversity, amplitude = s->amplitude, rate = s->restart_rate;
    check(SetStrategy(&p, &strategy, &gap, &scaling), "SetStrategy");
    check(SetOperators(&p, &one, &crossover, &mutation), "SetOperators");
    check(SetEnumOperators(&p, &enum_kind, &enum_crossover, &enum_mutation), "SetEnumOperators");
    check(SetDiversity(&p, &diversity, &amplitude), "SetDiversity");
    check(SetExtinction(&p, &restart_after, &rate), "SetExtinction");
}

/* One run; returns the best objective seen in any generation and sets
 * improved_at to the evaluation (counted from 1) that first reached it.  (With
 * strategy 1 the best individual always survives; with strategy 0 it can
 * be bred away, so the host keeps its own record of the best.) */
static double run_seed(const Problem *problem, const Settings *s, int seed, long *improved_at) {
    int16_t p, size = (int16_t)s->population, i, best, seed16 = (int16_t)seed;
    long generations = s->evaluations / s->population, g;
    double sign = problem->minimise ? -1.0 : 1.0, best_seen = 0.0, objective;
    int refused = 0;

    check(SetGenSeed(&seed16), "SetGenSeed");
    check(GetNextPopulation(&p), "GetNextPopulation");
    check(MakePopulation(&p, &size), "MakePopulation");
    problem->declare(p, s);
    apply_settings(p, s);
    for (g = 0; g < generations; ++g) {
        float fitness;
        int16_t status;
        for (i = 0; i < size; ++i) {
            objective = problem->evaluate(p, i, s);
            if ((g == 0 && i == 0) || sign * objective > sign * best_seen) {
                best_seen = objective;
                *improved_at = g * size + i + 1;
            }
            fitness = (float)(sign * objective);
            check(PutFitness(&p, &i, &fitness), "PutFitness");
        }
        if (s->verbose && g % s->verbose == 0) {
            check(FindBest(&p, &best, &fitness), "FindBest");
            printf("  seed %d generation %ld: best of generation ", seed, g);
            printf(problem->format, sign * fitness);
            printf(", best so far ");
            printf(problem->format, best_seen);
            printf("\n");
        }
        /* StatusCannotScale: every fitness is the same (the population has
         * converged onto one individual), or one is not finite.  With an
         * extinction threshold, each refused call still counts as a
         * generation without progress, so calling again soon restarts the
         * population from its best individual; without one the run can
         * only stop. */
        status = Reproduce(&p);
        if (status == StatusCannotScale) {
            ++refused;
            if (s->restart_after < 32767) continue;
            printf("  seed %d: converged at generation %ld (StatusCannotScale), no restart set\n",
                   seed, g);
            break;
        }
        check(status, "Reproduce");
    }
    check(KillPopulation(&p), "KillPopulation");
    if (refused && s->restart_after < 32767)
        printf("  seed %d: %d call%s refused with StatusCannotScale, counted towards a restart\n",
               seed, refused, refused == 1 ? "" : "s");
    return best_seen;
}

#include "recipe_islands.h"

static int compare_doubles(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static void usage(const Problem *problem, const Settings *d) {
    printf("usage: %s [options]\n"
           "%s, with the settings of its recipe in docs/guide.md.\n"
           "Runs --seeds seeds and prints the best, median and worst outcome.\n\n"
           "  --seeds N           runs (default %d)        --first-seed N  (default %d)\n"
           "  --evaluations N     budget per run (default %ld)\n"
           "  --population N      (default %d)\n"
           "  --strategy S        0 or 1 (default %d)      --gap G       (default %g)\n"
           "  --scaling C         (default %g)\n"
           "  --crossover P       (default %g)             --mutation P  (default %g)\n"
           "  --enum-kind K       (default %d)\n"
           "  --enum-crossover P  (default %g)             --enum-mutation P (default %g)\n"
           "  --diversity P       (default %g)             --amplitude A (default %g)\n"
           "  --restart-after T   (default %d)             --restart-rate R (default %g)\n"
           "  --option K          %s (default %d)\n"
           "  --verbose N         a progress line every N generations\n"
           "  --islands I         populations of --population each, sharing the budget (default %d)\n"
           "  --migration-interval M, --migrants m  every M generations the m fittest go to\n"
           "                      the next island in a ring (default %d, %d)\n"
           "%s%s",
           recipe_program, problem->title, d->seeds, d->first_seed, d->evaluations, d->population,
           d->strategy, d->gap, d->scaling, d->crossover, d->mutation, d->enum_kind,
           d->enum_crossover, d->enum_mutation, d->diversity, d->amplitude, d->restart_after,
           d->restart_rate, problem->option_help, d->option, d->islands, d->migration_interval,
           d->migrants,
           problem->input_help ? "  --input FILE        " : "",
           problem->input_help ? problem->input_help : "");
}

static double number_argument(const char *flag, const char *text, double lo, double hi) {
    char *end;
    double v;
    if (!text) {
        fprintf(stderr, "%s: %s needs a value\n", recipe_program, flag);
        exit(2);
    }
    v = strtod(text, &end);
    if (*text == '\0' || *end != '\0' || !(v >= lo && v <= hi)) {
        fprintf(stderr, "%s: %s takes a number from %g to %g, not '%s'\n", recipe_program, flag, lo,
                hi, text);
        exit(2);
    }
    return v;
}

/* Parses the flags over the recipe's defaults, runs every seed and prints
 * the outcome.  The library checks the settings themselves: a refused one
 * ends the run with its status. */
static int recipe_main(Problem *problem, Settings s, int argc, char **argv) {
    Settings defaults;
    double *outcome;
    long improved_at = 0;
    int k;

    if (s.islands < 1) s.islands = 1; /* the recipes leave these three 0 */
    if (s.migration_interval < 1) s.migration_interval = 50;
    if (s.migrants < 1) s.migrants = 2;
    defaults = s;

    recipe_program = problem->name;
    for (k = 1; k < argc; ++k) {
        const char *flag = argv[k], *v = k + 1 < argc ? argv[k + 1] : NULL;
        if (strcmp(flag, "--help") == 0) {
            usage(problem, &defaults);
            return 0;
        }
#define RECIPE_INT(name, field, lo, hi) \
        else if (strcmp(flag, name) == 0) s.field = (int)number_argument(flag, v, lo, hi)
#define RECIPE_FLOAT(name, field) \
        else if (strcmp(flag, name) == 0) s.field = (float)number_argument(flag, v, -1e30, 1e30)
        RECIPE_INT("--seeds", seeds, 1, 1000);
        RECIPE_INT("--first-seed", first_seed, -32768, 32767 - 1000);
        RECIPE_INT("--population", population, 4, 2000);
        RECIPE_INT("--strategy", strategy, -32768, 32767);
        RECIPE_INT("--enum-kind", enum_kind, -32768, 32767);
        RECIPE_INT("--restart-after", restart_after, -32768, 32767);
        RECIPE_INT("--option", option, 0, 9);
        RECIPE_INT("--verbose", verbose, 0, 1000000);
        RECIPE_INT("--islands", islands, 1, RECIPE_MAX_ISLANDS);
        RECIPE_INT("--migration-interval", migration_interval, 1, 1000000);
        RECIPE_INT("--migrants", migrants, 0, 1000);
        RECIPE_FLOAT("--gap", gap);
        RECIPE_FLOAT("--scaling", scaling);
        RECIPE_FLOAT("--crossover", crossover);
        RECIPE_FLOAT("--mutation", mutation);
        RECIPE_FLOAT("--enum-crossover", enum_crossover);
        RECIPE_FLOAT("--diversity", diversity);
        RECIPE_FLOAT("--amplitude", amplitude);
        RECIPE_FLOAT("--restart-rate", restart_rate);
#undef RECIPE_INT
#undef RECIPE_FLOAT
        else if (strcmp(flag, "--enum-mutation") == 0) {
            s.enum_mutation = (float)number_argument(flag, v, -1e30, 1e30);
            s.enum_mutation_given = 1;
        }
        else if (strcmp(flag, "--evaluations") == 0)
            s.evaluations = (long)number_argument(flag, v, 4, 1e9);
        else if (strcmp(flag, "--input") == 0 && problem->input_help) {
            if (!v) {
                fprintf(stderr, "%s: --input needs a file\n", recipe_program);
                return 2;
            }
            s.input = v;
        }
        else {
            fprintf(stderr, "%s: unknown option '%s'; try --help\n", recipe_program, flag);
            return 2;
        }
        ++k; /* every flag but --help takes a value */
    }
    if (s.evaluations < s.population) s.evaluations = s.population;
    if (2 * s.migrants > s.population) {
        fprintf(stderr, "%s: --migrants takes at most half the population\n", recipe_program);
        return 2;
    }
    if (problem->prepare && !problem->prepare(problem, &s)) return 1;

    printf("%s: %s\n", problem->name, problem->title);
    printf("  population %d, %ld generations (%ld evaluations), strategy %d gap %g scaling %g,\n"
           "  crossover %g mutation %g, enum kind %d crossover %g mutation %g,\n"
           "  diversity %g amplitude %g, restart after %d at rate %g, option %d\n",
           s.population, s.evaluations / ((long)s.population * s.islands),
           s.evaluations / ((long)s.population * s.islands) * s.population * s.islands,
           s.strategy, s.gap, s.scaling, s.crossover, s.mutation, s.enum_kind, s.enum_crossover,
           s.enum_mutation, s.diversity, s.amplitude, s.restart_after, s.restart_rate, s.option);
    if (s.islands > 1)
        printf("  %d islands of %d (%ld generations each), every %d generations the %d fittest\n"
               "  to the next island in a ring\n",
               s.islands, s.population, s.evaluations / ((long)s.population * s.islands),
               s.migration_interval, s.migrants);
    outcome = malloc(sizeof *outcome * (size_t)s.seeds);
    if (!outcome) return 1;
    for (k = 0; k < s.seeds; ++k) {
        outcome[k] = s.islands > 1 ? run_islands(problem, &s, s.first_seed + k, &improved_at)
                                   : run_seed(problem, &s, s.first_seed + k, &improved_at);
        printf("  seed %d: ", s.first_seed + k);
        printf(problem->format, outcome[k]);
        printf(", last improved at evaluation %ld\n", improved_at);
        fflush(stdout);
    }
    qsort(outcome, (size_t)s.seeds, sizeof *outcome, compare_doubles);
    if (!problem->minimise) /* best first */
        for (k = 0; k < s.seeds / 2; ++k) {
            double t = outcome[k];
            outcome[k] = outcome[s.seeds - 1 - k];
            outcome[s.seeds - 1 - k] = t;
        }
    printf("best ");
    printf(problem->format, outcome[0]);
    printf(", median ");
    /* An even count takes the mean of the middle two. */
    printf(problem->format, (outcome[(s.seeds - 1) / 2] + outcome[s.seeds / 2]) / 2.0);
    printf(", worst ");
    printf(problem->format, outcome[s.seeds - 1]);
    printf(" over %d seed%s (optimum ", s.seeds, s.seeds == 1 ? "" : "s");
    if (problem->optimum == problem->optimum)
        printf(problem->format, problem->optimum);
    else
        printf("unknown"); /* NaN: a data file without a published optimum */
    printf(")\n");
    free(outcome);
    return 0;
}

#endif
