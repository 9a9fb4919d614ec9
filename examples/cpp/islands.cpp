/*
 * islands.cpp - examples/c/islands.c on tesmo32.hpp: tesmo::evolve_islands
 * runs I islands in this process by the protocol of docs/guide.md
 * ("Islands"); the same flags print the same lines, digest included (the
 * CRC-32 of every island's final image), as the C program
 * (examples.cpp_islands compares them).
 *
 *   islands_cpp [--genome tour|pool] [--islands I] [--size N] [--interval M]
 *               [--migrants m] [--topology ring|full] [--seed S]
 *               [--generations G] [--restart-island K]
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmo32.hpp"

// Evolves several populations side by side, either 30-city tours or pools of 10 real values, and
// prints the overall best as it goes. Flags are read first into the options and a few locals; the
// lambdas capture these by reference, so the island builder, the fitness function and the callback
// see the final settings. evolve_islands takes all three, and afterwards the islands' saved images
// are folded into one digest. Exit status is 2 for a bad flag and 1 for an exception.
int main(int argc, char **argv) {
    bool tour = true;
    int size = 20, restart_island = 3;
    tesmo::IslandOptions options = tesmo::IslandOptions().with_islands(6).with_interval(5).with_migrants(2)
                                       .with_seed(42).with_generations(40);
    // Flags come in pairs. Each test includes the permitted values, so a known flag with a value
    // out of range ends in the same error as an unknown flag: --islands 200 exits with 2.
    for (int a = 1; a + 1 < argc; a += 2) {
        std::string flag = argv[a], value = argv[a + 1];
        int number = std::atoi(argv[a + 1]);
        if (flag == "--genome" && (value == "tour" || value == "pool")) tour = value == "tour";
        else if (flag == "--topology" && (value == "ring" || value == "full"))
            options.topology = value == "full" ? tesmo::Topology::Full : tesmo::Topology::Ring;
        else if (flag == "--islands" && number >= 1 && number <= 128) options.islands = number;
        else if (flag == "--size" && number >= 4 && number <= 2000) size = number;
        else if (flag == "--interval" && number >= 1) options.interval = number;
        else if (flag == "--migrants" && number >= 0) options.migrants = number;
        else if (flag == "--seed" && number >= -32768 && number <= 32767) options.seed = static_cast<std::int16_t>(number);
        else if (flag == "--generations" && number >= 0) options.generations = number;
        else if (flag == "--restart-island") restart_island = number;
        else {
            std::fprintf(stderr, "islands: bad flag or value: %s %s\n", flag.c_str(), value.c_str());
            return 2;
        }
    }
    constexpr int kCities = 30, kPool = 10;
    std::vector<float> x(kCities), y(kCities);
    // Fixed coordinates, the same on every run: city 3 lies at (111 % 101, 177 % 103) = (10, 74).
    // Both moduli are primes above kCities, so no two cities share an x or a y.
    for (int k = 0; k < kCities; ++k) x[static_cast<size_t>(k)] = static_cast<float>((k * 37) % 101), y[static_cast<size_t>(k)] = static_cast<float>((k * 59) % 103);
    tesmo::Points points(x, y);

    /* Every island the same genome and settings; island K alone restarts. */
    auto make_island = [&](int i) {
        tesmo::Population pop(size);
        if (tour) {
            pop.add_enum(kCities, kCities, tesmo::EnumKind::Distinct);
            pop.set_enum_operators({.kind = tesmo::EnumCrossover::Mapped, .crossover = 0.7f, .mutation = 0.05f});
        } else {
            pop.add_pool(kPool, -5.12f, 5.12f);
            pop.set_operators({.crossover = 0.8f, .mutation = 0.01f});
        }
        pop.set_strategy({.strategy = tesmo::Strategy::Elite, .generation_gap = 0.9f});
        // A K equal to no island's index leaves extinction unset on all of them.
        if (i == restart_island) pop.set_extinction({.threshold = 2, .rate = 0.1f});
        return pop;
    };
    auto fitness = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int n = 0; n < genes.size(); ++n) {
            if (tour) {
                // Tours lie end to end, so individual 2 owns values 60 to 89. The length is
                // negated because the higher fitness counts as better.
                out[static_cast<size_t>(n)] = -points.length(genes.values(genes.enum_gene(0)).sub(static_cast<size_t>(n) * kCities, kCities));
            } else {
                // The highest fitness is 0, with all ten values at 1; a single value at 3 costs 4.
                // The sum stays in double and is narrowed once, at the end.
                double sum = 0.0;
                for (float v : genes.row(genes.pool(0), n)) sum += (static_cast<double>(v) - 1.0) * (static_cast<double>(v) - 1.0);
                out[static_cast<size_t>(n)] = static_cast<float>(-sum);
            }
        }
    };
    /* The overall best every 10 generations: the first island's best
     * unless another's beats it. */
    options.callback = [&](std::vector<tesmo::Population> &islands, const tesmo::Record &r) {
        // The last generation is reported even off the tens: --generations 25 gives a line for 25
        // too.
        if (r.generation % 10 == 0 || r.generation == options.generations) {
            tesmo::Best best = islands[0].best();
            size_t at = 0;
            // Strictly greater, so on a tie the lower island index is reported.
            for (size_t i = 1; i < islands.size(); ++i)
                if (islands[i].best().fitness > best.fitness) best = islands[i].best(), at = i;
            std::printf("generation %3ld: best %.6g (island %zu, individual %d)\n", r.generation,
                        static_cast<double>(best.fitness), at, best.individual);
        }
        return false;
    };
    try {
        tesmo::IslandsResult result = tesmo::evolve_islands(make_island, fitness, options);
        std::uint32_t digest = 0;
        for (const tesmo::Population &island : result.islands) {
            std::vector<std::uint8_t> image = island.save();
            // The running digest goes back in as the third argument, so one number covers all the
            // images, taken in island order.
            digest = tesmo::detail::crc32(image.data(), image.size() - 4, digest); /* its own CRC left out */
        }
        std::printf("%s after %ld generations; digest %08lx\n", result.reason.c_str(), result.generations,
                    static_cast<unsigned long>(digest));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "islands: %s\n", e.what());
        return 1;
    }
    return 0;
}
