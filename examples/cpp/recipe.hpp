/*
 * recipe.hpp - what the C++ recipes share: examples/recipes/recipe.h again,
 * on tesmo32.hpp.  The same flags, the same settings, the same runs and
 * the same lines printed, so that each C++ recipe prints what its C twin
 * prints for the same seeds (examples.cpp_recipes compares them).
 *
 * A recipe gives a Problem: its genes (declare) and an objective of every
 * individual at once.  The run is tesmo::evolve; what the C loop counts by
 * hand (the best objective seen, the evaluation that first reached it)
 * the fitness function counts here.
 */
#ifndef TESMO_CPP_RECIPE_HPP
#define TESMO_CPP_RECIPE_HPP

#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#  define __USE_MINGW_ANSI_STDIO 1 /* printf rounds as the C standard says */
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tesmo32.hpp"

namespace recipe {

/* Every breeding setting, the budget and the recipe's own switch. */
struct Settings {
    long evaluations = 0;
    int seeds = 10, first_seed = 1, population = 0, strategy = 1;
    float gap = 1.0f, scaling = 2.0f, crossover = 0.8f, mutation = 0.02f;
    int enum_kind = 1;
    float enum_crossover = 0.7f, enum_mutation = 0.0f, diversity = 0.0f, amplitude = 0.0f;
    int restart_after = 32767;
    float restart_rate = 0.0f;
    int option = 0;
    const char *input = nullptr;
    bool enum_mutation_given = false;
};

/* The objectives of every individual, in individual order; it may store
 * genes back through the population. */
using Objective = std::function<void(const tesmo::Genes &, std::vector<double> &)>;

struct Problem {
    Problem(const char *name_, const char *title_, const char *option_help_, double optimum_, bool minimise_,
            const char *format_, const char *input_help_ = nullptr)
        : name(name_), title(title_), option_help(option_help_), optimum(optimum_), minimise(minimise_),
          format(format_), input_help(input_help_) {}
    const char *name, *title, *option_help;
    double optimum;
    bool minimise;
    const char *format;
    const char *input_help;
    std::function<bool(Problem &, Settings &)> prepare;
    std::function<Objective(tesmo::Population &, const Settings &)> declare;
};

inline void apply(tesmo::Population &pop, const Settings &s) {
    pop.set_strategy({.strategy = static_cast<tesmo::Strategy>(s.strategy), .generation_gap = s.gap,
                      .scaling = s.scaling});
    pop.set_operators({.crossover = s.crossover, .mutation = s.mutation});
    pop.set_enum_operators({.kind = static_cast<tesmo::EnumCrossover>(s.enum_kind),
                            .crossover = s.enum_crossover, .mutation = s.enum_mutation});
    pop.set_diversity({.probability = s.diversity, .amplitude = s.amplitude});
    pop.set_extinction({.threshold = s.restart_after, .rate = s.restart_rate});
}

/* One run: the best objective seen in any generation, and the evaluation
 * (from 1) that first reached it. */
inline double run_seed(const Problem &problem, const Settings &s, int seed, long &improved_at) {
    const long generations = s.evaluations / s.population;
    const double sign = problem.minimise ? -1.0 : 1.0;
    double best_seen = 0.0;
    long g = 0;
    tesmo::seed(static_cast<std::int16_t>(seed));
    tesmo::Population pop(s.population);
    Objective objective = problem.declare(pop, s);
    apply(pop, s);
    std::vector<double> objectives(static_cast<size_t>(s.population));
    auto fitness = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        objective(genes, objectives);
        for (int i = 0; i < genes.size(); ++i) {
            double o = objectives[static_cast<size_t>(i)];
            if ((g == 0 && i == 0) || sign * o > sign * best_seen) {
                best_seen = o;
                improved_at = g * s.population + i + 1;
            }
            out[static_cast<size_t>(i)] = static_cast<float>(sign * o);
        }
        ++g;
    };
    /* generations evaluations, each but the last followed by Reproduce. */
    tesmo::Result r = tesmo::evolve(pop, fitness, tesmo::Options().with_generations(generations - 1).with_progress(false));
    long refused = static_cast<long>(r.logbook.size()) - 1 - r.generations;
    if (r.reason == "converged") {
        std::printf("  seed %d: converged at generation %ld (StatusCannotScale), no restart set\n", seed,
                    static_cast<long>(r.logbook.size()) - 1);
    } else {
        /* The C loop breeds once more after its last evaluation; only a
         * refusal of that call shows, in the count below. */
        if (pop.try_reproduce() == StatusCannotScale) ++refused;
        if (refused && s.restart_after < 32767)
            std::printf("  seed %d: %ld call%s refused with StatusCannotScale, counted towards a restart\n", seed,
                        refused, refused == 1 ? "" : "s");
    }
    return best_seen;
}

