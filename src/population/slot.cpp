/*
 * slot.cpp - whether a slot is in use, and the busy depth of each slot.
 */
#include "limits.h"
#include "population/record.h"
#include "population/slot.h"

namespace tesmo {

namespace {
uint16_t busyDepth[kPopulationSlots]; /* > 0 while a pumping call works on the slot */
} // namespace

bool PopulationInUse(int p) {
    return p >= 0 && p < kPopulationSlots && CurrentRecord(p).inUse != 0;
}

BusyScope::BusyScope(int p) : population_(p) { ++busyDepth[p]; }
BusyScope::~BusyScope() { --busyDepth[population_]; }

StatusCode CheckWritablePopulation(int p) {
    if (!PopulationInUse(p)) return StatusBadPopulation;
    if (busyDepth[p] != 0) return StatusPopulationBusy;
    return StatusOk;
}

} // namespace tesmo
