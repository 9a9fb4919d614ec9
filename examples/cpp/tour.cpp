/*
 * tour.cpp - the demo's tour (examples/demo, "tour") on tesmo32.hpp: 48
 * cities evenly spaced on a circle, one distinct enum chromosome, the
 * mapped crossover, every tour stored back starting at city 0 and heading
 * for its lower-numbered neighbour.  For the same --seed it prints what
 * `tesmo-demo --problem tour` prints (examples.cpp_recipes compares them).
 *
 *   tour_cpp [--problem tour] [--seed N]
 */
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#  define __USE_MINGW_ANSI_STDIO 1 /* printf rounds as the C standard says */
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tesmo32.hpp"

namespace {

constexpr int kCities = 48, kPopulation = 300, kLimit = 6000, kEvery = 100, kRestartAfter = 10;

/* cos(2 pi t) from additions, multiplications and divisions only. */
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
    int seed = 1;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--seed") == 0) {
            seed = std::atoi(argv[k + 1]);
        } else if (std::strcmp(argv[k], "--problem") != 0 || std::strcmp(argv[k + 1], "tour") != 0) {
            std::fprintf(stderr, "usage: tour_cpp [--problem tour] [--seed N]\n");
            return 2;
        }
    }
    /* The cities, numbered in a scrambled order so that the identity is no
     * help; the optimum is the polygon's perimeter. */
    std::vector<float> x(kCities), y(kCities);
    std::vector<std::uint16_t> polygon(kCities);
    for (int k = 0; k < kCities; ++k) {
        polygon[static_cast<size_t>(k)] = static_cast<std::uint16_t>(k * 29 % kCities);
        x[polygon[static_cast<size_t>(k)]] = static_cast<float>(100.0 * cos_turns(static_cast<double>(k) / kCities));
        y[polygon[static_cast<size_t>(k)]] = static_cast<float>(100.0 * cos_turns(static_cast<double>(k) / kCities - 0.25));
    }
    tesmo::Points cities(x, y);
    const double optimum = cities.length(polygon);

    tesmo::seed(static_cast<std::int16_t>(seed));
    std::printf("TESMO32 demo, seed %d\n\n", seed);
    tesmo::Population pop(kPopulation);
    tesmo::EnumGene tour = pop.add_enum(kCities, kCities, tesmo::EnumKind::Distinct);
    pop.set_enum_operators({.kind = tesmo::EnumCrossover::Mapped, .crossover = 0.9f, .mutation = 0.01f});
    pop.set_strategy({.strategy = tesmo::Strategy::Elite, .generation_gap = 0.8f});
    pop.set_extinction({.threshold = kRestartAfter, .rate = 0.01f});
    std::printf("tour: 48 cities on a circle of radius 100, population %d, up to %d generations, optimum %.4f\n",
                kPopulation, kLimit, optimum);

    /* Every tour in standard form, stored back; the length is the cost. */
    auto fitness = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        std::vector<std::uint16_t> turned(genes.values(tour).size());
        for (int i = 0; i < genes.size(); ++i) {
            tesmo::View<const std::uint16_t> order = genes.row(tour, i);
            size_t at = 0, step;
            while (order[at] != 0) ++at;
            step = order[(at + 1) % kCities] < order[(at + kCities - 1) % kCities] ? 1 : kCities - 1;
            for (size_t k = 0; k < kCities; ++k) turned[i * kCities + k] = order[(at + k * step) % kCities];
        }
        pop.put_all(tour, turned);
        std::vector<float> lengths = cities.lengths(turned, kCities);
        for (size_t i = 0; i < out.size(); ++i) out[i] = -lengths[i];
    };
    /* The demo's report and its count of restarts: the population restarts
     * once the best fitness has stood still for the threshold. */
    int restarts = 0, stagnant = 0;
    float last_best = 0.0f;
    double best = 0.0, distance = 0.0;
    bool reached = false;
    auto report = [&](tesmo::Population &p, const tesmo::Record &r) {
        tesmo::Best b = p.best();
        best = -static_cast<double>(b.fitness);
        distance = std::fabs(best - optimum);
        reached = distance <= 1e-3;
        if (r.generation % kEvery == 0 || reached || r.generation == kLimit)
            std::printf("  generation %5ld  best %.4f  mean %.4f  distance %.4f\n", r.generation, best,
                        -static_cast<double>(p.mean()), distance);
        if (reached || r.generation == kLimit) return true;
        if (r.generation > 0 && b.fitness == last_best) {
            if (++stagnant >= kRestartAfter) ++restarts, stagnant = 0;
        } else {
            stagnant = 0;
        }
        last_best = b.fitness;
        return false;
    };
    tesmo::Result result = tesmo::evolve(pop, fitness,
                                         tesmo::Options().with_generations(kLimit).with_callback(report).with_progress(false));
    if (reached)
        std::printf("tour: optimum %.4f reached at generation %ld", optimum, result.generations);
    else
        std::printf("tour: best %.4f after %ld generations, distance %.4f", best, result.generations, distance);
    std::printf(", %d restart%s\n\n%d of 1 problem solved to the optimum\n", restarts, restarts == 1 ? "" : "s",
                reached ? 1 : 0);
    return 0;
}
