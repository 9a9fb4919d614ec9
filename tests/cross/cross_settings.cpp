/*
 * cross_settings.cpp - the C++ side of check_cross_settings.py: the calls
 * of check_cross_settings.py's CALLS, each setting one argument of one
 * setter, on a new population (12 individuals, one scalar chromosome) and
 * then on one loaded from its image; after each call a line of every
 * breeding setting, as tesmo32.hpp's accessors give them (counts and kinds
 * as integers, probabilities in hexadecimal floats), for the Python
 * package's twin to match.
 *
 *   cross_settings
 */
#include <cstdio>
#include <functional>
#include <vector>

#include "tesmo32.hpp"

namespace {

void print(const tesmo::Population &pop) {
    tesmo::StrategySettings s = pop.strategy();
    tesmo::OperatorSettings o = pop.operators();
    tesmo::EnumOperatorSettings e = pop.enum_operators();
    tesmo::DiversitySettings d = pop.diversity();
    tesmo::ExtinctionSettings x = pop.extinction();
    std::printf("%d %a %a %d %a %a %d %a %a %a %a %d %a\n", static_cast<int>(s.strategy),
                static_cast<double>(s.generation_gap), static_cast<double>(s.scaling), o.kind,
                static_cast<double>(o.crossover), static_cast<double>(o.mutation), static_cast<int>(e.kind),
                static_cast<double>(e.crossover), static_cast<double>(e.mutation),
                static_cast<double>(d.probability), static_cast<double>(d.amplitude), x.threshold,
                static_cast<double>(x.rate));
}

} // namespace

int main() {
    using P = tesmo::Population;
    const std::vector<std::function<void(P &)>> calls = {
        [](P &p) { p.set_operators(tesmo::OperatorsChange().with_mutation(0.01f)); },
        [](P &p) { p.set_strategy(tesmo::StrategyChange().with_generation_gap(0.8f)); },
        [](P &p) { p.set_enum_operators(tesmo::EnumOperatorsChange().with_kind(tesmo::EnumCrossover::OnePoint)); },
        [](P &p) { p.set_diversity(tesmo::DiversityChange().with_probability(0.3f)); },
        [](P &p) { p.set_diversity(tesmo::DiversityChange().with_amplitude(0.1f)); },
        [](P &p) { p.set_extinction(tesmo::ExtinctionChange().with_threshold(20)); },
        [](P &p) { p.set_strategy(tesmo::StrategyChange().with_scaling(3.0f)); },
        [](P &p) { p.set_enum_operators(tesmo::EnumOperatorsChange().with_mutation(0.05f)); },
        [](P &p) { p.set_operators(tesmo::OperatorsChange().with_crossover(0.6f)); },
        [](P &p) { p.set_extinction(tesmo::ExtinctionChange().with_rate(0.2f)); },
    };
    try {
        tesmo::Population pop(12);
        pop.add_scalar(0.0f, 1.0f);
        print(pop);
        for (const auto &call : calls) {
            call(pop);
            print(pop);
        }
        tesmo::Population loaded = tesmo::Population::load(pop.save());
        pop.kill();
        print(loaded);
        for (const auto &call : calls) {
            call(loaded);
            print(loaded);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cross_settings: %s\n", e.what());
        return 1;
    }
    return 0;
}
