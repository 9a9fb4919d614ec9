/*
 * ordering.cpp - the ordering recipe (examples/recipes/ordering.c) on
 * tesmo32.hpp: TSPLIB's eil76 (or --input FILE), one distinct enum
 * chromosome, every tour stored back in standard form (--option 0: not;
 * 2: also 2-opt), TSPLIB's rounded lengths (../recipes/tour.h); the same
 * outcome lines for the same seeds.
 */
#include "recipe.hpp"

#include "eil76.h"
#include "tour.h"

namespace {

// Searches for the shortest round trip through a set of cities, with the shared recipe driver
// doing flags, runs and printing. main loads the built-in cities here, prepare may replace them
// from a file before the first run, and each run then sizes its chromosome and measures its tours
// from this one object. It has to be a global because the prepare and declare lambdas capture
// nothing.
Tour instance;
// Divided by the number of cities to give the rate: 0.38 / 76 = 0.005, and 0.0038 for 100 cities.
constexpr double kSwaps = 0.38; /* swaps per offspring: the enum mutation's rule */

} // namespace

int main(int argc, char **argv) {
    double x[EIL76_CITIES], y[EIL76_CITIES];
    for (int k = 0; k < EIL76_CITIES; ++k) x[k] = eil76[k][0], y[k] = eil76[k][1];
    if (!tour_set_cities(&instance, EIL76_CITIES, x, y)) return 1;
    recipe::Problem problem{"ordering", "eil76 (TSPLIB), 76 cities, optimum 538",
                            "1: store every tour back in standard form, 0: leave it as bred, 2: also 2-opt it",
                            EIL76_OPTIMUM, true, "%.0f", "a TSPLIB EUC_2D instance in place of eil76\n"};
    problem.prepare = [](recipe::Problem &p, recipe::Settings &s) {
        // Static because p.title keeps only a pointer into it, which is printed after this lambda
        // has returned.
        static std::string title;
        const struct { const char *name; double optimum; } optima[] = {
            {"berlin52", 7542}, {"eil76", 538}, {"kroA100", 21282}, {"ch130", 6110}};
        if (!s.input) return true;
        if (!tour_read_tsplib(&instance, s.input)) return false;
        // NAN stands for no known optimum: the driver compares the value with itself and prints
        // "unknown" when that fails.
        p.optimum = NAN;
        for (const auto &o : optima)
            if (std::strcmp(instance.name, o.name) == 0) p.optimum = o.optimum;
        title = std::string(instance.name) + " (TSPLIB file " + s.input + "), " + std::to_string(instance.cities) + " cities";
        p.title = title.c_str();
        // The default was worked out for 76 cities, so it is rescaled here unless the flag set it.
        if (!s.enum_mutation_given) s.enum_mutation = static_cast<float>(kSwaps / instance.cities);
        return true;
    };
    problem.declare = [](tesmo::Population &pop, const recipe::Settings &s) -> recipe::Objective {
        tesmo::EnumGene tour = pop.add_enum(instance.cities, instance.cities, tesmo::EnumKind::Distinct);
        const int option = s.option;
        // pop is held by reference; run_seed declares it before the objective, so it outlives this
        // closure.
        return [&pop, tour, option](const tesmo::Genes &genes, std::vector<double> &out) {
            const size_t n = static_cast<size_t>(instance.cities);
            std::vector<std::uint16_t> all(genes.values(tour).begin(), genes.values(tour).end());
            bool changed = false;
            for (int i = 0; i < genes.size(); ++i) {
                std::uint16_t *t = all.data() + static_cast<size_t>(i) * n;
                if (option && tour_standard_form(t, instance.cities, 0)) {
                    if (option == 2) {
                        tour_two_opt(&instance, t);
                        // 2-opt may reorder the tour, so the standard form is made again.
                        tour_standard_form(t, instance.cities, 0);
                    }
                    changed = true;
                }
                // Measured after any rewriting, so the objective belongs to the tour that is
                // stored back.
                out[static_cast<size_t>(i)] = static_cast<double>(tour_length(&instance, t));
            }
            if (changed) pop.put_all(tour, all);
        };
    };
    recipe::Settings s;
    s.evaluations = 4000000;
    s.population = 200;
    s.gap = 0.8f;
    s.enum_crossover = 1.0f;
    s.enum_mutation = static_cast<float>(kSwaps / EIL76_CITIES);
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 1;
    return recipe::main(problem, s, argc, argv);
}
