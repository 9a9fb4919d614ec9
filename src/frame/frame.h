/*
 * frame.h - what every exported operation has in common.
 *
 * An operation reads its arguments through their addresses, validates the
 * population and then its own arguments in a fixed order, grows storage
 * (declarations only, while unlocked), locks, works, unlocks and returns a
 * 16-bit status.  This header holds the pieces of that bracket that are not
 * storage: population validation, the busy marker and the message pump.
 *
 * Busy marker.  MakeChromosome, MakeEnumChromosome and Reproduce run the
 * host's message handlers in the middle of their work.  While they do, the
 * population they work on is marked busy: a nested call that would change it
 * gets StatusPopulationBusy, a nested read is served (it sees the state
 * before the interrupted call), and other populations are not affected.
 * The random state is restored after each pump, so the interrupted call's
 * result does not depend on what the handlers did.
 */
#ifndef TESMO_FRAME_H
#define TESMO_FRAME_H

#include <cstdint>

#include "tesmo32.h"
#include "limits.h"

namespace tesmo {

using StatusCode = int16_t;

/* True when p names a slot in 0..127 whose current record is in use. */
bool PopulationInUse(int p);

/* Marks population p busy for the life of the scope.  Scopes may nest
 * (a nested call on another population marks that one). */
class BusyScope {
public:
    explicit BusyScope(int p);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
private:
    int population_;
};

/* The first test of every operation that changes a population: the slot
 * must be in use and not busy.  Returns StatusOk or the refusal. */
StatusCode CheckWritablePopulation(int p);

/* The first test of every operation that only reads a population. */
inline StatusCode CheckReadablePopulation(int p) {
    return PopulationInUse(p) ? StatusOk : StatusBadPopulation;
}

/* Dispatch every pending host message; never waits.  The random state is
 * the same after the pump as before it. */
void MessagePump();

/* The pump points of one long call (MakeChromosome, MakeEnumChromosome,
 * Reproduce).  Point() marks one and pumps at the 1st, the (k+1)th, the
 * (2k+1)th ... of them, k being the library-wide interval of
 * SetPumpInterval as it stood when the call began: a handler that changes
 * the interval changes it for later calls, and every call counts afresh,
 * a nested one included. */
class PumpPoints {
public:
    PumpPoints();
    void Point();
private:
    uint32_t interval_;
    uint32_t countdown_; /* points left before the next pump */
};

/* Load-time start-up: frees every slot and seeds the random source from the
 * tick count, once; later calls do nothing. */
void InitialiseLibrary();
bool LibraryInitialised();

} // namespace tesmo

#endif
