/*
 * fast_reproduce.cpp - whole generations and pool fills on every path this
 * machine can run, against the forced plain path.
 *
 * A seeded scenario (random gene mix, settings, fitness) runs several
 * generations of Reproduce through the interface; every status, every
 * decoded value, every fitness, the generation counter and the generator
 * state after each call are folded into a digest per generation.  The
 * digests of each fast path must equal the plain ones.  The scenarios
 * cover strategy 0 and 1, gaps that leave many elites, the diversity
 * clone and the extinction restart.  Off Windows a message hook also
 * breeds and declares on other populations during every pump: the
 * interrupted call's result must not change (its scratch lives in its own
 * block and on the stack).
 */
#include <vector>

#include "calls.h"
#include "check.h"
#include "unit/fast_fixture.h"
#include "random/random_batch.h"
#include "tesmo32.h"

using tesmo::fast::Path;

namespace {

/* The population a scenario breeds, and the counts it declared. */
struct Scenario {
    int16_t p = 0, n = 0, scalars = 0, pools = 0, enums = 0;
    int16_t poolLength[4] = {}, enumLength[4] = {};
};

/* wideScalars > 0 declares that many scalar chromosomes, of widths 4, 1
 * and 2 bytes in turn with every fifth an integer, in place of a random
 * few: hundreds of bytes of scalar codes, whose crossover runs past a
 * batch of draws, and beyond 2048 bytes, whose mutation makes its firing
 * bits in turns. */
Scenario Build(uint32_t seed, int16_t population, int16_t wideScalars = 0) {
    Rng rng(seed, 3);
    Scenario s;
    s.p = population;
    s.n = (int16_t)(4 + rng.Below(rng.Below(2) ? 30 : 300));
    int16_t seedValue = (int16_t)seed;
    SetGenSeed(&seedValue);
    MakePopulation(&s.p, &s.n);
    s.scalars = wideScalars > 0 ? wideScalars : (int16_t)rng.Below(8);
    for (int16_t c = 0; c < s.scalars; ++c) {
        int16_t integer = (int16_t)(rng.Below(3) == 0), res = (int16_t)(1 + rng.Below(3));
        if (wideScalars > 0) {
            const int16_t turn[3] = {3, 1, 2};
            integer = (int16_t)(c % 5 == 4);
            res = turn[c % 3];
        }
        float hi = integer ? (float)(1 + rng.Below(500)) : 5.0f, lo = integer ? -(float)rng.Below(50) : -5.0f;
        MakeChromosome(&s.p, &c, &res, &hi, &lo, &integer);
    }
    s.enums = (int16_t)rng.Below(3);
    for (int16_t e = 0; e < s.enums; ++e) {
        int16_t length = (int16_t)(2 + rng.Below(60)), kind = (int16_t)rng.Below(2);
        uint16_t values = rng.Below(2) ? (uint16_t)length : (uint16_t)(2 + rng.Below(90));
        MakeEnumChromosome(&s.p, &e, &values, &length, &kind);
        s.enumLength[e] = length;
    }
    s.pools = (int16_t)(s.scalars + s.enums == 0 ? 1 + rng.Below(3) : rng.Below(3));
    for (int16_t q = 0; q < s.pools; ++q) {
        int16_t count = (int16_t)(1 + rng.Below(rng.Below(2) ? 10 : 700)), res = (int16_t)(1 + rng.Below(3));
        float hi = 2.0f, lo = -1.0f;
        MakeChromosomePool(&s.p, &q, &count, &res, &hi, &lo);
        s.poolLength[q] = count;
    }
    int16_t strategy = (int16_t)rng.Below(2);
    float gaps[] = {1.0f, 0.5f, 0.9f, 0.1f, 0.01f};
    float gap = gaps[rng.Below(5)], scaling = 1.5f + (float)rng.Below(5);
    SetStrategy(&s.p, &strategy, &gap, &scaling);
    int16_t kind = 1;
    float cross = (float)rng.Below(11) / 10.0f, mutation = rng.Below(2) ? 0.02f : (float)rng.Below(101) / 100.0f;
    SetOperators(&s.p, &kind, &cross, &mutation);
    int16_t enumKind = (int16_t)rng.Below(2);
    float enumCross = 0.1f + (float)rng.Below(10) / 10.0f, enumMutation = (float)rng.Below(5) / 40.0f;
    SetEnumOperators(&s.p, &enumKind, &enumCross, &enumMutation);
    if (rng.Below(2)) {
        float dp = 0.5f, da = 0.1f;
        SetDiversity(&s.p, &dp, &da);
    }
    if (rng.Below(3) == 0) {
        int16_t threshold = (int16_t)rng.Below(3);
        float rate = 0.05f;
        SetExtinction(&s.p, &threshold, &rate);
    }
    return s;
}

/* Read everything of every individual into the digest and store a fitness
 * for each. */
void ReadAndEvaluate(const Scenario &s, Digest &d, uint32_t generation) {
    for (int16_t i = 0; i < s.n; ++i) {
        float fitness = 1.0f + (float)((i * 7 + generation * 3) % 11);
        for (int16_t c = 0; c < s.scalars; ++c) {
            float v;
            d.Value(GetChromosome((int16_t *)&s.p, &i, &c, &v));
            d.Value(v);
            fitness += v * 0.01f;
        }
        for (int16_t e = 0; e < s.enums; ++e) {
            uint16_t values[64];
            d.Value(GetEnumChromosome((int16_t *)&s.p, &i, &e, values));
            d.Bytes(values, 2u * s.enumLength[e]);
            fitness += (float)(values[0] % 5);
        }
        for (int16_t q = 0; q < s.pools; ++q) {
            std::vector<float> values(s.poolLength[q]);
            d.Value(GetChromosomePool((int16_t *)&s.p, &i, &q, values.data()));
            d.Bytes(values.data(), 4u * values.size());
            fitness += values[0];
        }
        /* Every fifth generation all equal: the scaling refuses them. */
        if (generation % 5 == 4) fitness = 2.0f;
        d.Value(PutFitness((int16_t *)&s.p, &i, &fitness));
    }
}

/* A genome of pools alone (the step's stream of draws takes the short
 * ones), with its settings. */
struct PoolGenome {
    int16_t n, strategy;
    float gap, cross, mutation;
    int16_t pools, count[3], res[3];
};

Scenario BuildPools(const PoolGenome &g, uint32_t seed, int16_t population) {
    Scenario s;
    s.p = population;
    s.n = g.n;
    int16_t seedValue = (int16_t)seed;
    SetGenSeed(&seedValue);
    MakePopulation(&s.p, &s.n);
    s.pools = g.pools;
    for (int16_t q = 0; q < g.pools; ++q) {
        int16_t count = g.count[q], res = g.res[q];
        float hi = 2.0f, lo = -1.0f;
        MakeChromosomePool(&s.p, &q, &count, &res, &hi, &lo);
        s.poolLength[q] = count;
    }
    float gap = g.gap, scaling = 2.0f, cross = g.cross, mutation = g.mutation;
    int16_t strategy = g.strategy, kind = 1;
    SetStrategy(&s.p, &strategy, &gap, &scaling);
    SetOperators(&s.p, &kind, &cross, &mutation);
    return s;
}

std::vector<uint64_t> Run(uint32_t seed, Path path, int16_t wideScalars = 0,
                          const PoolGenome *pools = nullptr) {
    tesmo::fast::ForcePath(path);
    Scenario s = pools ? BuildPools(*pools, seed, 5) : Build(seed, 5, wideScalars);
    std::vector<uint64_t> digests;
    for (uint32_t g = 0; g < 7; ++g) {
        Digest d;
        ReadAndEvaluate(s, d, g);
        d.Value(Reproduce(&s.p));
        uint16_t generation, size, c, q, e;
        GetPopulParam(&s.p, &generation, &size, &c, &q, &e);
        d.Value(generation);
        for (int16_t i = 0; i < s.n; ++i) {
            float f;
            GetFitness(&s.p, &i, &f);
            d.Value(f);
        }
        digests.push_back(d.h);
    }
    /* Where the generator stands: a fresh 32-bit pool's codes. */
    int16_t other = 9, size = 4;
    MakePopulation(&other, &size);
    int16_t q = 0, count = 5, res = 3;
    float hi = 1.0f, lo = 0.0f;
    MakeChromosomePool(&other, &q, &count, &res, &hi, &lo);
    Digest end;
    for (int16_t i = 0; i < size; ++i) {
        float v[5];
        GetChromosomePool(&other, &i, &q, v);
        end.Bytes(v, sizeof v);
    }
    digests.push_back(end.h);
    KillPopulation(&other);
    KillPopulation(&s.p);
    tesmo::fast::ForcePath(tesmo::fast::BestPath());
    return digests;
}

} // namespace

