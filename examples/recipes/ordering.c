/*
 * ordering.c - recipe for an ordering problem: the 76-city tour eil76 of
 * TSPLIB (eil76.h), optimum 538.
 *
 * One enum chromosome of kind 1 holds each tour as a permutation of the
 * cities.  What makes it work (docs/guide.md, "Orderings"):
 *   - the mapped crossover (enum kind 1), which keeps permutations, at a
 *     high probability: an enum chromosome that is not crossed keeps the
 *     previous occupant's tour, untouched by selection;
 *   - swap mutation switched on (its default is 0);
 *   - the best fifth kept as elites (strategy 1, gap 0.8);
 *   - a restart from the best tour after some generations without
 *     progress, since a converged population cannot be scaled;
 *   - every tour stored back in one standard form: starting at city 0 and
 *     heading for the lower-numbered of its two neighbours.  A tour has
 *     2 x 76 spellings and the crossover works position by position; in
 *     one form, parents agree on what a position means.
 * --option 0 switches the standard form off, for comparison.
 *
 * Lengths are TSPLIB's: each edge the Euclidean distance rounded to the
 * nearest integer, so the objective is an integer and exact everywhere.
 * (CalcOrderArrayPath measures unrounded lengths, for hosts that need no
 * comparison with published optima.)
 */
#include <math.h>

#include "recipe.h"
#include "eil76.h"

#define N EIL76_CITIES
static int distance[N][N];

static void setup(void) {
    int a, b;
    for (a = 0; a < N; ++a)
        for (b = 0; b < N; ++b) {
            double dx = eil76[a][0] - eil76[b][0], dy = eil76[a][1] - eil76[b][1];
            distance[a][b] = (int)(sqrt(dx * dx + dy * dy) + 0.5);
        }
}

static void declare(int16_t p, const Settings *s) {
    int16_t number = 0, length = N, kind = 1; /* kind 1: distinct values */
    uint16_t values = N;
    (void)s;
    check(MakeEnumChromosome(&p, &number, &values, &length, &kind), "MakeEnumChromosome");
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    int16_t number = 0;
    uint16_t tour[N], turned[N];
    int k, at = 0, step, length = 0;
    check(GetEnumChromosome(&p, &i, &number, tour), "GetEnumChromosome");
    while (at < N && tour[at] != 0) ++at; /* a free enum crossover may lose city 0 */
    if (s->option && at < N) {
        step = tour[(at + 1) % N] < tour[(at + N - 1) % N] ? 1 : N - 1;
        for (k = 0; k < N; ++k) turned[k] = tour[(at + k * step) % N];
        check(PutEnumChromosome(&p, &i, &number, turned), "PutEnumChromosome");
        memcpy(tour, turned, sizeof tour);
    }
    for (k = 0; k < N; ++k) length += distance[tour[k]][tour[(k + 1) % N]];
    return length;
}

int main(int argc, char **argv) {
    static const Problem problem = {
        "ordering", "eil76 (TSPLIB), 76 cities, optimum 538",
        "1: store every tour back in standard form, 0: leave it as bred",
        EIL76_OPTIMUM, 1, "%.0f", declare, evaluate};
    Settings s;
    memset(&s, 0, sizeof s);
    s.evaluations = 4000000;
    s.seeds = 10;
    s.first_seed = 1;
    s.population = 200;
    s.strategy = 1;
    s.gap = 0.8f;
    s.scaling = 2.0f;
    s.crossover = 0.8f;      /* scalar genes: none here */
    s.mutation = 0.02f;
    s.enum_kind = 1;         /* mapped crossover */
    s.enum_crossover = 1.0f;
    s.enum_mutation = 0.005f; /* 76 trials: about 0.4 swaps per offspring */
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 1;
    setup();
    return recipe_main(&problem, s, argc, argv);
}
