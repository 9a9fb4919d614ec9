/*
 * wrapper_cost.cpp - what tesmo32.hpp costs a host against direct C calls,
 * on a W1-like whole-population loop: N = 2000, one pool of 1000 16-bit
 * elements, default settings, the fitness the sum of the pool (cheap
 * beside Reproduce).  Three rows do the same generations from the same
 * seed:
 *
 *   c        GetAllChromosomePool, the sums, PutAllFitness, Reproduce
 *   hpp      the same through tesmo::Population (get_all, put_fitness,
 *            reproduce)
 *   evolve   tesmo::evolve, which also reads the genes into a Genes view
 *            and keeps the logbook's statistics
 *
 * The rows alternate, one block of generations each, round after round
 * (the machine's speed drifts within minutes; neighbours see the same
 * drift), and each round gives the ratios hpp / c and evolve / c.  It
 * prints their median and range; the target is a median of at most 1.02.
 *
 *   tesmo_wrapper_cost [--rounds R] [--generations G]
 *
 * A benchmark, not a test: nothing runs it under ctest.  It exits with 1
 * when the target does not hold.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tesmo32.hpp"

namespace {

constexpr int kN = 2000, kLength = 1000;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sums(const float *genes, float *fitness) {
    for (int i = 0; i < kN; ++i) {
        float s = 0.0f;
        for (int j = 0; j < kLength; ++j) s += genes[i * kLength + j];
        fitness[i] = s;
    }
}

/* Seconds per generation of each row. */
double RowC(int generations) {
    int16_t seed = 1, p, n = kN, q = 0, length = kLength, resolution = 2;
    float hi = 1.0f, lo = 0.0f;
    SetGenSeed(&seed);
    GetNextPopulation(&p);
    MakePopulation(&p, &n);
    MakeChromosomePool(&p, &q, &length, &resolution, &hi, &lo);
    std::vector<float> genes(static_cast<size_t>(kN) * kLength), fitness(kN);
    double start = Now();
    for (int g = 0; g < generations; ++g) {
        if (GetAllChromosomePool(&p, &q, genes.data()) != StatusOk) std::exit(2);
        Sums(genes.data(), fitness.data());
        if (PutAllFitness(&p, fitness.data()) != StatusOk || Reproduce(&p) != StatusOk) std::exit(2);
    }
    GetAllChromosomePool(&p, &q, genes.data());  /* the last generation's evaluation */
    Sums(genes.data(), fitness.data());
    PutAllFitness(&p, fitness.data());
    double t = (Now() - start) / generations;
    KillPopulation(&p);
    return t;
}

double RowHpp(int generations) {
    tesmo::seed(1);
    tesmo::Population pop(kN);
    tesmo::PoolGene pool = pop.add_pool(kLength, 0.0f, 1.0f);
    std::vector<float> genes(static_cast<size_t>(kN) * kLength), fitness(kN);
    double start = Now();
    for (int g = 0; g < generations; ++g) {
        pop.get_all(pool, genes);
        Sums(genes.data(), fitness.data());
        pop.put_fitness(fitness);
        pop.reproduce();
    }
    pop.get_all(pool, genes);
    Sums(genes.data(), fitness.data());
    pop.put_fitness(fitness);
    return (Now() - start) / generations;
}

double RowEvolve(int generations) {
    tesmo::seed(1);
    tesmo::Population pop(kN);
    tesmo::PoolGene pool = pop.add_pool(kLength, 0.0f, 1.0f);
    double start = Now();
    /* generations + 1 evaluations for generations bred, as the other rows
     * make them: a host evaluates the last generation too. */
    tesmo::Result r = tesmo::evolve(pop, [&](const tesmo::Genes &g, tesmo::View<float> out) {
        Sums(g.values(pool).data(), out.data());
    }, tesmo::Options().with_generations(generations).with_progress(false));
    if (r.generations != generations) std::exit(2);
    return (Now() - start) / generations;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 15, generations = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--generations")) generations = std::atoi(argv[i + 1]);
    }
    std::vector<double> c, hpp, evolve, hpp_ratio, evolve_ratio;
    RowC(2);  /* warm the caches and the allocator once */
    for (int r = 0; r < rounds; ++r) {
        /* The order turns round by round, so no row always goes first. */
        double tc = 0, th = 0, te = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
            case 0: tc = RowC(generations); break;
            case 1: th = RowHpp(generations); break;
            default: te = RowEvolve(generations); break;
            }
        }
        c.push_back(tc);
        hpp.push_back(th);
        evolve.push_back(te);
        hpp_ratio.push_back(th / tc);
        evolve_ratio.push_back(te / tc);
    }
    auto range = [](const std::vector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    std::printf("W1-like loop, N %d, pool %d, %d rounds of %d generations per row\n", kN, kLength, rounds,
                generations);
    std::printf("  c        %8.3f ms/generation (median)\n", 1e3 * Median(c));
    std::printf("  hpp      %8.3f ms/generation (median)\n", 1e3 * Median(hpp));
    std::printf("  evolve   %8.3f ms/generation (median)\n", 1e3 * Median(evolve));
    std::printf("  hpp / c     median %.4f, range %.4f .. %.4f\n", Median(hpp_ratio), range(hpp_ratio).first,
                range(hpp_ratio).second);
    std::printf("  evolve / c  median %.4f, range %.4f .. %.4f\n", Median(evolve_ratio),
                range(evolve_ratio).first, range(evolve_ratio).second);
    bool ok = Median(hpp_ratio) <= 1.02 && Median(evolve_ratio) <= 1.02;
    std::printf("target (median at most 1.02): %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
