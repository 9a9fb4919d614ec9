/*
 * golden.cpp - one fixed, seeded scenario that walks every gene family and
 * every breeding path (strategy 1 and 0, diversity clone, extinction
 * restart, a refused scaling), folding every status and every value read
 * into one digest, checked after every generation.  The same digests are
 * expected on every platform the library builds for: this is the proof
 * that the same seed gives the same populations, bit for bit, everywhere.
 */
#include <cstdio>
#include <cstring>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace {

/* The digest after each generation's step, and at the end: the first one
 * that differs names the generation where the populations part. */
const uint64_t kGenerationDigests[40] = {
    0xec7b257cb42e9c5bull, 0xfa664cbab0031186ull, 0x4316f0bfced78111ull,
    0xcd0448351c6ae840ull, 0xfaea7e7463e9d9d1ull, 0x3cf533fde3e972b6ull,
    0xb884141bdab61dd2ull, 0xa1f152502db8efdcull, 0x9e7a37c45c3d816aull,
    0x99f4bb3ae11c1ec7ull, 0xe92323c705b230ebull, 0x4d81ff37bf38f661ull,
    0x5a62698a1da0db56ull, 0xa1a3c5bc22f492bcull, 0xbedbf847895f9965ull,
    0xc6f07fa78ca7e796ull, 0x15721ebbb8e80d5full, 0xb8a22b9e79a32888ull,
    0xec8ed876f222a2d4ull, 0xb39947ac31325bdfull, 0xc04325165f187eb0ull,
    0x809d5c8a337b850dull, 0xbda1fece85e56c77ull, 0x0de33d9d1e0602bdull,
    0x4cb112dcf0021b6aull, 0x6d46dc11534c1582ull, 0xf0249b28ec179b5eull,
    0x059bba58224c9702ull, 0x0987c36a516cdf7aull, 0x6af4430118c4aae9ull,
    0x75ca8d6f490d3a79ull, 0x5f1888a9b3d005b7ull, 0xca4433ec46a13080ull,
    0x2d6b53730b146a9cull, 0x7e2be116ecb9961eull, 0x9c6ea0b8751527a7ull,
    0xb6f9a18e5f648a02ull, 0x661fe1d2313e434aull, 0x717f9b6d57b93efdull,
    0x6763d0b7ed6913ffull,
};
const uint64_t kExpectedDigest = 0xcc73f9cb5a8d50d7ull;

int16_t P = 3;

void Declare(Digest &d) {
    struct { int16_t res; float hi, lo; int16_t integer; } scalars[] = {
        {1, 1.0f, 0.0f, 0}, {2, 5.0f, -5.0f, 0}, {3, 1000.0f, -1.0f, 0},
        {0, 10.2f, -3.5f, 1}, {2, 1.5f, 0.5f, 1}, {2, 300.0f, -300.0f, 1},
    };
    for (int16_t c = 0; c < 6; ++c)
        d.Status(MakeChromosome(&P, &c, &scalars[c].res, &scalars[c].hi, &scalars[c].lo,
                                &scalars[c].integer));
    struct { uint16_t values; int16_t length, kind; } enums[] = {{12, 12, 1}, {7, 5, 0}, {40000, 6, 1}};
    for (int16_t e = 0; e < 3; ++e)
        d.Status(MakeEnumChromosome(&P, &e, &enums[e].values, &enums[e].length, &enums[e].kind));
    struct { int16_t count, res; float hi, lo; } pools[] = {{9, 1, 2.0f, -2.0f}, {4, 3, 1.0f, 0.0f}};
    for (int16_t q = 0; q < 2; ++q)
        d.Status(MakeChromosomePool(&P, &q, &pools[q].count, &pools[q].res, &pools[q].hi,
                                    &pools[q].lo));
}

/* Read every value of every individual into the digest and return a
 * fitness for each, stored with PutFitness. */
void ReadAndEvaluate(Digest &d, int16_t n, int generation) {
    for (int16_t i = 0; i < n; ++i) {
        float fitness = 0;
        for (int16_t c = 0; c < 6; ++c) {
            float v;
            d.Status(GetChromosome(&P, &i, &c, &v));
            d.Float(v);
            fitness += v * (c + 1) * 0.01f;
        }
        for (int16_t e = 0; e < 3; ++e) {
            uint16_t s[12];
            d.Status(GetEnumChromosome(&P, &i, &e, s));
            uint16_t count, length;
            GetEnumChromosomeParm(&P, &e, &count, &length);
            d.Bytes(s, 2u * length);
            fitness += (float)(s[0] % 16) * 0.1f;
        }
        for (int16_t q = 0; q < 2; ++q) {
            float v[9];
            d.Status(GetChromosomePool(&P, &i, &q, v));
            d.Bytes(v, q == 0 ? 36 : 16);
            fitness += v[0];
        }
        /* Generation 6 stores equal values: the scaling refuses them. */
        if (generation == 6) fitness = 1.0f;
        d.Status(PutFitness(&P, &i, &fitness));
    }
    int16_t best;
    float bestFitness, mean;
    d.Status(FindBest(&P, &best, &bestFitness));
    d.Bytes(&best, 2);
    d.Float(bestFitness);
    d.Status(CalcMeanFitness(&P, &mean));
    d.Float(mean);
}

} // namespace

TEST_CASE(same_seed_same_digest_everywhere) {
    Digest d;
    int16_t seed = 1977, n = 24;
    d.Status(SetGenSeed(&seed));
    d.Status(MakePopulation(&P, &n));
    Declare(d);
    d.Status(call::SetDiversity(P, 0.7f, 0.2f));
    d.Status(call::SetOperators(P, 1, 0.85f, 0.05f));
    d.Status(call::SetEnumOperators(P, 1, 0.9f, 0.1f));
    int refused = 0, other = 0, restarts = 0, firstDiffering = -1;
    for (int g = 0; g < 40; ++g) {
        if (g == 10) d.Status(call::SetStrategy(P, 0, 0.75f, 1.8f));
        if (g == 20) {
            d.Status(call::SetStrategy(P, 1, 1.0f, 2.0f));
            d.Status(call::SetEnumOperators(P, 0, 0.9f, 0.1f));
            d.Status(call::SetExtinction(P, 4, 0.3f));
        }
        ReadAndEvaluate(d, n, g);
        /* From generation 20 on, the best is pinned so the population
         * stagnates and restarts. */
        if (g >= 20) d.Status(call::PutFitness(P, 0, 1000.0f));
        int16_t status = Reproduce(&P);
        d.Status(status);
        refused += status == StatusCannotScale;
        other += status != StatusOk && status != StatusCannotScale;
        /* A restart leaves the raw fitness as ranked: the pinned best first. */
        float first;
        call::GetFitness(P, 0, &first);
        restarts += status == StatusOk && first == 1000.0f;
        uint16_t gen, size, cc, pc, ec;
        d.Status(GetPopulParam(&P, &gen, &size, &cc, &pc, &ec));
        d.Bytes(&gen, 2);
        if (d.h != kGenerationDigests[g] && firstDiffering < 0) {
            firstDiffering = g;
            std::printf("  generation %d: digest %016llx, expected %016llx\n", g,
                        (unsigned long long)d.h, (unsigned long long)kGenerationDigests[g]);
        }
    }
    CHECK_EQ(firstDiffering, -1);
    CHECK_EQ(refused, 1);
    CHECK_EQ(other, 0);
    CHECK(restarts >= 2);
    d.Status(KillPopulation(&P));
    std::printf("  digest %016llx\n", (unsigned long long)d.h);
    CHECK(d.h == kExpectedDigest);
}

CHECK_MAIN()
