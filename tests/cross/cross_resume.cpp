/*
 * cross_resume.cpp - the C++ side of check_cross_resume.py: tesmo::evolve
 * on a fixed problem (seed 17, 24 individuals, a pool of 8 values in
 * [0, 1], the fitness individual i's first value times 2^(6 (i mod 7) - 18):
 * exact products, whose sums depend on the order of the additions), with
 * the Python runner's twin on the other side.
 *
 *   cross_resume full  IMAGE          20 generations uninterrupted
 *   cross_resume cut   CHECKPOINT     stopped at generation 9, checkpointed
 *   cross_resume resume CHECKPOINT IMAGE   continued to 20 generations
 *
 * Each writes the final population's image to IMAGE (full, resume) and
 * prints the logbook, one record a line, in hexadecimal floats.  The same
 * with "islands-" before the mode: tesmo::evolve_islands, 3 islands of 16
 * (seed 17, ring, every 3 generations 1 migrant, the same genes and
 * fitness), 12 generations, the cut at generation 7 with a checkpoint
 * every 3; IMAGE gets the islands' images one after the other.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tesmo32.hpp"

namespace {

void print(const tesmo::Logbook &logbook, const std::vector<std::uint8_t> &host) {
    for (const tesmo::Record &r : logbook)
        std::printf("%ld %a %a %a %a\n", r.generation, r.best, r.mean, r.std, r.worst);
    std::printf("host %s\n", std::string(host.begin(), host.end()).c_str());
}

bool write(const char *path, const std::vector<std::uint8_t> &bytes) {
    std::FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int islands(const std::string &mode, int argc, char **argv) {
    auto make = [](int) {
        tesmo::Population pop(16);
        pop.add_pool(8, 0.0f, 1.0f);
        return pop;
    };
    auto first = [](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i)
            out[static_cast<size_t>(i)] = genes.row(genes.pool(0), i)[0] * std::ldexp(1.0f, i % 7 * 6 - 18);
    };
    tesmo::IslandOptions options = tesmo::IslandOptions().with_islands(3).with_interval(3).with_migrants(1)
                                       .with_seed(17).with_generations(12);
    if (mode == "cut") {
        options.with_checkpoint(argv[2], 3).with_host_data({'c', '+', '+'});
        options.callback = [](std::vector<tesmo::Population> &, const tesmo::Record &r) { return r.generation == 7; };
    } else if (mode == "resume" && argc == 4) {
        options.with_resume(argv[2]);
    } else if (mode != "full") {
        return 2;
    }
    tesmo::IslandsResult result = tesmo::evolve_islands(make, first, options);
    print(result.logbook, result.host_data);
    if (mode == "cut") return 0;
    std::vector<std::uint8_t> images;
    for (const tesmo::Population &island : result.islands) {
        std::vector<std::uint8_t> image = island.save();
        images.insert(images.end(), image.begin(), image.end());
    }
    return write(argv[mode == "full" ? 2 : 3], images) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (mode.rfind("islands-", 0) == 0) {
        try {
            return islands(mode.substr(8), argc, argv);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "cross_resume: %s\n", e.what());
            return 1;
        }
    }
    tesmo::seed(17);
    tesmo::Population pop(24);
    tesmo::PoolGene pool = pop.add_pool(8, 0.0f, 1.0f);
    auto first = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i)
            out[static_cast<size_t>(i)] = genes.row(pool, i)[0] * std::ldexp(1.0f, i % 7 * 6 - 18);
    };
    tesmo::Options options = tesmo::Options().with_generations(20).with_progress(false);
    if (mode == "cut") {
        options.with_checkpoint(argv[2], 4).with_host_data({'c', '+', '+'});
        options.callback = [](tesmo::Population &, const tesmo::Record &r) { return r.generation == 9; };
    } else if (mode == "resume" && argc == 4) {
        options.with_resume(argv[2]);
    } else if (mode != "full") {
        return 2;
    }
    try {
        tesmo::Result result = tesmo::evolve(pop, first, options);
        print(result.logbook, result.host_data);
        if (mode != "cut" && !write(argv[mode == "full" ? 2 : 3], pop.save())) return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cross_resume: %s\n", e.what());
        return 1;
    }
    return 0;
}
