/*
 * wrapper_cost.cpp - what tesmo32.hpp costs a host against direct C calls,
 * on a W1-like whole-population loop: N = 2000, one pool of 1000 16-bit
 * elements, default settings, the fitness the sum of the pool (cheap
 * beside Reproduce).  Three rows make the same generations from the same
 * seed:
 *
 *   c        GetAllChromosomePool, the sums, PutAllFitness, Reproduce
 *   hpp      the same through tesmo::Population (get_all, put_fitness,
 *            reproduce)
 *   evolve   tesmo::evolve, which also reads the genes into a Genes view
 *            and keeps the logbook's statistics
 *
 * The rows take turns generation by generation (the c and hpp rows step
 * from evolve's callback, each in its own generator state), so all three
 * see the machine at the same moments: its speed drifts within minutes,
 * and a shared machine's load from second to second.  Each round gives
 * the ratios hpp / c and evolve / c; the program prints their median and
 * range over the rounds.  The target is a median of at most 1.02.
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

/* The direct loop's generation: GetAllChromosomePool, the sums,
 * PutAllFitness, Reproduce. */
struct Direct {
    int16_t p = 0, q = 0;
    int32_t state = 0;
    std::vector<float> genes = std::vector<float>(static_cast<size_t>(kN) * kLength), fitness = std::vector<float>(kN);
    Direct() {
        int16_t n = kN, length = kLength, resolution = 2;
        float hi = 1.0f, lo = 0.0f;
        GetNextPopulation(&p);
        if (MakePopulation(&p, &n) != StatusOk || MakeChromosomePool(&p, &q, &length, &resolution, &hi, &lo) != StatusOk)
            std::exit(2);
        GetGenState(&state);
    }
    ~Direct() { KillPopulation(&p); }
    /* Breeds from the last evaluation (but the first time), then
     * evaluates: the order evolve's generations have, seen from its
     * callback. */
    void Step(bool breed) {
        SetGenState(&state);
        if (breed && Reproduce(&p) != StatusOk) std::exit(2);
        if (GetAllChromosomePool(&p, &q, genes.data()) != StatusOk) std::exit(2);
        Sums(genes.data(), fitness.data());
        if (PutAllFitness(&p, fitness.data()) != StatusOk) std::exit(2);
        GetGenState(&state);
    }
};

/* The same generation through tesmo::Population. */
struct Wrapped {
    tesmo::Population pop{kN};
    tesmo::PoolGene pool = pop.add_pool(kLength, 0.0f, 1.0f);
    int32_t state = tesmo::generator_state();
    std::vector<float> genes = std::vector<float>(static_cast<size_t>(kN) * kLength), fitness = std::vector<float>(kN);
    void Step(bool breed) {
        tesmo::set_generator_state(state);
        if (breed) pop.reproduce();
        pop.get_all(pool, genes);
        Sums(genes.data(), fitness.data());
        pop.put_fitness(fitness);
        state = tesmo::generator_state();
    }
};

/* One round: tesmo::evolve runs, and between its generations (from its
 * callback) the direct and the wrapped loop each make one generation of
 * their own, timed apart; each keeps its own generator state, so every
 * row breeds what it would alone.  evolve's time is the round's less the
 * other two rows'.  Seconds per generation of c, hpp, evolve. */
void Round(int generations, double &c, double &hpp, double &evolve) {
    tesmo::seed(1);
    Direct direct;
    tesmo::seed(1);
    Wrapped wrapped;
    tesmo::seed(1);
    tesmo::Population pop(kN);
    tesmo::PoolGene pool = pop.add_pool(kLength, 0.0f, 1.0f);
    double tc = 0.0, th = 0.0;
    /* Called after each of evolve's evaluations, generations + 1 of them:
     * each other row breeds (but the first time) and evaluates, so that
     * every row's breeding and evaluation are parted by the other rows'
     * work alike, and every row makes generations + 1 evaluations and
     * generations breedings. */
    auto others = [&](tesmo::Population &, const tesmo::Record &r) {
        int32_t mine = tesmo::generator_state();
        double t0 = Now();
        direct.Step(r.generation > 0);
        double t1 = Now();
        wrapped.Step(r.generation > 0);
        double t2 = Now();
        tesmo::set_generator_state(mine);
        tc += t1 - t0;
        th += t2 - t1;
        return false;
    };
    double start = Now();
    tesmo::Result r = tesmo::evolve(pop, [&](const tesmo::Genes &g, tesmo::View<float> out) {
        Sums(g.values(pool).data(), out.data());
    }, tesmo::Options().with_generations(generations).with_callback(others).with_progress(false));
    double total = Now() - start;
    if (r.generations != generations) std::exit(2);
    c = tc / generations;
    hpp = th / generations;
    evolve = (total - tc - th) / generations;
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
    for (int r = 0; r < rounds; ++r) {
        double tc, th, te;
        Round(generations, tc, th, te);
        c.push_back(tc);
        hpp.push_back(th);
        evolve.push_back(te);
        hpp_ratio.push_back(th / tc);
        evolve_ratio.push_back(te / tc);
    }
    auto range = [](const std::vector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    std::printf("W1-like loop, N %d, pool %d, %d rounds of %d generations, the rows in turn\n", kN, kLength,
                rounds, generations);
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
