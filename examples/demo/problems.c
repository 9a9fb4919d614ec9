/*
 * problems.c - tesmo-demo's three problems: the tour on a circle, the
 * Rastrigin function and the knapsack; and resume_fits(), which holds a
 * checkpoint to what the demo could have written (see problems.h).
 *
 * The host keeps its side exact: its arithmetic is plain IEEE (the cosine
 * below is a polynomial rather than the C library's, whose last bit
 * differs between systems).
 */
#include "problems.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tesmo32.h"

const char *program = "tesmo-demo";

void must(int16_t status, const char *operation) {
    if (status != StatusOk) {
        fprintf(stderr, "%s: %s returned status %d\n", program, operation, status);
        exit(1);
    }
}
/* cos(2 pi t) from additions, multiplications and divisions only: t is
 * reduced to [-1/2, 1/2] (floor is exact) and the Taylor series summed to
 * the term x^32 / 32!, past which nothing changes in double precision. */
static double cos_turns(double t) {
    const double two_pi = 6.283185307179586476925286766559;
    double x = two_pi * (t - floor(t + 0.5));
    double x2 = x * x, sum = 1.0, term = 1.0;
    int k;
    for (k = 2; k <= 32; k += 2) {
        term = -term * x2 / (double)(k * (k - 1));
        sum += term;
    }
    return sum;
}

/* --- Tour: 48 cities evenly spaced on a circle -------------------------- */

#define TOUR_RESTART_AFTER 10 /* extinction threshold, generations */
float city_x[CITIES], city_y[CITIES];

static float tour_length(uint16_t *order) {
    int16_t count = CITIES;
    float length;
    must(CalcOrderArrayPath(&count, order, city_x, city_y, &length), "CalcOrderArrayPath");
    return length;
}

/* Places the cities, numbered in a scrambled order so that the identity
 * is no help, and returns the optimum: the polygon's perimeter. */
static double tour_setup(void) {
    uint16_t order[CITIES];
    int k;
    for (k = 0; k < CITIES; ++k) {
        order[k] = (uint16_t)(k * 29 % CITIES); /* the city at angle k */
        city_x[order[k]] = (float)(100.0 * cos_turns((double)k / CITIES));
        city_y[order[k]] = (float)(100.0 * cos_turns((double)k / CITIES - 0.25));
    }
    return tour_length(order);
}

static void tour_declare(int16_t p) {
    int16_t number = 0, length = CITIES, kind = 1, mapped = 1, elitist = 1;
    int16_t restart_after = TOUR_RESTART_AFTER;
    uint16_t values = CITIES;
    float crossover = 0.9f, swap = 0.01f, gap = 0.8f, scaling = 2.0f, rate = 0.01f;
    /* One permutation of the cities per individual (kind 1: distinct). */
    must(MakeEnumChromosome(&p, &number, &values, &length, &kind), "MakeEnumChromosome");
    /* Mapped crossover keeps permutations; mutation swaps two cities. */
    must(SetEnumOperators(&p, &mapped, &crossover, &swap), "SetEnumOperators");
    /* The best 20% survive each generation (a generation gap of 0.8)... */
    must(SetStrategy(&p, &elitist, &gap, &scaling), "SetStrategy");
    /* ...and 10 generations without progress restart the population from
     * swapped copies of the best tour. */
    must(SetExtinction(&p, &restart_after, &rate), "SetExtinction");
}

static double tour_evaluate(int16_t p, int16_t i) {
    int16_t number = 0;
    uint16_t order[CITIES], turned[CITIES];
    int k, at = 0, step;
    must(GetEnumChromosome(&p, &i, &number, order), "GetEnumChromosome");
    /* The same tour has 96 spellings (any start, either direction).  The
     * mapped crossover works position by position, so every tour is put
     * back starting at city 0 and heading for its lower-numbered
     * neighbour: then parents agree on what a position means. */
    while (order[at] != 0) ++at;
    step = order[(at + 1) % CITIES] < order[(at + CITIES - 1) % CITIES] ? 1 : CITIES - 1;
    for (k = 0; k < CITIES; ++k) turned[k] = order[(at + k * step) % CITIES];
    must(PutEnumChromosome(&p, &i, &number, turned), "PutEnumChromosome");
    return tour_length(turned);
}

/* --- Rastrigin: 10 n + sum(x^2 - 10 cos(2 pi x)), minimum 0 at x = 0 ---- */

#define DIMENSIONS 10
#define RASTRIGIN_RESTART_AFTER 25

