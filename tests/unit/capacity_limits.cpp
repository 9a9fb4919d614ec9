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

#include "calls.h"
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
    const int16_t p = 0, other = 1, n = 2000, small = 6;
    CHECK_EQ(call::MakePopulation(p, n), StatusOk);
    CHECK_EQ(call::MakePopulation(other, small), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(other, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    const std::vector<uint32_t> before = Read(p), otherBefore = Read(other);
    const uint32_t real = CurrentRecord(p).blockSize;

    /* Columns of 2000 x 10000 x 4, 2000 x 500 x 2, 2000 x 4 and 2000 x 1
     * bytes, each one byte too many for the space left. */
    struct Declaration { const char *name; uint32_t bytes; int16_t (*declare)(int16_t); } declarations[] = {
        {"pool", 80000000u, [](int16_t pop) { return call::MakeChromosomePool(pop, 0, 10000, 3, 1.0f, 0.0f); }},
        {"enum", 2000000u, [](int16_t pop) { return call::MakeEnumChromosome(pop, 0, 500, 500, 1); }},
        {"real 32-bit", 8000u, [](int16_t pop) { return call::MakeChromosome(pop, 1, 3, 1.0f, 0.0f, 0); }},
        {"real 8-bit", 2000u, [](int16_t pop) { return call::MakeChromosome(pop, 1, 1, 1.0f, 0.0f, 0); }},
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
    CHECK_EQ(call::MakeChromosomePool(p, 0, 10000, 3, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 500, 500, 1), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 1, 3, 1.0f, 0.0f, 0), StatusOk);
    for (int16_t i = 0; i < n; ++i) call::PutFitness(p, i, (float)(i % 17));
    CHECK_EQ(call::Reproduce(p), StatusOk);
    for (int16_t i = 0; i < small; ++i) call::PutFitness(other, i, (float)i);
    CHECK_EQ(call::Reproduce(other), StatusOk);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
    CHECK_EQ(call::KillPopulation(other), StatusOk);
}

CHECK_MAIN()