TEST_CASE(generations_on_every_path_equal_the_plain_ones) {
    /* Seeds 300..339, each a scenario; a failing one is printed again. */
    CHECK_SEED(300);
    for (uint32_t seed = 300; seed < 340; ++seed) {
        std::vector<uint64_t> plain = Run(seed, Path::Plain);
        for (Path path : FastPaths()) {
            if (Run(seed, path) != plain) {
                CHECK_SEED(seed);
                std::printf("  path %d differs\n", (int)path);
                CHECK(false);
            }
        }
    }
}

TEST_CASE(wide_scalar_genomes_on_every_path_equal_the_plain_ones) {
    /* 568, 680 and 2155 bytes of codes (the last: two turns of the
     * mutation's firing bits). */
    const struct { uint32_t seed; int16_t scalars; } cases[] = {{400, 250}, {401, 300}, {402, 950}};
    for (const auto &c : cases) {
        std::vector<uint64_t> plain = Run(c.seed, Path::Plain, c.scalars);
        for (Path path : FastPaths())
            if (Run(c.seed, path, c.scalars) != plain) {
                CHECK_SEED(c.seed);
                std::printf("  %d scalar chromosomes: path %d differs\n", c.scalars, (int)path);
                CHECK(false);
            }
    }
}

TEST_CASE(short_pool_genomes_on_every_path_equal_the_plain_ones) {
    /* Pools alone: bred from one stream of draws when every pool has at
     * most 32 elements and an offspring's draws fit the stream's
     * lookahead, else one operator at a time.  Kept offspring (gap below
     * 1), elites (strategy 1: no replacement draw), every code width,
     * several pools, and crossover and mutation at their edges. */
    const PoolGenome genomes[] = {
        {60, 0, 1.0f, 0.8f, 0.02f, 1, {10}, {2}},
        {45, 0, 0.5f, 0.7f, 0.1f, 2, {32, 1}, {1, 1}},
        {50, 1, 0.5f, 0.8f, 0.05f, 3, {16, 17, 3}, {2, 2, 1}},
        {40, 1, 0.9f, 1.0f, 1.0f, 2, {7, 9}, {1, 3}},
        {33, 0, 0.3f, 0.0f, 0.0f, 1, {31}, {1}},
        {30, 0, 1.0f, 1.0f, 0.5f, 1, {32}, {2}},
        /* Past the stream: 33 elements, 32 codes of 4 bytes, two pools
         * of 20 16-bit codes. */
        {30, 0, 1.0f, 0.8f, 0.02f, 1, {33}, {1}},
        {30, 0, 1.0f, 0.8f, 0.02f, 1, {32}, {3}},
        {30, 0, 0.7f, 0.8f, 0.02f, 2, {20, 20}, {2, 2}},
    };
    uint32_t seed = 500;
    for (const PoolGenome &g : genomes) {
        ++seed;
        std::vector<uint64_t> plain = Run(seed, Path::Plain, 0, &g);
        for (Path path : FastPaths())
            if (Run(seed, path, 0, &g) != plain) {
                CHECK_SEED(seed);
                std::printf("  pools genome %u: path %d differs\n", seed - 501, (int)path);
                CHECK(false);
            }
    }
}

