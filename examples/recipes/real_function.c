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
 * --option 1 uses 32-bit codes instead of 16-bit ones.  --option 2 (16-bit)
 * and 3 (32-bit) minimise the 10-dimensional Rosenbrock function
 * sum(100 (x[i+1] - x[i]^2)^2 + (1 - x[i])^2) over [-2.048, 2.048]^10
 * instead, minimum 0 at x = 1: a narrow curved valley along which the
 * coordinates must move together, where a GA is slow (docs/guide.md,
 * "Where a GA is the wrong tool").
 *
 * 16-bit codes cannot hold 0 exactly: the code nearest to it decodes to
 * 7.8e-5, so the smallest reachable value is about 2.4e-5 with 16-bit
 * codes, and far smaller with 32-bit ones.
 */
#include <math.h>

#include "recipe.h"

#define RASTRIGIN_DIMENSIONS 20
#define ROSENBROCK_DIMENSIONS 10
#define MAX_DIMENSIONS 20

static int rosenbrock(const Settings *s) {
    return s->option >= 2;
}

static int dimensions(const Settings *s) {
    return rosenbrock(s) ? ROSENBROCK_DIMENSIONS : RASTRIGIN_DIMENSIONS;
}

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

static int prepare(Problem *problem, Settings *s) {
    if (rosenbrock(s)) problem->title = "10-dimensional Rosenbrock function, minimum 0";
    return 1;
}

static void declare(int16_t p, const Settings *s) {
    int16_t c, resolution = s->option % 2 ? 3 : 2, real = 0;
    float upper = rosenbrock(s) ? 2.048f : 5.12f, lower = -upper;
    for (c = 0; c < dimensions(s); ++c)
        check(MakeChromosome(&p, &c, &resolution, &upper, &lower, &real), "MakeChromosome");
}

static double evaluate(int16_t p, int16_t i, const Settings *s) {
    double x[MAX_DIMENSIONS], sum = 0.0;
    int16_t c, n = (int16_t)dimensions(s);
    for (c = 0; c < n; ++c) {
        float v;
        check(GetChromosome(&p, &i, &c, &v), "GetChromosome");
        x[c] = v;
    }
    if (rosenbrock(s)) {
        for (c = 0; c + 1 < n; ++c) {
            double a = x[c + 1] - x[c] * x[c], b = 1.0 - x[c];
            sum += 100.0 * a * a + b * b;
        }
        return sum;
    }
    sum = 10.0 * n;
    for (c = 0; c < n; ++c) sum += x[c] * x[c] - 10.0 * cos_turns(x[c]);
    return sum;
}

int main(int argc, char **argv) {
    static Problem problem = {
        "real_function", "20-dimensional Rastrigin function, minimum 0",
        "0, 1: Rastrigin with 16-bit, 32-bit codes; 2, 3: Rosenbrock 10-D, the same", 0.0, 1,
        "%.3g", NULL, prepare, declare, evaluate};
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
