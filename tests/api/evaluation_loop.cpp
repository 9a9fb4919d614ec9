/*
 * evaluation_loop.cpp - a host's evaluation loop end to end: declare real
 * and integer chromosomes, read every individual's values, store a fitness
 * for each (a sphere function, larger is better), and compare FindBest and
 * CalcMeanFitness with the loop's own computation over the values it
 * stored, generation after generation.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "check.h"
#include "tesmo32.h"

namespace {

struct Gene {
    int16_t resolution;
    float upper, lower;
    int16_t integer;
};

const Gene kGenes[] = {
    {3, 5.12f, -5.12f, 0},
    {2, 3.0f, -2.0f, 0},
    {1, 1.0f, 0.0f, 0},
    {2, 10.0f, -10.0f, 1}, /* integer: the resolution is ignored */
};
constexpr int kGeneCount = sizeof kGenes / sizeof kGenes[0];

/* 100 minus the sum of squares, rounded once to float. */
float Sphere(const float (&v)[kGeneCount]) {
    double s = 0.0;
    for (float x : v) s += (double)x * x;
    return (float)(100.0 - s);
}

} // namespace

TEST_CASE(evaluate_find_best_and_mean_over_generations) {
    int16_t seed = 4242;
    CHECK_SEED(seed);
    CHECK_EQ(SetGenSeed(&seed), StatusOk);

    int16_t p = 0, n = 40;
    CHECK_EQ(GetNextPopulation(&p), StatusOk);
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    for (int16_t c = 0; c < kGeneCount; ++c) {
        Gene g = kGenes[c];
        CHECK_EQ(MakeChromosome(&p, &c, &g.resolution, &g.upper, &g.lower, &g.integer), StatusOk);
    }

    std::vector<float> fitness(n);
    float firstBest = 0.0f, previousBest = 0.0f;
    for (int generation = 0; generation < 12; ++generation) {
        /* Read, check and evaluate every individual. */
        for (int16_t i = 0; i < n; ++i) {
            float v[kGeneCount];
            for (int16_t c = 0; c < kGeneCount; ++c) {
                CHECK_EQ(GetChromosome(&p, &i, &c, &v[c]), StatusOk);
                CHECK(v[c] >= kGenes[c].lower && v[c] <= kGenes[c].upper);
                if (kGenes[c].integer) CHECK(v[c] == std::floor(v[c]));
            }
            fitness[i] = Sphere(v);
            CHECK_EQ(PutFitness(&p, &i, &fitness[i]), StatusOk);
        }
        for (int16_t i = 0; i < n; ++i) {
            float f;
            CHECK_EQ(GetFitness(&p, &i, &f), StatusOk);
            CHECK_FLOAT_BITS(f, fitness[i]);
        }

        /* The loop's own statistics: lowest index of the maximum, and the
         * float running sum in ascending order over N. */
        int16_t ownBest = 0;
        for (int16_t i = 1; i < n; ++i)
            if (fitness[i] > fitness[ownBest]) ownBest = i;
        float sum = 0.0f;
        for (float f : fitness) sum = f + sum;
        const float ownMean = sum / (float)n;

        int16_t best = -1;
        float bestFitness = 0.0f, mean = 0.0f;
        CHECK_EQ(FindBest(&p, &best, &bestFitness), StatusOk);
        CHECK_EQ(CalcMeanFitness(&p, &mean), StatusOk);
        CHECK_EQ(best, ownBest);
        CHECK_FLOAT_BITS(bestFitness, fitness[ownBest]);
        CHECK_FLOAT_BITS(mean, ownMean);
        CHECK(mean <= bestFitness);

        /* With the default elite of one, the previous best comes through
         * unchanged at position 0, so the best never falls. */
        if (generation > 0) {
            CHECK_FLOAT_BITS(fitness[0], previousBest);
            CHECK(bestFitness >= previousBest);
        } else {
            firstBest = bestFitness;
        }
        previousBest = bestFitness;

        CHECK_EQ(Reproduce(&p), StatusOk);
        uint16_t g, size, chromosomes, pools, enums;
        CHECK_EQ(GetPopulParam(&p, &g, &size, &chromosomes, &pools, &enums), StatusOk);
        CHECK_EQ(g, generation + 1);
        CHECK_EQ(size, n);
        CHECK_EQ(chromosomes, kGeneCount);
    }
    /* The sphere's maximum is 100 at the origin. */
    CHECK(firstBest <= previousBest && previousBest <= 100.0f);
    CHECK_EQ(KillPopulation(&p), StatusOk);
}

CHECK_MAIN()
