/*
 * real_function.c - recipe for a real-valued function: the 20-dimensional
 * Rastrigin function 10 n + sum(x^2 - 10 cos(2 pi x)) over [-5.12, 5.12]^n,
 * whose minimum is 0 at x = 0, with about 10^20 local minima around it.
 *
 * One 16-bit real chromosome per coordinate.  What makes it work
 * (docs/guide.md, "Real-valued functions"):
 *   - bit mutation at about one flipped bit per offspring (20 genes of 16
 *     bits at 0.003 flip about 1 bit);
 *   - the best tenth kept as elites (strategy 1, gap 0.9);
 *   - a diversity clone each generation: a copy of the best of which
 *     about a fifth of the coordinates creep by up to a tenth of the range,
 *     which finishes the descent into a minimum that bit flips find slowly;
 *   - a restart from the best after some generations without progress.
 * --option 1 uses 32-bit codes instead of 16-bit ones.
 *
 * 16-bit codes cannot hold 0 exactly: the code nearest to it decodes to
 * 7.8e-5, so the smallest reachable value is about 2.4e-5 with 16-bit
 * codes, and far smaller with 32-bit ones.
 */
#include <math.h>

#include "recipe.h"

#define DIMENSIONS 20

/* cos(2 pi t) from additions, multiplications and divisions only (the C
 * library's cosine differs in its last bit between systems): t is reduced
 * to [-1/2, 1/2] and the Taylor series summed to x^32 / 32!. */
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

static void declare(int16_t p, const Settings *s) {
    int16_t c, resolution = s->option ? 3 : 2, real = 0;
    float upper = 5.12f, lower = -5.12f;
    for (c = 0; c < DIMENSIONS; ++c)
        check(MakeChromosome(&p, &c, &resolution, &upper, &lower, &real), "MakeChromosome");
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    double sum = 10.0 * DIMENSIONS;
    int16_t c;
    (void)s;
    for (c = 0; c < DIMENSIONS; ++c) {
        float x;
        check(GetChromosome(&p, &i, &c, &x), "GetChromosome");
        sum += (double)x * x - 10.0 * cos_turns(x);
    }
    return sum;
}

int main(int argc, char **argv) {
    static const Problem problem = {
        "real_function", "20-dimensional Rastrigin function, minimum 0",
        "0: 16-bit codes, 1: 32-bit codes", 0.0, 1, "%.3g", declare, evaluate};
    Settings s;
    memset(&s, 0, sizeof s);
    s.evaluations = 100000;
    s.seeds = 10;
    s.first_seed = 1;
    s.population = 20;
    s.strategy = 1;
    s.gap = 0.9f;
    s.scaling = 2.0f;
    s.crossover = 0.8f;
    s.mutation = 0.003f;
    s.enum_kind = 1;          /* enum genes: none here */
    s.enum_crossover = 0.7f;
    s.diversity = 0.2f;
    s.amplitude = 0.1f;
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 0;
    return recipe_main(&problem, s, argc, argv);
}
