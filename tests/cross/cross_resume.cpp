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
 * prints the logbook, one record a line, in hexadecimal floats.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tesmo32.hpp"

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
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
        for (const tesmo::Record &r : result.logbook)
            std::printf("%ld %a %a %a %a\n", r.generation, r.best, r.mean, r.std, r.worst);
        std::printf("host %s\n", std::string(result.host_data.begin(), result.host_data.end()).c_str());
        if (mode != "cut") {
            std::vector<std::uint8_t> image = pop.save();
            std::FILE *f = std::fopen(argv[mode == "full" ? 2 : 3], "wb");
            if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) return 1;
            std::fclose(f);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cross_resume: %s\n", e.what());
        return 1;
    }
    return 0;
}
