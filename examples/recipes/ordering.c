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
 * The enum mutation is a rule of the number of cities n: each offspring
 * makes n swap trials, so a probability of SWAPS / n makes SWAPS swaps per
 * offspring on any instance.  --input reads another instance from a TSPLIB
 * file (examples/data/kroA100.tsp, ch130.tsp); the rule then follows its n
 * unless --enum-mutation is given.
 *
 * Lengths are TSPLIB's (tour.h): each edge the Euclidean distance rounded
 * to the nearest integer, so the objective is an integer and exact
 * everywhere.  (CalcOrderArrayPath sums unrounded edges, for hosts that
 * need no comparison with published optima.)
 */
#include "recipe.h"
#include "tour.h"
#include "eil76.h"

/* Swaps per offspring, the enum mutation's rule (docs/guide.md). */
#define SWAPS 0.38

static Tour instance;

/* Published optima of the TSPLIB instances that the guide's studies use. */
static const struct {
    const char *name;
    double optimum;
} optima[] = {{"berlin52", 7542}, {"eil76", 538}, {"kroA100", 21282}, {"ch130", 6110}};

static float enum_mutation_rule(int cities) {
    return (float)(SWAPS / cities);
}

static int prepare(Problem *problem, Settings *s) {
    static char title[160];
    size_t k;
    if (!s->input) return 1; /* eil76, set up in main */
    if (!tour_read_tsplib(&instance, s->input)) return 0;
    problem->optimum = NAN;
    for (k = 0; k < sizeof optima / sizeof optima[0]; ++k)
        if (strcmp(instance.name, optima[k].name) == 0) problem->optimum = optima[k].optimum;
    snprintf(title, sizeof title, "%s (TSPLIB file %s), %d cities", instance.name, s->input,
             instance.cities);
    problem->title = title;
    if (!s->enum_mutation_given) s->enum_mutation = enum_mutation_rule(instance.cities);
    return 1;
}

static void declare(int16_t p, const Settings *s) {
    int16_t number = 0, length = (int16_t)instance.cities, kind = 1; /* kind 1: distinct values */
    uint16_t values = (uint16_t)instance.cities;
    (void)s;
    check(MakeEnumChromosome(&p, &number, &values, &length, &kind), "MakeEnumChromosome");
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    static uint16_t *tour;
    int16_t number = 0;
    if (!tour && !(tour = malloc(sizeof *tour * (size_t)instance.cities))) exit(1);
    check(GetEnumChromosome(&p, &i, &number, tour), "GetEnumChromosome");
    if (s->option && tour_standard_form(tour, instance.cities, 0)) {
        if (s->option == 2) {
            tour_two_opt(&instance, tour);
            tour_standard_form(tour, instance.cities, 0);
        }
        check(PutEnumChromosome(&p, &i, &number, tour), "PutEnumChromosome");
    }
    return (double)tour_length(&instance, tour);
}

int main(int argc, char **argv) {
    static Problem problem = {
        "ordering", "eil76 (TSPLIB), 76 cities, optimum 538",
        "1: store every tour back in standard form, 0: leave it as bred, 2: also 2-opt it",
        EIL76_OPTIMUM, 1, "%.0f", "a TSPLIB EUC_2D instance in place of eil76\n", prepare,
        declare, evaluate};
    double x[EIL76_CITIES], y[EIL76_CITIES];
    Settings s;
    int k;
    for (k = 0; k < EIL76_CITIES; ++k) {
        x[k] = eil76[k][0];
        y[k] = eil76[k][1];
    }
    if (!tour_set_cities(&instance, EIL76_CITIES, x, y)) return 1;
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
    s.enum_mutation = enum_mutation_rule(EIL76_CITIES);
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 1;
    return recipe_main(&problem, s, argc, argv);
}