/* Parses the flags over the recipe's defaults, runs every seed and prints
 * the outcome. */
inline int main(Problem problem, Settings s, int argc, char **argv) {
    struct Flag {
        const char *name;
        int *i;
        float *f;
        double lo, hi;
    } flags[] = {
        {"--seeds", &s.seeds, nullptr, 1, 1000},
        {"--first-seed", &s.first_seed, nullptr, -32768, 32767 - 1000},
        {"--population", &s.population, nullptr, 4, 2000},
        {"--strategy", &s.strategy, nullptr, -32768, 32767},
        {"--enum-kind", &s.enum_kind, nullptr, -32768, 32767},
        {"--restart-after", &s.restart_after, nullptr, -32768, 32767},
        {"--option", &s.option, nullptr, 0, 9},
        {"--gap", nullptr, &s.gap, -1e30, 1e30},
        {"--scaling", nullptr, &s.scaling, -1e30, 1e30},
        {"--crossover", nullptr, &s.crossover, -1e30, 1e30},
        {"--mutation", nullptr, &s.mutation, -1e30, 1e30},
        {"--enum-crossover", nullptr, &s.enum_crossover, -1e30, 1e30},
        {"--enum-mutation", nullptr, &s.enum_mutation, -1e30, 1e30},
        {"--diversity", nullptr, &s.diversity, -1e30, 1e30},
        {"--amplitude", nullptr, &s.amplitude, -1e30, 1e30},
        {"--restart-rate", nullptr, &s.restart_rate, -1e30, 1e30},
    };
    for (int k = 1; k < argc; k += 2) {
        std::string flag = argv[k];
        const char *v = k + 1 < argc ? argv[k + 1] : nullptr;
        char *end = nullptr;
        double number = v ? std::strtod(v, &end) : 0.0;
        bool good = v && *v && *end == '\0';
        if (flag == "--input" && problem.input_help && v) {
            s.input = v;
            continue;
        }
        if (flag == "--evaluations" && good && number >= 4 && number <= 1e9) {
            s.evaluations = static_cast<long>(number);
            continue;
        }
        const Flag *f = nullptr;
        for (const Flag &candidate : flags)
            if (flag == candidate.name) f = &candidate;
        if (!f || !good || !(number >= f->lo && number <= f->hi)) {
            std::fprintf(stderr, "%s: %s takes a value in range; the flags are those of the C recipe\n",
                         problem.name, flag.c_str());
            return 2;
        }
        if (f->i) *f->i = static_cast<int>(number);
        else *f->f = static_cast<float>(number);
        if (flag == "--enum-mutation") s.enum_mutation_given = true;
    }
    if (s.evaluations < s.population) s.evaluations = s.population;
    if (problem.prepare && !problem.prepare(problem, s)) return 1;

    std::printf("%s: %s\n", problem.name, problem.title);
    std::printf("  population %d, %ld generations (%ld evaluations), strategy %d gap %g scaling %g,\n"
                "  crossover %g mutation %g, enum kind %d crossover %g mutation %g,\n"
                "  diversity %g amplitude %g, restart after %d at rate %g, option %d\n",
                s.population, s.evaluations / s.population, s.evaluations / s.population * s.population, s.strategy,
                s.gap, s.scaling, s.crossover, s.mutation, s.enum_kind, s.enum_crossover, s.enum_mutation,
                s.diversity, s.amplitude, s.restart_after, s.restart_rate, s.option);
    std::vector<double> outcome;
    try {
        for (int k = 0; k < s.seeds; ++k) {
            long improved_at = 0;
            outcome.push_back(run_seed(problem, s, s.first_seed + k, improved_at));
            std::printf("  seed %d: ", s.first_seed + k);
            std::printf(problem.format, outcome.back());
            std::printf(", last improved at evaluation %ld\n", improved_at);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", problem.name, e.what());
        return 1;
    }
    std::sort(outcome.begin(), outcome.end());
    if (!problem.minimise) std::reverse(outcome.begin(), outcome.end()); /* best first */
    std::printf("best ");
    std::printf(problem.format, outcome.front());
    std::printf(", median ");
    std::printf(problem.format, (outcome[(outcome.size() - 1) / 2] + outcome[outcome.size() / 2]) / 2.0);
    std::printf(", worst ");
    std::printf(problem.format, outcome.back());
    std::printf(" over %d seed%s (optimum ", s.seeds, s.seeds == 1 ? "" : "s");
    if (problem.optimum == problem.optimum) std::printf(problem.format, problem.optimum);
    else std::printf("unknown");
    std::printf(")\n");
    return 0;
}

} // namespace recipe

#endif
