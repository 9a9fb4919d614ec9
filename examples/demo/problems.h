/*
 * problems.h - the three problems tesmo-demo solves, and whether a
 * checkpoint's state and population fit one of them.
 *
 * Each problem declares its genes and settings on a fresh population and
 * evaluates an individual into its objective value (tour length, function
 * value, knapsack value); tesmo_demo.c runs the generations.  A resumed
 * run trusts nothing it read from the file: resume_fits() holds every
 * number and the population's genome to what the demo itself could have
 * written, so that no file makes the demo read or write outside its arrays.
 */
#ifndef TESMO_DEMO_PROBLEMS_H
#define TESMO_DEMO_PROBLEMS_H

#include <stdint.h>

#include "checkpoint.h"

typedef struct {
    const char *name;
    const char *title;
    int population;      /* default population size */
    int generations;     /* default generation limit */
    int every;           /* a progress line every this many generations */
    int minimise;        /* fitness = -objective, else fitness = objective */
    int16_t restart_after; /* the extinction threshold that declare() sets */
    double optimum;
    double tolerance;    /* reached when this close to the optimum */
    const char *format;  /* printf format of objective values */
    void (*declare)(int16_t population);
    double (*evaluate)(int16_t population, int16_t individual);
} Problem;

#define PROBLEM_COUNT 3
extern Problem problems[PROBLEM_COUNT];

/* The options' bounds, which a checkpoint's copy of them must keep too. */
#define GENERATIONS_MAX 100000
#define POPULATION_MIN 4
#define POPULATION_MAX 2000

/* The tour's cities, for the picture. */
#define CITIES 48
#define TOUR 0 /* problems[TOUR] is the tour */
extern float city_x[CITIES], city_y[CITIES];

extern const char *program;

/* Every call the demo makes is valid, so any status but StatusOk ends it:
 * the status and the operation on stderr, exit code 1. */
void must(int16_t status, const char *operation);

/* Places the tour's cities and works out the optima that are computed
 * (the tour's perimeter, the knapsack's dynamic program).  Call once. */
void problems_setup(void);

/* The generation limit and population size of problem k under the
 * options' values (0: the problem's default). */
int problem_limit(int k, int32_t generations);
int problem_size(int k, int32_t population);

/* 1 when *s and the loaded population p are a state that tesmo-demo
 * itself could have checkpointed: every option within its bounds, the
 * problem index, the counts, the loop's generation within the limit, and
 * p of the problem's size and genome (the tour's every individual a
 * permutation of the cities).  Otherwise 0, with the reason in *why.
 * Leaves the generator as it was and p loaded either way. */
int resume_fits(const DemoState *s, int16_t p, const char **why);

#endif
