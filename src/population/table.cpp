/*
 * table.cpp - making, killing, finding and describing populations.
 *
 * MakePopulation reserves every fixed region at once (fitness array, the
 * three descriptor tables at their maximum size, index array), so later
 * declarations only append data columns and never move a table.  It fails
 * whole: a refused reservation releases what was made and leaves the slot
 * free, so a later MakePopulation in that slot starts again from offset 0.
 */
#include <array>
#include <initializer_list>

#include "limits.h"
#include "assertions.h"
#include "population/breeding_settings.h"
#include "population/descriptors.h"
#include "population/record.h"
#include "population/slot.h"
#include "population/storage.h"
#include "population/table.h"
#include "platform/call_guard.h"
#include "platform/platform.h"

namespace tesmo {

namespace {

/* The breeding defaults and fresh counters of a new population. */
void SetDefaults(PopulationRecord &r, uint16_t n) {
    r.generation = 0;
    r.populationSize = n;
    r.chromosomeCount = 0;
    r.poolCount = 0;
    r.enumCount = 0;
    r.lastBestFitness = 0.0f;
    r.stagnationCount = 0;
    SetDefaultSettings(r);
}

void ForgetStorage(int p) {
    for (PopulationRecord *r : {&CurrentRecord(p), &NextRecord(p)}) {
        r->inUse = 0;
        r->blockHandle = 0;
        r->blockSize = 0;
    }
}

} // namespace

/* Each block on its own: a refusal of one does not keep the others. */
void ReleaseEveryPopulation() {
    for (int p = 0; p < kPopulationSlots; ++p) {
        for (PopulationRecord *r : {&CurrentRecord(p), &NextRecord(p)})
            if (r->blockHandle != 0) platform::FreeBlock(r->blockHandle);
        ForgetStorage(p);
    }
}

bool CreatePopulation(int p, int n) {
    const std::array<uint32_t, 5> sizes = FixedRegions((uint32_t)n);
    uint32_t offsets[5];
    for (int i = 0; i < 5; ++i) {
        if (!GrowStorage(p, sizes[i], &offsets[i])) {
            DiscardPopulation(p);
            return false;
        }
    }
    for (PopulationRecord *r : {&CurrentRecord(p), &NextRecord(p)}) {
        SetDefaults(*r, (uint16_t)n);
        r->fitnessOffset = offsets[0];
        r->chromosomeTableOffset = offsets[1];
        r->poolTableOffset = offsets[2];
        r->enumTableOffset = offsets[3];
        r->rankOffset = offsets[4];
        r->inUse = 1;
    }
    /* The blocks are zero-filled, which is 0.0 for every fitness; the
     * explicit store keeps that independent of the platform's fill. */
    LockedPopulation view(p);
    for (int i = 0; i < n; ++i) view->curFitness[i] = view->nextFitness[i] = 0.0f;
    return true;
}

void DiscardPopulation(int p) {
    bool currentGone;
    ReleaseStorage(p, &currentGone);
    ForgetStorage(p);
}

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL MakePopulation(int16_t *population, int16_t *size) {
    TESMO_ENTER();
    int p = *population, n = *size;
    if (p < 0 || p >= kPopulationSlots || CurrentRecord(p).inUse) return StatusBadPopulation;
    if (!PopulationSizeAccepted(n)) return StatusBadPopulationSize;
    if (!CreatePopulation(p, n)) return StatusOutOfMemory;
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL KillPopulation(int16_t *population) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    bool currentGone;
    if (!ReleaseStorage(p, &currentGone)) {
        /* A refused current block leaves the population as it was.  A
         * refused next block after the current one went leaves a slot that
         * cannot work any more: it is freed, and the surviving block is
         * dropped rather than ever used again. */
        if (currentGone) ForgetStorage(p);
        return StatusFreeFailed;
    }
    ForgetStorage(p);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetNextPopulation(int16_t *population) {
    TESMO_ENTER();
    for (int p = 0; p < kPopulationSlots; ++p)
        if (!CurrentRecord(p).inUse) {
            *population = (int16_t)p;
            return StatusOk;
        }
    *population = -1;
    return StatusUnavailable;
}

extern "C" TESMO_API int16_t TESMO_CALL GetMaxPopulNum(int16_t *population) {
    TESMO_ENTER();
    *population = 0;
    for (int p = kPopulationSlots - 1; p >= 0; --p)
        if (CurrentRecord(p).inUse) {
            *population = (int16_t)p;
            return StatusOk;
        }
    return StatusNoPopulation;
}

extern "C" TESMO_API int16_t TESMO_CALL GetPopulParam(int16_t *population, uint16_t *generation,
                                                     uint16_t *size, uint16_t *chromosomeCount,
                                                     uint16_t *poolCount, uint16_t *enumCount) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    *generation = r.generation;
    *size = r.populationSize;
    *chromosomeCount = r.chromosomeCount;
    *poolCount = r.poolCount;
    *enumCount = r.enumCount;
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetSize(int16_t *selector, int16_t *size) {
    TESMO_ENTER();
    switch (*selector) {
    case 1: *size = kReportedChromosomeDescriptorSize; return StatusOk;
    case 2: *size = kReportedEnumDescriptorSize; return StatusOk;
    case 3: *size = kReportedRecordSize; return StatusOk;
    case 4: *size = kReportedTablesSize; return StatusOk;
    default: return StatusUnavailable;
    }
}
