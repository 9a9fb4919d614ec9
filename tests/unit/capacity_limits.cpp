/*
 * capacity_limits.cpp - growth past what 32-bit offsets allow.  Reaching
 * it for real would take more than 2 GB per block, so the population's
 * recorded block size is set just below the limit: each declaration whose
 * column would cross it answers StatusOutOfMemory before asking the
 * platform for anything, what the host reads is unchanged, and once the
 * true size is back the same declarations succeed and the population
 * breeds.  A population beside it is not affected.
 */
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "check.h"
#include "platform/platform.h"
#include "population/record.h"
#include "population/storage.h"
#include "tesmo32.h"

using namespace tesmo;

namespace {

std::vector<uint32_t> Read(int16_t p) {
    std::vector<uint32_t> w;
    uint16_t g, n, cc, pc, ec;
    CHECK_EQ(GetPopulParam(&p, &g, &n, &cc, &pc, &ec), StatusOk);
    for (uint32_t x : {(uint32_t)g, (uint32_t)n, (uint32_t)cc, (uint32_t)pc, (uint32_t)ec}) w.push_back(x);
    std::vector<float> pool(10000);
    std::vector<uint16_t> symbols(500);
    for (int16_t i = 0; i < (int16_t)n; ++i) {
        float f;
        GetFitness(&p, &i, &f);
        w.push_back(check::FloatBits(f));
        for (int16_t c = 0; c < (int16_t)cc; ++c) {
            GetChromosome(&p, &i, &c, &f);
            w.push_back(check::FloatBits(f));
        }
        for (int16_t q = 0; q < (int16_t)pc; ++q) {
            GetChromosomePool(&p, &i, &q, pool.data());
            w.push_back(check::FloatBits(pool[0]));
        }
        for (int16_t e = 0; e < (int16_t)ec; ++e) {
            GetEnumChromosome(&p, &i, &e, symbols.data());
            w.push_back(symbols[0]);
        }
    }
    return w;
}

} // namespace

TEST_CASE(declarations_past_32_bit_offsets_are_refused) {
    int16_t p = 0, other = 1, n = 2000, small = 6;
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    CHECK_EQ(MakePopulation(&other, &small), StatusOk);
    int16_t c = 0, q = 0, e = 0, one = 1, zero = 0, res3 = 3, count = 10000, len = 500;
    uint16_t values = 500;
    float hi = 1.0f, lo = 0.0f;
    CHECK_EQ(MakeChromosome(&p, &c, &one, &hi, &lo, &zero), StatusOk);
    CHECK_EQ(MakeChromosome(&other, &c, &one, &hi, &lo, &zero), StatusOk);
    const std::vector<uint32_t> before = Read(p), otherBefore = Read(other);
    const uint32_t real = CurrentRecord(p).blockSize;

    /* Columns of 2000 x 10000 x 4, 2000 x 500 x 2, 2000 x 4 and 2000 x 1
     * bytes, each one byte too many for the space left. */
    struct Declaration { const char *name; uint32_t bytes; int16_t (*declare)(int16_t); } declarations[] = {
        {"pool", 80000000u, [](int16_t pop) {
             int16_t q0 = 0, cnt = 10000, r = 3;
             float h = 1, l = 0;
             return MakeChromosomePool(&pop, &q0, &cnt, &r, &h, &l);
         }},
        {"enum", 2000000u, [](int16_t pop) {
             int16_t e0 = 0, ln = 500, k = 1;
             uint16_t v = 500;
             return MakeEnumChromosome(&pop, &e0, &v, &ln, &k);
         }},
        {"real 32-bit", 8000u, [](int16_t pop) {
             int16_t c1 = 1, r = 3, z = 0;
             float h = 1, l = 0;
             return MakeChromosome(&pop, &c1, &r, &h, &l, &z);
         }},
        {"real 8-bit", 2000u, [](int16_t pop) {
             int16_t c1 = 1, r = 1, z = 0;
             float h = 1, l = 0;
             return MakeChromosome(&pop, &c1, &r, &h, &l, &z);
         }},
    };
    for (const Declaration &d : declarations) {
        CHECK_ROW(declarations, d, d.name);
        std::printf("  %s\n", d.name);
        for (uint64_t size : {kMaxBlockSize - d.bytes + 1, kMaxBlockSize, (uint64_t)0xFFFFFFFFu}) {
            WriteBoth(p, blockSize, (uint32_t)size);
            platform::FailGrowthAt(0); /* counts from here */
            CHECK_EQ(d.declare(p), StatusOutOfMemory);
            CHECK_EQ(platform::GrowthCount(), 0); /* refused without asking the platform */
            CHECK_EQ(CurrentRecord(p).blockSize, (uint32_t)size);
            CHECK_EQ(NextRecord(p).blockSize, (uint32_t)size);
            WriteBoth(p, blockSize, real);
            CHECK(Read(p) == before);
        }
    }
    CHECK(Read(other) == otherBefore);

    /* With the true size back, the same numbers are declared and bred. */
    c = 1;
    CHECK_EQ(MakeChromosomePool(&p, &q, &count, &res3, &hi, &lo), StatusOk);
    CHECK_EQ(MakeEnumChromosome(&p, &e, &values, &len, &one), StatusOk);
    CHECK_EQ(MakeChromosome(&p, &c, &res3, &hi, &lo, &zero), StatusOk);
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)(i % 17);
        PutFitness(&p, &i, &f);
    }
    CHECK_EQ(Reproduce(&p), StatusOk);
    for (int16_t i = 0; i < small; ++i) {
        float f = (float)i;
        PutFitness(&other, &i, &f);
    }
    CHECK_EQ(Reproduce(&other), StatusOk);
    CHECK_EQ(KillPopulation(&p), StatusOk);
    CHECK_EQ(KillPopulation(&other), StatusOk);
}

CHECK_MAIN()
