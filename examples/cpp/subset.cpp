/*
 * subset.cpp - the subset recipe (examples/recipes/subset.c) on
 * tesmo32.hpp: a 0/1 knapsack of 250 strongly correlated items, one
 * integer chromosome over {0, 1} per item (--option 2, 3: one free enum
 * chromosome over {0, 1}), repaired and stored back (--option 0, 2: a
 * penalty instead); the same outcome lines for the same seeds.
 */
#include "recipe.hpp"

namespace {

// Picks items for a knapsack by evolution and compares the outcome with the exact optimum. setup
// fills these tables once, before the problem is described; after that they are only read. Each
// generation the objective unpacks every individual into a 0/1 list, score values it and may
// repair it in place, and repaired lists are written back to the population. The scalar and enum
// encodings share score and differ only in how genes are unpacked and stored.
constexpr int kItems = 250, kRange = 1000; /* weights 10..kRange, values weight + kRange / 10 */
int weight[kItems], value[kItems], capacity, optimum;
int by_ratio[kItems]; /* items, highest value per weight first */

/* The instance of subset.c (the same sequence) and its optimum. */
void setup() {
    // Static storage starts at zero, which the table below relies on. Weights are at most 1000, so
    // capacity is at most 250 * 1000 / 2 = 125000, the last index.
    static int best[kItems * kRange / 2 + 1];
    unsigned state = 20260101u;
    int total = 0;
    for (int k = 0; k < kItems; ++k) {
        state = state * 1103515245u + 12345u;
        // The upper 16 bits modulo 991 give 0 to 990, hence weights from 10 to 1000.
        weight[k] = 10 + static_cast<int>(state >> 16) % (kRange - 9);
        value[k] = weight[k] + kRange / 10;
        total += weight[k];
        by_ratio[k] = k;
    }
    capacity = total / 2;
    // Sorting by weight is enough: value / weight is 1 + 100 / weight, which falls as weight grows
    // (11 at weight 10, 1.1 at 1000). The stable sort keeps equal weights in index order, so the
    // repair is reproducible.
    std::stable_sort(by_ratio, by_ratio + kItems, [](int a, int b) { return weight[a] < weight[b]; });
    // w runs downwards so that best[w - weight[k]] still excludes item k; upwards, an item could
    // be taken more than once.
    for (int k = 0; k < kItems; ++k)
        for (int w = capacity; w >= weight[k]; --w) best[w] = std::max(best[w], best[w - weight[k]] + value[k]);
    optimum = best[capacity];
}

/* The value of one choice; with repair, the choice made to fit and then
 * filled by value per weight. */
double score(std::vector<std::uint16_t> &taken, bool repair) {
    int total_weight = 0, total_value = 0;
    for (int k = 0; k < kItems; ++k)
        if (taken[static_cast<size_t>(k)]) total_weight += weight[k], total_value += value[k];
    // Each unit over capacity costs 4: 5 units too many take 20 off the value.
    if (!repair) return total_weight <= capacity ? total_value : total_value - 4 * (total_weight - capacity);
    // Drops the heaviest chosen items, those with the least value per weight, until the rest fits.
    for (int k = kItems - 1; k >= 0 && total_weight > capacity; --k)
        if (taken[static_cast<size_t>(by_ratio[k])])
            taken[static_cast<size_t>(by_ratio[k])] = 0, total_weight -= weight[by_ratio[k]],
            total_value -= value[by_ratio[k]];
    // Runs even when nothing was dropped, so a choice that already fitted is topped up as well.
    // The total never passes capacity.
    for (int k = 0; k < kItems; ++k)
        if (!taken[static_cast<size_t>(by_ratio[k])] && total_weight + weight[by_ratio[k]] <= capacity)
            taken[static_cast<size_t>(by_ratio[k])] = 1, total_weight += weight[by_ratio[k]],
            total_value += value[by_ratio[k]];
    return total_value;
}

} // namespace

int main(int argc, char **argv) {
    // Must come first: problem copies optimum when it is built.
    setup();
    recipe::Problem problem{"subset", "0/1 knapsack, 250 strongly correlated items",
                            "1: scalar genes, repaired and stored back; 0: penalty instead; 3, 2: the same, enum genes",
                            static_cast<double>(optimum), false, "%.0f"};
    problem.declare = [](tesmo::Population &pop, const recipe::Settings &s) -> recipe::Objective {
        const bool repair = s.option == 1 || s.option == 3;
        if (s.option >= 2) {
            tesmo::EnumGene choice = pop.add_enum(2, kItems, tesmo::EnumKind::Free);
            return [&pop, choice, repair](const tesmo::Genes &genes, std::vector<double> &out) {
                std::vector<std::uint16_t> all(genes.values(choice).begin(), genes.values(choice).end()), taken;
                for (int i = 0; i < genes.size(); ++i) {
                    // Individual i owns the 250 values from i * kItems; individual 2 has 500 to
                    // 749.
                    taken.assign(all.begin() + i * kItems, all.begin() + (i + 1) * kItems);
                    out[static_cast<size_t>(i)] = score(taken, repair);
                    std::copy(taken.begin(), taken.end(), all.begin() + i * kItems);
                }
                if (repair) pop.put_all(choice, all);
            };
        }
        std::vector<tesmo::ScalarGene> items;
        for (int k = 0; k < kItems; ++k) items.push_back(pop.add_integer(0, 1));
        return [&pop, items, repair](const tesmo::Genes &genes, std::vector<double> &out) {
            // One column per item, one entry per individual: put_all is called gene by gene, while
            // score needs a whole individual, so the data is turned round twice.
            std::vector<std::vector<float>> columns(kItems, std::vector<float>(static_cast<size_t>(genes.size())));
            std::vector<std::uint16_t> taken(kItems);
            for (int i = 0; i < genes.size(); ++i) {
                for (int k = 0; k < kItems; ++k) taken[static_cast<size_t>(k)] = genes.value(items[static_cast<size_t>(k)], i) != 0.0f;
                out[static_cast<size_t>(i)] = score(taken, repair);
                for (int k = 0; k < kItems; ++k) columns[static_cast<size_t>(k)][static_cast<size_t>(i)] = taken[static_cast<size_t>(k)];
            }
            // Under the penalty, score changes nothing and the genes stay as bred.
            if (repair)
                for (int k = 0; k < kItems; ++k) pop.put_all(items[static_cast<size_t>(k)], columns[static_cast<size_t>(k)]);
        };
    };
    recipe::Settings s;
    // 50000 / 100 gives 500 generations in each run.
    s.evaluations = 50000;
    s.population = 100;
    s.gap = 0.8f;
    s.mutation = 0.004f;
    s.enum_kind = 0;
    s.enum_crossover = 1.0f;
    s.enum_mutation = 0.004f;
    s.restart_after = 50;
    s.restart_rate = 0.01f;
    s.option = 1;
    return recipe::main(problem, s, argc, argv);
}
