/*
 * pump_interval.cpp - how often the long calls pump: the library-wide
 * interval and its setter, SetPumpInterval.
 *
 * Pumping at every individual is what the library promises by default.
 * A host whose queue is costly to ask (under Wine each empty PeekMessageA
 * is a round trip to the server, tens of microseconds, far more than
 * breeding one individual) pumps every k-th point instead.  Results never
 * depend on k: the random state is kept across each pump (MessagePump).
 *
 * The benchmark build (TESMO_BENCH_SWITCHES) has one more switch, which
 * skips every pump, so that a benchmark can time breeding with and
 * without the real pump in one run.  No shipped binary has it.
 */
#include "frame/frame.h"
#include "platform/call_guard.h"

#ifdef TESMO_BENCH_SWITCHES
#include "frame/bench_switches.h"
#endif

namespace tesmo {

namespace {
uint32_t pumpInterval = 1; /* 1..32767 */
} // namespace

#ifdef TESMO_BENCH_SWITCHES
bool benchSkipPump = false;
#endif

PumpPoints::PumpPoints() : interval_(pumpInterval), countdown_(0) {}

void PumpPoints::Point() {
#ifdef TESMO_BENCH_SWITCHES
    if (benchSkipPump) return;
#endif
    if (countdown_ == 0) {
        MessagePump();
        countdown_ = interval_;
    }
    --countdown_;
}

} // namespace tesmo

extern "C" TESMO_API int16_t TESMO_CALL SetPumpInterval(int16_t *positions) {
    TESMO_ENTER();
    const int16_t k = *positions;
    if (k < 1) return StatusBadPumpInterval;
    tesmo::pumpInterval = (uint32_t)k;
    return StatusOk;
}
