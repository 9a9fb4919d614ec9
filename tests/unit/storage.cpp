/*
 * storage.cpp - the pair of storage blocks: fresh layout, growth that is
 * all or nothing, the 32-bit size limit, and MakePopulation failing at each
 * of its five reservations.
 */
#include <cstring>

#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "frame/frame.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "random/random.h"
#include "population/record.h"
#include "population/storage.h"
#include "tesmo32.h"

using namespace tesmo;

/* Free, holding no storage, and refused by every operation that names it. */
static bool SlotFree(int16_t p) {
    uint16_t g, n, c, q, e;
    return !CurrentRecord(p).inUse && !NextRecord(p).inUse && CurrentRecord(p).blockHandle == 0 &&
           NextRecord(p).blockHandle == 0 && CurrentRecord(p).blockSize == 0 &&
           GetPopulParam(&p, &g, &n, &c, &q, &e) == StatusBadPopulation;
}

TEST_CASE(fresh_population_layout) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    for (const PopulationRecord *r : {&CurrentRecord(0), &NextRecord(0)}) {
        CHECK_EQ(r->blockSize, 208032);
        CHECK_EQ(r->fitnessOffset, 0);
        CHECK_EQ(r->chromosomeTableOffset, 16);
        CHECK_EQ(r->poolTableOffset, 180016);
        CHECK_EQ(r->enumTableOffset, 184016);
        CHECK_EQ(r->rankOffset, 208016);
    }
    CHECK(CurrentRecord(0).blockHandle != NextRecord(0).blockHandle);
    /* Both blocks all zero. */
    {
        LockedPopulation v(0);
        bool zero = true;
        for (uint32_t i = 0; i < 208032; ++i) zero = zero && !v->curBase[i] && !v->nextBase[i];
        CHECK(zero);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(make_population_fails_whole_at_each_reservation) {
    /* Five reservations: the first creates two blocks (two calls), the
     * other four resize two blocks each. */
    for (uint32_t k = 1; k <= 10; ++k) {
        platform::FailGrowthAt(k);
        CHECK_EQ(call::MakePopulation(5, 100), StatusOutOfMemory);
        CHECK(SlotFree(5));
    }
    platform::FailGrowthAt(0);
    CHECK_EQ(call::MakePopulation(5, 100), StatusOk); /* and it lays out from offset 0 */
    CHECK_EQ(CurrentRecord(5).fitnessOffset, 0);
    CHECK_EQ(CurrentRecord(5).blockSize, 8u * 100 + 208000);
    CHECK_EQ(call::KillPopulation(5), StatusOk);
}

/* Both kinds of growth: zero-filled, and the one whose caller writes the
 * new region itself (a pool's fill), which fails and keeps contents the
 * same way. */
TEST_CASE(growth_failure_on_next_block_restores_current) {
    for (bool zeroFill : {true, false}) {
        CHECK_EQ(call::MakePopulation(1, 10), StatusOk);
        uint32_t offset;
        CHECK(GrowStorage(1, 10, &offset, zeroFill));
        {
            LockedPopulation v(1);
            std::memset(v->curBase + offset, 0xAB, 10);
            std::memset(v->nextBase + offset, 0xCD, 10);
        }
        const uint32_t size = CurrentRecord(1).blockSize;
        platform::FailGrowthAt(2); /* the current block grows, the next is refused */
        uint32_t unused;
        CHECK(!GrowStorage(1, 1000, &unused, zeroFill));
        CHECK_EQ(CurrentRecord(1).blockSize, size);
        CHECK_EQ(NextRecord(1).blockSize, size);
        /* Growth succeeds afterwards, moving the blocks if it must (8 MiB
         * takes fresh pages): contents and offsets survive and the new tail
         * is zero when asked for. */
        uint32_t tail;
        CHECK(GrowStorage(1, 8u << 20, &tail, zeroFill));
        CHECK_EQ(tail, size);
        CHECK_EQ(CurrentRecord(1).blockSize, size + (8u << 20));
        {
            LockedPopulation v(1);
            bool kept = true, zero = true;
            for (uint32_t i = 0; i < 10; ++i)
                kept = kept && v->curBase[offset + i] == 0xAB && v->nextBase[offset + i] == 0xCD;
            for (uint32_t i = 0; i < (8u << 20); ++i)
                zero = zero && !v->curBase[tail + i] && !v->nextBase[tail + i];
            CHECK(kept);
            CHECK(zero || !zeroFill);
            /* The caller's writes land. */
            std::memset(v->curBase + tail, 0x5A, 8u << 20);
            std::memset(v->nextBase + tail, 0xA5, 8u << 20);
            CHECK(v->curBase[tail + (8u << 20) - 1] == 0x5A && v->nextBase[tail] == 0xA5);
        }
        CHECK_EQ(call::KillPopulation(1), StatusOk);
    }
}

TEST_CASE(growth_beyond_32_bit_offsets_is_refused) {
    CHECK_EQ(call::MakePopulation(2, 4), StatusOk);
    uint32_t offset;
    platform::FailGrowthAt(0);
    CHECK(!GrowStorage(2, 0xFFFFFFFFu, &offset));
    CHECK(!GrowStorage(2, 0x7FFFFFFFu, &offset)); /* offsets must fit a signed field */
    CHECK_EQ(platform::GrowthCount(), 0);          /* refused before asking the platform */
    CHECK_EQ(CurrentRecord(2).blockSize, 208032);
    CHECK_EQ(call::MakeChromosome(2, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(call::KillPopulation(2), StatusOk);
}

TEST_CASE(refused_release) {
    CHECK_EQ(call::MakePopulation(3, 4), StatusOk);
    platform::FailFreeAt(1); /* current block refused: nothing changes */
    CHECK_EQ(call::KillPopulation(3), StatusFreeFailed);
    CHECK(CurrentRecord(3).inUse);
    CHECK_EQ(call::KillPopulation(3), StatusOk);
    CHECK(SlotFree(3));
    CHECK_EQ(call::MakePopulation(3, 4), StatusOk);
    platform::FailFreeAt(2); /* next block refused after the current went */
    CHECK_EQ(call::KillPopulation(3), StatusFreeFailed);
    CHECK(SlotFree(3)); /* the slot is freed; the released block is never used */
    CHECK_EQ(call::MakePopulation(3, 4), StatusOk);
    CHECK_EQ(call::KillPopulation(3), StatusOk);
}

TEST_CASE(second_attach_changes_nothing) {
    CHECK(LibraryInitialised());
    CHECK_EQ(call::MakePopulation(7, 4), StatusOk);
    SeedRandom(99);
    InitialiseLibrary();
    CHECK(CurrentRecord(7).inUse);
    CHECK_EQ(randomState, 99);
    CHECK_EQ(call::KillPopulation(7), StatusOk);
}

CHECK_MAIN()
