/*
 * frame.cpp - the message pump, and the start-up and unload that the
 * platform calls (platform/startup.h).
 */
#include "limits.h"
#include "frame/frame.h"

#include "platform/platform.h"
#include "platform/startup.h"
#include "random/random.h"
#include "population/record.h"
#include "population/table.h"

namespace tesmo {

namespace {
bool initialised; /* set once by InitialiseLibrary */
} // namespace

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