static void rastrigin_declare(int16_t p) {
    int16_t c, resolution = 2, real = 0, elitist = 1;
    int16_t restart_after = RASTRIGIN_RESTART_AFTER;
    /* 16-bit codes over [-5.12, 5.12 - 5.12/32768]: code 32768 is x = 0. */
    float upper = 5.12f - 5.12f / 32768.0f, lower = -5.12f;
    float gap = 0.8f, scaling = 2.0f, probability = 0.5f, amplitude = 0.2f, rate = 0.05f;
    for (c = 0; c < DIMENSIONS; ++c)
        must(MakeChromosome(&p, &c, &resolution, &upper, &lower, &real), "MakeChromosome");
    must(SetStrategy(&p, &elitist, &gap, &scaling), "SetStrategy");
    /* Every generation gets a clone of the best whose coordinates creep by
     * up to 20% of the range (or of their own size, near 0)... */
    must(SetDiversity(&p, &probability, &amplitude), "SetDiversity");
    /* ...and 25 generations without progress restart the population from
     * mutated copies of the best. */
    must(SetExtinction(&p, &restart_after, &rate), "SetExtinction");
}

static double rastrigin_evaluate(int16_t p, int16_t i) {
    double sum = 10.0 * DIMENSIONS;
    int16_t c;
    for (c = 0; c < DIMENSIONS; ++c) {
        float x;
        must(GetChromosome(&p, &i, &c, &x), "GetChromosome");
        sum += (double)x * x - 10.0 * cos_turns(x);
    }
    return sum;
}

/* --- Knapsack: 30 items, capacity half their total weight --------------- */

#define ITEMS 30
#define KNAPSACK_RESTART_AFTER 30
static int item_weight[ITEMS], item_value[ITEMS], capacity;

/* Makes a fixed instance (the seed does not change it) and returns its
 * optimum, by dynamic programming over the capacity. */
static double knapsack_setup(void) {
    static int best[ITEMS * 50 + 1]; /* best[w]: most value within weight w */
    unsigned state = 12345;
    int k, w, total = 0;
    for (k = 0; k < ITEMS; ++k) {
        state = state * 1103515245u + 12345u;
        item_weight[k] = 5 + (int)(state >> 16) % 46;
        state = state * 1103515245u + 12345u;
        item_value[k] = item_weight[k] - 10 + (int)(state >> 16) % 41;
        total += item_weight[k];
    }
    capacity = total / 2;
    memset(best, 0, sizeof best);
    for (k = 0; k < ITEMS; ++k)
        for (w = capacity; w >= item_weight[k]; --w)
            if (best[w - item_weight[k]] + item_value[k] > best[w])
                best[w] = best[w - item_weight[k]] + item_value[k];
    return best[capacity];
}

static void knapsack_declare(int16_t p) {
    int16_t c, resolution = 2, integer = 1, one = 1, elitist = 1;
    int16_t restart_after = KNAPSACK_RESTART_AFTER;
    float upper = 1.0f, lower = 0.0f, crossover = 0.8f, mutation = 0.01f, gap = 0.8f, scaling = 2.0f;
    float rate = 0.1f;
    /* One integer chromosome over {0, 1} per item: taken or not. */
    for (c = 0; c < ITEMS; ++c)
        must(MakeChromosome(&p, &c, &resolution, &upper, &lower, &integer), "MakeChromosome");
    must(SetOperators(&p, &one, &crossover, &mutation), "SetOperators");
    must(SetStrategy(&p, &elitist, &gap, &scaling), "SetStrategy");
    /* A population stuck on a near miss starts again from the best. */
    must(SetExtinction(&p, &restart_after, &rate), "SetExtinction");
}

static double knapsack_evaluate(int16_t p, int16_t i) {
    int value = 0, weight = 0;
    int16_t c;
    for (c = 0; c < ITEMS; ++c) {
        float taken;
        must(GetChromosome(&p, &i, &c, &taken), "GetChromosome");
        if (taken != 0.0f) {
            value += item_value[c];
            weight += item_weight[c];
        }
    }
    /* Too heavy: the value less twice the excess weight. */
    return weight <= capacity ? value : value - 2 * (weight - capacity);
}

