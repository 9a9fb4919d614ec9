/*
 * frame.cpp - population validation, the busy marker, the message pump and
 * load-time start-up.
 */
#include "limits.h"
#include "frame/frame.h"

#include "platform/platform.h"
#include "platform/startup.h"
#include "population/random.h"
#include "population/record.h"
#include "population/table.h"

namespace tesmo {

namespace {
bool initialised;                   /* set once by InitialiseLibrary */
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

/* The random state is kept across the pump: what a message handler draws
 * (a nested declaration or Reproduce on another population, a reseed) does
 * not reach the interrupted call, whose result is then the same however
 * many messages arrive while it works. */
void MessagePump() {
    const uint32_t saved = randomState;
    platform::PumpMessages();
    SeedRandom(saved);
}

void InitialiseLibrary() {
    if (initialised) return;
    ClearPopulationTables();
    SeedRandom(platform::TickCount());
    initialised = true;
}

bool LibraryInitialised() { return initialised; }

void ReleaseLibrary() { ReleaseEveryPopulation(); }

} // namespace tesmo
