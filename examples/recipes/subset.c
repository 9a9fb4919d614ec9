/*
 * subset.c - recipe for a combinatorial subset: a 0/1 knapsack of 250
 * items, strongly correlated (every value is its weight plus 100, the hard
 * kind for greedy rules), capacity half the total weight.  The items come
 * from a fixed linear congruential sequence, so the instance is the same
 * everywhere; its optimum comes from a dynamic program over the capacity.
 *
 * One integer scalar chromosome over {0, 1} per item holds the choice: 1
 * when the item is taken.  What makes it work (docs/guide.md, "Subsets"):
 *   - crossover gene by gene: each chromosome that is crossed (probability
 *     0.8) takes one parent's bit or the other's; one that is not keeps
 *     the previous occupant's bit;
 *   - bit mutation at about one flip per offspring (0.004 x 250 genes);
 *   - repair, stored back: an overweight choice drops its items of lowest
 *     value per weight until it fits, then adds the best remaining items
 *     that still fit, and the host puts the repaired choice back, so the
 *     population holds feasible choices only;
 *   - the best fifth kept as elites and a restart after 50 generations
 *     without progress.
 * --option: 1 the recipe; 0 no repair, an overweight choice scoring its
 * value less 4 per unit of excess weight; 3 and 2 the same with one enum
 * chromosome of kind 0 over {0, 1} instead (one-point crossover, swap
 * mutation at --enum-mutation).
 */
#include "recipe.h"

#define ITEMS 250
#define RANGE 1000 /* weights 10..RANGE, values weight + RANGE / 10 */
static int weight[ITEMS], value[ITEMS], capacity, optimum;
static int by_ratio[ITEMS]; /* items, highest value per weight first */

static void setup(void) {
    static int best[ITEMS * RANGE / 2 + 1]; /* best[w]: most value within weight w */
    unsigned state = 20260101u;
    int k, j, w, total = 0;
    for (k = 0; k < ITEMS; ++k) {
        state = state * 1103515245u + 12345u;
        weight[k] = 10 + (int)(state >> 16) % (RANGE - 9);
        value[k] = weight[k] + RANGE / 10;
        total += weight[k];
        by_ratio[k] = k;
    }
    capacity = total / 2;
    /* value / weight = 1 + (RANGE / 10) / weight: the lighter item first. */
    for (k = 1; k < ITEMS; ++k)
        for (j = k; j > 0 && weight[by_ratio[j]] < weight[by_ratio[j - 1]]; --j) {
            int t = by_ratio[j];
            by_ratio[j] = by_ratio[j - 1];
            by_ratio[j - 1] = t;
        }
    memset(best, 0, sizeof best);
    for (k = 0; k < ITEMS; ++k)
        for (w = capacity; w >= weight[k]; --w)
            if (best[w - weight[k]] + value[k] > best[w]) best[w] = best[w - weight[k]] + value[k];
    optimum = best[capacity];
}

static int scalar_encoding(const Settings *s) {
    return s->option < 2;
}

static void declare(int16_t p, const Settings *s) {
    if (scalar_encoding(s)) {
        int16_t c, resolution = 2, integer = 1;
        float upper = 1.0f, lower = 0.0f;
        for (c = 0; c < ITEMS; ++c)
            check(MakeChromosome(&p, &c, &resolution, &upper, &lower, &integer), "MakeChromosome");
    } else {
        int16_t number = 0, length = ITEMS, kind = 0; /* kind 0: free values */
        uint16_t values = 2;
        check(MakeEnumChromosome(&p, &number, &values, &length, &kind), "MakeEnumChromosome");
    }
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    uint16_t taken[ITEMS];
    int16_t number = 0, c;
    int k, total_weight = 0, total_value = 0, repair = s->option == 1 || s->option == 3;
    if (scalar_encoding(s)) {
        for (c = 0; c < ITEMS; ++c) {
            float x;
            check(GetChromosome(&p, &i, &c, &x), "GetChromosome");
            taken[c] = x != 0.0f;
        }
    } else {
        check(GetEnumChromosome(&p, &i, &number, taken), "GetEnumChromosome");
    }
    for (k = 0; k < ITEMS; ++k)
        if (taken[k]) {
            total_weight += weight[k];
            total_value += value[k];
        }
    if (!repair)
        return total_weight <= capacity ? total_value : total_value - 4 * (total_weight - capacity);

    /* Drop the worst items until the choice fits, then fill with the best
     * that still fit; store the repaired choice back. */
    for (k = ITEMS - 1; k >= 0 && total_weight > capacity; --k)
        if (taken[by_ratio[k]]) {
            taken[by_ratio[k]] = 0;
            total_weight -= weight[by_ratio[k]];
            total_value -= value[by_ratio[k]];
        }
    for (k = 0; k < ITEMS; ++k)
        if (!taken[by_ratio[k]] && total_weight + weight[by_ratio[k]] <= capacity) {
            taken[by_ratio[k]] = 1;
            total_weight += weight[by_ratio[k]];
            total_value += value[by_ratio[k]];
        }
    if (scalar_encoding(s)) {
        for (c = 0; c < ITEMS; ++c) {
            float x = (float)taken[c];
            check(PutChromosome(&p, &i, &c, &x), "PutChromosome");
        }
    } else {
        check(PutEnumChromosome(&p, &i, &number, taken), "PutEnumChromosome");
    }
    return total_value;
}

int main(int argc, char **argv) {
    static Problem problem = {
        "subset", "0/1 knapsack, 250 strongly correlated items",
        "1: scalar genes, repaired and stored back; 0: penalty instead; 3, 2: the same, enum genes",
        0.0, 0, "%.0f", NULL, NULL, declare, evaluate};
    Settings s;
    setup();
    problem.optimum = optimum;
    memset(&s, 0, sizeof s);
    s.evaluations = 50000;
    s.seeds = 10;
    s.first_seed = 1;
    s.population = 100;
    s.strategy = 1;
    s.gap = 0.8f;
    s.scaling = 2.0f;
    s.crossover = 0.8f;
    s.mutation = 0.004f;
    s.enum_kind = 0;          /* enum genes: one-point crossover */
    s.enum_crossover = 1.0f;
    s.enum_mutation = 0.004f; /* enum genes: 250 trials, about one swap per offspring */
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 1;
    return recipe_main(&problem, s, argc, argv);
}
