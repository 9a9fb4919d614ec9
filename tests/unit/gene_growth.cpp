/*
 * gene_growth.cpp - declarations and the growth of the storage blocks: a
 * declaration whose growth the platform refuses (first block or second
 * block) returns StatusOutOfMemory and leaves the population exactly as it
 * was, so the same gene number can be declared again; columns follow one
 * another whatever the family; values survive later growths.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "calls.h"
#include "check.h"
#include "population/descriptors.h"
#include "platform/platform.h"
#include "population/record.h"
#include "population/storage.h"
#include "tesmo32.h"

using namespace tesmo;

/* Both blocks, byte for byte, with the counters and sizes of both records. */
struct Image {
    std::vector<unsigned char> cur, next;
    uint32_t sizes[2];
    uint16_t counts[2][3];
    bool operator==(const Image &o) const {
        return cur == o.cur && next == o.next && std::memcmp(sizes, o.sizes, sizeof sizes) == 0 &&
               std::memcmp(counts, o.counts, sizeof counts) == 0;
    }
};
static Image Take(int16_t p) {
    Image m;
    const PopulationRecord *r[2] = {&CurrentRecord(p), &NextRecord(p)};
    for (int k = 0; k < 2; ++k) {
        m.sizes[k] = r[k]->blockSize;
        m.counts[k][0] = r[k]->chromosomeCount;
        m.counts[k][1] = r[k]->poolCount;
        m.counts[k][2] = r[k]->enumCount;
    }
    LockedPopulation v(p);
    m.cur.assign(v->curBase, v->curBase + m.sizes[0]);
    m.next.assign(v->nextBase, v->nextBase + m.sizes[1]);
    return m;
}

/* One family's declaration of gene number k, and a Put that gives its
 * individual 1 a value that no fill is likely to leave there. */
struct Family {
    const char *name;
    int16_t (*declare)(int16_t p, int16_t k);
    int16_t (*put)(int16_t p, int16_t k);
};
static const Family kFamilies[] = {
    {"real chromosome", [](int16_t p, int16_t k) { return call::MakeChromosome(p, k, 3, 1.0f, -1.0f, 0); },
     [](int16_t p, int16_t k) {
         int16_t i = 1;
         float v = 0.123f;
         return PutChromosome(&p, &i, &k, &v);
     }},
    {"integer chromosome", [](int16_t p, int16_t k) { return call::MakeChromosome(p, k, 0, 99.0f, -99.0f, 1); },
     [](int16_t p, int16_t k) {
         int16_t i = 1;
         float v = -42.0f;
         return PutChromosome(&p, &i, &k, &v);
     }},
    {"pool", [](int16_t p, int16_t k) { return call::MakeChromosomePool(p, k, 3, 2, 1.0f, 0.0f); },
     [](int16_t p, int16_t k) {
         int16_t i = 1;
         float v[3] = {0.0f, 0.5f, 1.0f};
         return PutChromosomePool(&p, &i, &k, v);
     }},
    {"enum chromosome", [](int16_t p, int16_t k) { return call::MakeEnumChromosome(p, k, 40000, 4, 1); },
     [](int16_t p, int16_t k) {
         int16_t i = 1;
         uint16_t v[4] = {39999, 1, 2, 3};
         return PutEnumChromosome(&p, &i, &k, v);
     }},
};

TEST_CASE(refused_growth_changes_nothing) {
    /* k = 1 refuses the first block's resize, k = 2 the second block's
     * after the first one grew. */
    for (const Family &f : kFamilies) {
        CHECK_ROW(kFamilies, f, f.name);
        std::printf("  %s\n", f.name);
        CHECK_EQ(call::MakePopulation(0, 6), StatusOk);
        CHECK_EQ(f.declare(0, 0), StatusOk);
        CHECK_EQ(f.put(0, 0), StatusOk);
        const Image before = Take(0);
        for (uint32_t k : {1u, 2u}) {
            platform::FailGrowthAt(k);
            CHECK_EQ(f.declare(0, 1), StatusOutOfMemory);
            CHECK(Take(0) == before);
        }
        platform::FailGrowthAt(0);
        CHECK_EQ(f.declare(0, 1), StatusOk); /* the same number, now granted */
        CHECK_EQ(platform::GrowthCount(), 2); /* one resize per block */
        CHECK_EQ(CurrentRecord(0).blockSize, NextRecord(0).blockSize);
        CHECK(CurrentRecord(0).blockSize > before.sizes[0]);
        const Image after = Take(0);
        /* The new descriptor went into the fixed regions of both blocks. */
        CHECK(std::memcmp(after.cur.data(), before.cur.data(), before.sizes[0]) != 0);
        CHECK(std::memcmp(after.next.data(), before.next.data(), before.sizes[1]) != 0);
        CHECK_EQ(f.put(0, 1), StatusOk);
        CHECK_EQ(call::KillPopulation(0), StatusOk);
    }
}

