/*
 * real_function.cpp - the real-valued recipe (examples/recipes/real_function.c)
 * on tesmo32.hpp: the 20-dimensional Rastrigin function, or with --option 2
 * and 3 the 10-dimensional Rosenbrock function; the same settings, the
 * same outcome lines for the same seeds.
 */
#include "recipe.hpp"

namespace {

/* cos(2 pi t) from additions, multiplications and divisions only (the C
 * library's cosine differs in its last bit between systems). */
double cos_turns(double t) {
    const double two_pi = 6.283185307179586476925286766559;
    double x = two_pi * (t - std::floor(t + 0.5)), x2 = x * x, sum = 1.0, term = 1.0;
    for (int k = 2; k <= 32; k += 2) {
        term = -term * x2 / static_cast<double>(k * (k - 1));
        sum += term;
    }
    return sum;
}

} // namespace

int main(int argc, char **argv) {
    recipe::Problem problem{"real_function", "20-dimensional Rastrigin function, minimum 0",
                            "0, 1: Rastrigin with 16-bit, 32-bit codes; 2, 3: Rosenbrock 10-D, the same", 0.0, true,
                            "%.3g"};
    problem.prepare = [](recipe::Problem &p, recipe::Settings &s) {
        if (s.option >= 2) p.title = "10-dimensional Rosenbrock function, minimum 0";
        return true;
    };
    problem.declare = [](tesmo::Population &pop, const recipe::Settings &s) -> recipe::Objective {
        const bool rosenbrock = s.option >= 2;
        const float upper = rosenbrock ? 2.048f : 5.12f;
        std::vector<tesmo::ScalarGene> x;
        for (int c = 0; c < (rosenbrock ? 10 : 20); ++c)
            x.push_back(pop.add_scalar(-upper, upper, s.option % 2 ? tesmo::Resolution::Bits32 : tesmo::Resolution::Bits16));
        return [x, rosenbrock](const tesmo::Genes &genes, std::vector<double> &out) {
            const size_t n = x.size();
            for (int i = 0; i < genes.size(); ++i) {
                double sum = rosenbrock ? 0.0 : 10.0 * static_cast<double>(n);
                for (size_t c = 0; c < n; ++c) {
                    double v = genes.value(x[c], i);
                    if (!rosenbrock) {
                        sum += v * v - 10.0 * cos_turns(v);
                    } else if (c + 1 < n) {
                        double a = genes.value(x[c + 1], i) - v * v, b = 1.0 - v;
                        sum += 100.0 * a * a + b * b;
                    }
                }
                out[static_cast<size_t>(i)] = sum;
            }
        };
    };
    recipe::Settings s;
    s.evaluations = 100000;
    s.population = 20;
    s.gap = 0.9f;
    s.mutation = 0.003f;
    s.diversity = 0.2f;
    s.amplitude = 0.1f;
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    return recipe::main(problem, s, argc, argv);
}