TEST_CASE(pool_fill_on_every_path_equals_the_plain_one) {
    /* The library's seed is count * 3 + resolution for each fill. */
    for (int16_t res = 1; res <= 3; ++res) {
        for (int16_t count : {1, 3, 31, 64, 257, 1000}) {
            std::vector<std::vector<float>> results;
            std::vector<Path> paths = FastPaths();
            paths.insert(paths.begin(), Path::Plain);
            for (Path path : paths) {
                tesmo::fast::ForcePath(path);
                int16_t p = 2, n = 7, seed = (int16_t)(count * 3 + res);
                SetGenSeed(&seed);
                MakePopulation(&p, &n);
                int16_t q = 0;
                float hi = 3.0f, lo = -3.0f;
                MakeChromosomePool(&p, &q, &count, &res, &hi, &lo);
                std::vector<float> all;
                for (int16_t i = 0; i < n; ++i) {
                    std::vector<float> v(count);
                    GetChromosomePool(&p, &i, &q, v.data());
                    all.insert(all.end(), v.begin(), v.end());
                }
                /* And where the generator stands after the fill. */
                call::MakeChromosome(p, 0, 1, hi, lo, 0);
                for (int16_t i = 0; i < n; ++i) {
                    float v;
                    call::GetChromosome(p, i, 0, &v);
                    all.push_back(v);
                }
                results.push_back(all);
                KillPopulation(&p);
            }
            for (size_t k = 1; k < results.size(); ++k)
                CHECK(std::memcmp(results[k].data(), results[0].data(), 4 * results[0].size()) == 0);
        }
    }
    tesmo::fast::ForcePath(tesmo::fast::BestPath());
}