TEST_CASE(columns_follow_each_other) {
    /* Each declaration's column starts where the previous one ended, in
     * both blocks, whatever the families: the first right after the fixed
     * regions of 8 x N + 208000 bytes. */
    const int16_t n = 7;
    CHECK_EQ(call::MakePopulation(0, n), StatusOk);
    uint32_t expected = 8u * n + 208000u;
    struct Step { int family; uint32_t bytes; };
    const Step steps[] = {
        {0, n * 1u},      /* 8-bit chromosome */
        {1, n * 3u * 4u}, /* 32-bit pool of 3 */
        {2, n * 5u * 2u}, /* enum of length 5 */
        {3, n * 2u},      /* integer chromosome */
        {4, n * 1u * 1u}, /* 8-bit pool of 1 */
        {5, n * 4u},      /* 32-bit chromosome */
        {6, n * 2u * 2u}, /* enum of length 2 */
    };
    int16_t chromosomes = 0, pools = 0, enums = 0;
    for (const Step &s : steps) {
        int32_t offset = -1;
        switch (s.family) {
        case 0: CHECK_EQ(call::MakeChromosome(0, chromosomes++, 1, 1.0f, 0.0f, 0), StatusOk); break;
        case 1: CHECK_EQ(call::MakeChromosomePool(0, pools++, 3, 3, 1.0f, 0.0f), StatusOk); break;
        case 2: CHECK_EQ(call::MakeEnumChromosome(0, enums++, 9, 5, 0), StatusOk); break;
        case 3: CHECK_EQ(call::MakeChromosome(0, chromosomes++, 1, 5.0f, 0.0f, 1), StatusOk); break;
        case 4: CHECK_EQ(call::MakeChromosomePool(0, pools++, 1, 1, 1.0f, 0.0f), StatusOk); break;
        case 5: CHECK_EQ(call::MakeChromosome(0, chromosomes++, 3, 1.0f, 0.0f, 0), StatusOk); break;
        case 6: CHECK_EQ(call::MakeEnumChromosome(0, enums++, 2, 2, 1), StatusOk); break;
        }
        {
            LockedPopulation v(0);
            switch (s.family) {
            case 0: case 3: case 5:
                offset = v->curChromosomes[chromosomes - 1].dataOffset;
                CHECK_EQ(v->nextChromosomes[chromosomes - 1].dataOffset, offset);
                break;
            case 1: case 4:
                offset = v->curPools[pools - 1].dataOffset;
                CHECK_EQ(v->nextPools[pools - 1].dataOffset, offset);
                break;
            default:
                offset = v->curEnums[enums - 1].dataOffset;
                CHECK_EQ(v->nextEnums[enums - 1].dataOffset, offset);
            }
        }
        CHECK_EQ(offset, expected);
        expected += s.bytes;
        CHECK_EQ(CurrentRecord(0).blockSize, expected);
        CHECK_EQ(NextRecord(0).blockSize, expected);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(values_survive_later_growth) {
    /* Values written into each family read back unchanged after growths
     * large enough to move the blocks. */
    int16_t p = 0;
    CHECK_EQ(call::MakePopulation(p, 50), StatusOk);
    const int16_t numbers[] = {0, 1, 0, 0}; /* both chromosomes share a family */
    for (int k = 0; k < 4; ++k) {
        CHECK_EQ(kFamilies[k].declare(p, numbers[k]), StatusOk);
        CHECK_EQ(kFamilies[k].put(p, numbers[k]), StatusOk);
    }
    struct Reading { float scalar[2], pool[3]; uint16_t symbols[4]; };
    auto read = [&]() {
        Reading r{};
        call::GetChromosome(p, 1, 0, &r.scalar[0]);
        call::GetChromosome(p, 1, 1, &r.scalar[1]);
        call::GetChromosomePool(p, 1, 0, r.pool);
        call::GetEnumChromosome(p, 1, 0, r.symbols);
        return r;
    };
    const Reading before = read();
    CHECK_FLOAT_BITS(before.scalar[1], -42.0f);
    CHECK_FLOAT_BITS(before.pool[2], 1.0f);
    CHECK_EQ(before.symbols[0], 39999);
    for (int16_t q = 1; q <= 3; ++q) CHECK_EQ(call::MakeChromosomePool(p, q, 10000, 3, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 1, 500, 500, 1), StatusOk);
    const Reading after = read();
    CHECK(std::memcmp(&before, &after, sizeof before) == 0);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

CHECK_MAIN()
