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
 * --option 0 switches the standard form off, for comparison; --option 2
 * adds a local search on the host's side: every tour is improved by 2-opt
 * moves (reversing the stretch between two edges when that shortens it)
 * and stored back, which needs far fewer evaluations.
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

/* The standard form: rotated to start at city 0 (at position at) and
 * turned to head for the lower-numbered of its two neighbours. */
static void standard_form(uint16_t *tour, int at) {
    uint16_t turned[N];
    int k, step = tour[(at + 1) % N] < tour[(at + N - 1) % N] ? 1 : N - 1;
    for (k = 0; k < N; ++k) turned[k] = tour[(at + k * step) % N];
    for (k = 0; k < N; ++k) tour[k] = turned[k];
}

/* Host-side local search (--option 2): 2-opt moves, each reversing the
 * segment between two edges when that shortens the tour, until none
 * does.  City 0 stays at position 0. */
static void two_opt(uint16_t *tour) {
    int i, j, improved = 1;
    while (improved) {
        improved = 0;
        for (i = 0; i < N - 2; ++i)
            for (j = i + 2; j < N - (i == 0); ++j) {
                int a = tour[i], b = tour[i + 1], c = tour[j], d = tour[(j + 1) % N];
                if (distance[a][c] + distance[b][d] < distance[a][b] + distance[c][d]) {
                    int lo = i + 1, hi = j;
                    for (; lo < hi; ++lo, --hi) {
                        uint16_t t = tour[lo];
                        tour[lo] = tour[hi];
                        tour[hi] = t;
                    }
                    improved = 1;
                }
            }
    }
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    int16_t number = 0;
    uint16_t tour[N];
    int k, at = 0, length = 0;
    check(GetEnumChromosome(&p, &i, &number, tour), "GetEnumChromosome");
    while (at < N && tour[at] != 0) ++at; /* a free enum crossover may lose city 0 */
    if (s->option && at < N) {
        standard_form(tour, at);
        if (s->option == 2) {
            two_opt(tour);
            standard_form(tour, 0);
        }
        check(PutEnumChromosome(&p, &i, &number, tour), "PutEnumChromosome");
    }
    for (k = 0; k < N; ++k) length += distance[tour[k]][tour[(k + 1) % N]];
    return length;
}

int main(int argc, char **argv) {
    static const Problem problem = {
        "ordering", "eil76 (TSPLIB), 76 cities, optimum 538",
        "1: store every tour back in standard form, 0: leave it as bred, 2: also 2-opt it",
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