#if !defined(_WIN32)
namespace {
/* Breeds and declares on other populations from inside every pump. */
void Meddle(void *) {
    static bool inside = false;
    if (inside) return;
    inside = true;
    int16_t other = 20, size = 6, seed = 77;
    if (MakePopulation(&other, &size) == StatusOk) {
        int16_t q = 0, count = 50, res = 2;
        float hi = 1.0f, lo = 0.0f;
        MakeChromosomePool(&other, &q, &count, &res, &hi, &lo);
        int16_t c = 0, integer = 0;
        MakeChromosome(&other, &c, &res, &hi, &lo, &integer);
    }
    for (int16_t i = 0; i < size; ++i) {
        float f = (float)(i + 1);
        PutFitness(&other, &i, &f);
    }
    float probability = 0.33f;
    int16_t kind = 1;
    SetOperators(&other, &kind, &probability, &probability);
    Reproduce(&other);
    SetGenSeed(&seed);
    inside = false;
}
} // namespace

namespace {
/* The generator state a handler finds at each pump. */
std::vector<uint32_t> statesAtPumps;
void RecordState(void *) {
    int32_t state = 0;
    GetGenState(&state);
    statesAtPumps.push_back((uint32_t)state);
}
} // namespace

TEST_CASE(a_handler_sees_the_same_generator_state_on_every_path) {
    /* The fast paths may hold their draws outside the generator between
     * operators; at a pump the state must be the one-operator-at-a-time
     * state.  A short pool genome (bred from one stream), a long one
     * (its rows asked for ahead) and a random one. */
    const PoolGenome pools[2] = {{40, 0, 0.8f, 0.8f, 0.02f, 1, {10}, {2}},
                                 {30, 0, 0.8f, 0.8f, 0.02f, 1, {100}, {2}}};
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<std::vector<uint32_t>> seen;
        std::vector<Path> paths = FastPaths();
        paths.insert(paths.begin(), Path::Plain);
        for (Path path : paths) {
            statesAtPumps.clear();
            SetMessageHook(RecordState, nullptr);
            Run(600 + (uint32_t)kind, path, 0, kind < 2 ? &pools[kind] : nullptr);
            SetMessageHook(nullptr, nullptr);
            seen.push_back(statesAtPumps);
        }
        CHECK(seen[0].size() > 100);
        for (size_t k = 1; k < seen.size(); ++k) CHECK(seen[k] == seen[0]);
    }
}

TEST_CASE(nested_calls_during_the_pump_change_nothing) {
    /* Seeds 400..409, each a scenario; a failing one is printed again. */
    CHECK_SEED(400);
    for (uint32_t seed = 400; seed < 410; ++seed) {
        std::vector<uint64_t> quiet = Run(seed, tesmo::fast::BestPath());
        SetMessageHook(Meddle, nullptr);
        std::vector<uint64_t> busy = Run(seed, tesmo::fast::BestPath());
        SetMessageHook(nullptr, nullptr);
        int16_t other = 20;
        KillPopulation(&other);
        if (busy != quiet) {
            CHECK_SEED(seed);
            CHECK(false);
        }
    }
}
#endif

CHECK_MAIN()
