/*
 * golden.cpp - one fixed, seeded scenario that walks every gene family and
 * every breeding path (strategy 1 and 0, diversity clone, extinction
 * restart, a refused scaling), folding every status and every value read
 * into one digest.  The same digest is expected on every platform the
 * library builds for: this is the proof that the same seed gives the same
 * populations, bit for bit, everywhere.
 */
#include <cstdio>
#include <cstring>

#include "check.h"
#include "tesmo32.h"

namespace {

/* FNV-1a, 64 bits. */
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void *p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= ((const unsigned char *)p)[i];
            h *= 1099511628211ull;
        }
    }
    void Status(int16_t s) { Bytes(&s, 2); }
    void Float(float f) { Bytes(&f, 4); }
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
    int16_t one = 1, zero = 0, threshold = 4;
    float dp = 0.7f, amp = 0.2f, cross = 0.85f, mut = 0.05f, ecross = 0.9f, emut = 0.1f;
    float rate = 0.3f, gap = 0.75f, scaling = 1.8f, fullGap = 1.0f, two = 2.0f;
    d.Status(SetDiversity(&P, &dp, &amp));
    d.Status(SetOperators(&P, &one, &cross, &mut));
    d.Status(SetEnumOperators(&P, &one, &ecross, &emut));
    int refused = 0, other = 0, restarts = 0;
    for (int g = 0; g < 40; ++g) {
        if (g == 10) d.Status(SetStrategy(&P, &zero, &gap, &scaling));
        if (g == 20) {
            d.Status(SetStrategy(&P, &one, &fullGap, &two));
            d.Status(SetEnumOperators(&P, &zero, &ecross, &emut));
            d.Status(SetExtinction(&P, &threshold, &rate));
        }
        ReadAndEvaluate(d, n, g);
        /* From generation 20 on, the best is pinned so the population
         * stagnates and restarts. */
        if (g >= 20) {
            float pinned = 1000.0f;
            int16_t first = 0;
            d.Status(PutFitness(&P, &first, &pinned));
        }
        int16_t status = Reproduce(&P);
        d.Status(status);
        refused += status == StatusCannotScale;
        other += status != StatusOk && status != StatusCannotScale;
        /* A restart leaves the raw fitness as ranked: the pinned best first. */
        float first;
        int16_t zeroIndex = 0;
        GetFitness(&P, &zeroIndex, &first);
        restarts += status == StatusOk && first == 1000.0f;
        uint16_t gen, size, cc, pc, ec;
        d.Status(GetPopulParam(&P, &gen, &size, &cc, &pc, &ec));
        d.Bytes(&gen, 2);
    }
    CHECK_EQ(refused, 1);
    CHECK_EQ(other, 0);
    CHECK(restarts >= 2);
    d.Status(KillPopulation(&P));
    std::printf("  digest %016llx\n", (unsigned long long)d.h);
    CHECK(d.h == kExpectedDigest);
}

CHECK_MAIN()