Problem problems[PROBLEM_COUNT] = {
    {"tour", "48 cities on a circle of radius 100", 300, 6000, 100, 1, TOUR_RESTART_AFTER, 0.0, 1e-3, "%.4f",
     tour_declare, tour_evaluate},
    {"rastrigin", "10-dimensional Rastrigin function", 100, 3000, 20, 1, RASTRIGIN_RESTART_AFTER, 0.0, 1e-6, "%.6f",
     rastrigin_declare, rastrigin_evaluate},
    {"knapsack", "30 items, capacity half their weight", 100, 3000, 5, 0, KNAPSACK_RESTART_AFTER, 0.0, 0.0, "%.0f",
     knapsack_declare, knapsack_evaluate},
};

void problems_setup(void) {
    problems[0].optimum = tour_setup();
    problems[2].optimum = knapsack_setup();
}

int problem_limit(int k, int32_t generations) {
    return generations ? generations : problems[k].generations;
}

int problem_size(int k, int32_t population) {
    return population ? population : problems[k].population;
}

/* --- Holding a checkpoint to what the demo writes ------------------------ */

/* p has problem k's genome: the counts of each family, and each enum
 * chromosome's value count and length, as declare() makes them on a
 * fresh population.  That reference population makes draws, so the
 * generator is put back afterwards. */
static int same_genome(int k, int16_t p, uint16_t size) {
    int16_t q, n = (int16_t)size, e;
    int32_t state;
    uint16_t g, a[4], b[4];
    int same;
    must(GetGenState(&state), "GetGenState");
    must(GetNextPopulation(&q), "GetNextPopulation");
    must(MakePopulation(&q, &n), "MakePopulation");
    problems[k].declare(q);
    must(GetPopulParam(&q, &g, &a[0], &a[1], &a[2], &a[3]), "GetPopulParam");
    must(GetPopulParam(&p, &g, &b[0], &b[1], &b[2], &b[3]), "GetPopulParam");
    same = memcmp(a, b, sizeof a) == 0;
    for (e = 0; same && e < (int16_t)a[3]; ++e) {
        uint16_t va, la, vb, lb;
        must(GetEnumChromosomeParm(&q, &e, &va, &la), "GetEnumChromosomeParm");
        must(GetEnumChromosomeParm(&p, &e, &vb, &lb), "GetEnumChromosomeParm");
        same = va == vb && la == lb;
    }
    must(KillPopulation(&q), "KillPopulation");
    must(SetGenState(&state), "SetGenState");
    return same;
}

/* Every tour is a permutation of the cities: tour_evaluate looks for city
 * 0 and the picture indexes the coordinates by city. */
static int every_tour_a_permutation(int16_t p, uint16_t size) {
    int16_t i, number = 0;
    for (i = 0; i < (int16_t)size; ++i) {
        uint16_t order[CITIES];
        unsigned char seen[CITIES] = {0};
        int c;
        must(GetEnumChromosome(&p, &i, &number, order), "GetEnumChromosome");
        for (c = 0; c < CITIES; ++c) {
            if (order[c] >= CITIES || seen[order[c]]) return 0;
            seen[order[c]] = 1;
        }
    }
    return 1;
}

int resume_fits(const DemoState *s, int16_t p, const char **why) {
    uint16_t g, size, chromosomes, pools, enums;
    int k = s->current;
    *why = "is not a tesmo-demo checkpoint";
    /* The options, as the command line bounds them (0: the default). */
    if (s->seed < -32768 || s->seed > 32767 || s->problem < -1 || s->problem >= PROBLEM_COUNT ||
        s->generations < 0 || s->generations > GENERATIONS_MAX ||
        (s->population != 0 && (s->population < POPULATION_MIN || s->population > POPULATION_MAX)))
        return 0;
    /* Where the run stood: a problem of the list (the one chosen, if one
     * was), the problems before it counted (all of them when all run),
     * and a generation of that problem's loop. */
    if (k < 0 || k >= PROBLEM_COUNT || (s->problem >= 0 && k != s->problem))
        return 0;
    if (s->count != (s->problem < 0 ? k : 0) || s->solved < 0 || s->solved > s->count)
        return 0;
    if (s->generation < 0 || s->generation > problem_limit(k, s->generations) ||
        s->restarts < 0 || s->stagnant < 0 || s->stagnant >= problems[k].restart_after)
        return 0;
    /* The population: the problem's size and genome. */
    if (GetPopulParam(&p, &g, &size, &chromosomes, &pools, &enums) != StatusOk ||
        size != problem_size(k, s->population) || !same_genome(k, p, size) ||
        (problems[k].evaluate == tour_evaluate && !every_tour_a_permutation(p, size)))
        return 0;
    return 1;
}
