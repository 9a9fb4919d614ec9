/*
 * capacity.cpp - the library at its documented limits: all 128 populations
 * in use at once, each with genes, bred and killed; and the largest
 * population, 2000 individuals, with a pool of 10000 32-bit elements
 * (80 MB in each of its two blocks), made, read, bred and killed.
 */
#include <cstdio>
#include <vector>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace {

void Fitness(int16_t p, int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)((i * 37) % n) + 1.0f;
        PutFitness(&p, &i, &f);
    }
}

} // namespace

TEST_CASE(all_128_populations_made_bred_and_killed) {
    int16_t slot = -7;
    CHECK_EQ(GetMaxPopulNum(&slot), StatusNoPopulation);
    for (int16_t p = 0; p < 128; ++p) {
        const int16_t n = (int16_t)(4 + p % 13), res = (int16_t)(1 + p % 3);
        CHECK_EQ(call::MakePopulation(p, n), StatusOk);
        const float hi = (float)(p + 1), lo = -(float)p;
        const int16_t count = (int16_t)(1 + p % 5), len = (int16_t)(2 + p % 7);
        CHECK_EQ(call::MakeChromosome(p, 0, res, hi, lo, 0), StatusOk);
        CHECK_EQ(call::MakeChromosome(p, 1, res, hi, lo, 1), StatusOk);
        CHECK_EQ(call::MakeChromosomePool(p, 0, count, res, hi, lo), StatusOk);
        CHECK_EQ(call::MakeEnumChromosome(p, 0, len + p % 3, len, 1), StatusOk);
    }
    /* Every slot taken. */
    CHECK_EQ(GetNextPopulation(&slot), StatusUnavailable);
    CHECK_EQ(slot, -1);
    CHECK_EQ(GetMaxPopulNum(&slot), StatusOk);
    CHECK_EQ(slot, 127);
    CHECK_EQ(call::MakePopulation(64, 10), StatusBadPopulation);
    for (int generation = 1; generation <= 2; ++generation)
        for (int16_t p = 0; p < 128; ++p) {
            const int16_t n = (int16_t)(4 + p % 13);
            Fitness(p, n);
            CHECK_EQ(Reproduce(&p), StatusOk);
            uint16_t g, size, cc, pc, ec;
            CHECK_EQ(GetPopulParam(&p, &g, &size, &cc, &pc, &ec), StatusOk);
            CHECK_EQ(g, generation);
            CHECK_EQ(size, n);
            CHECK_EQ(cc + pc + ec, 4);
        }
    /* Kill from the middle out: the scans follow. */
    CHECK_EQ(call::KillPopulation(77), StatusOk);
    CHECK_EQ(GetNextPopulation(&slot), StatusOk);
    CHECK_EQ(slot, 77);
    CHECK_EQ(call::MakePopulation(77, 2000), StatusOk); /* the freed slot takes any size */
    for (int16_t p = 127; p >= 0; --p) CHECK_EQ(call::KillPopulation(p), StatusOk);
    CHECK_EQ(GetMaxPopulNum(&slot), StatusNoPopulation);
    CHECK_EQ(slot, 0);
    CHECK_EQ(GetNextPopulation(&slot), StatusOk);
    CHECK_EQ(slot, 0);
}

TEST_CASE(largest_population_with_the_largest_pool) {
    int16_t p = 5, n = 2000, q = 0;
    CHECK_EQ(call::SetGenSeed(11), StatusOk);
    const float hi = 1.0f, lo = -1.0f;
    CHECK_EQ(call::MakePopulation(p, n), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, q, 10000, 3, hi, lo), StatusOk); /* 80 MB a block */
    CHECK_EQ(call::MakeChromosome(p, 0, 1, hi, lo, 0), StatusOk);
    std::vector<float> values(10000);
    /* Every individual's vector is in range, first and last elements set. */
    int outside = 0;
    for (int16_t i = 0; i < n; ++i) {
        CHECK_EQ(GetChromosomePool(&p, &i, &q, values.data()), StatusOk);
        for (float v : values) outside += !(v >= lo && v <= hi);
    }
    CHECK_EQ(outside, 0);
    int16_t last = 1999;
    for (int k = 0; k < 10000; ++k) values[k] = (float)(k % 2000) / 1000.0f - 1.0f;
    CHECK_EQ(PutChromosomePool(&p, &last, &q, values.data()), StatusOk);
    CHECK_EQ(GetChromosomePool(&p, &last, &q, values.data()), StatusOk); /* as coded */
    /* One generation; the best individual is the elite and comes first. */
    Fitness(p, n);
    float best = (float)n * 4;
    CHECK_EQ(PutFitness(&p, &last, &best), StatusOk);
    CHECK_EQ(Reproduce(&p), StatusOk);
    std::vector<float> elite(10000);
    int16_t first = 0;
    CHECK_EQ(GetChromosomePool(&p, &first, &q, elite.data()), StatusOk);
    CHECK(elite == values);
    outside = 0;
    for (int16_t i = 0; i < n; ++i) {
        CHECK_EQ(GetChromosomePool(&p, &i, &q, values.data()), StatusOk);
        for (float v : values) outside += !(v >= lo && v <= hi);
    }
    CHECK_EQ(outside, 0);
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(GetPopulParam(&p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(g, 1);
    CHECK_EQ(size, 2000);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

CHECK_MAIN()
