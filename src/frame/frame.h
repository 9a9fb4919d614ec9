/*
 * frame.h - what every exported operation has in common.
 *
 * An operation reads its arguments through their addresses, validates the
 * population and then its own arguments in a fixed order, grows storage
 * (declarations only, while unlocked), locks, works, unlocks and returns a
 * 16-bit status.  This header holds the message pump and its pump points;
 * the population's validation and the busy marker (population/slot.h) come
 * with it, since every operation above population/ needs both.
 *
 * The random state is restored after each pump, so the interrupted call's
 * result does not depend on what the handlers did.
 */
#ifndef TESMO_FRAME_H
#define TESMO_FRAME_H

#include <cstdint>

#include "tesmo32.h"
#include "limits.h"
#include "population/slot.h"

namespace tesmo {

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

} // namespace tesmo

#endif
