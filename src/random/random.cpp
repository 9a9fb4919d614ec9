/*
 * random.cpp - the generator's state: SetGenSeed, and GetGenState and
 * SetGenState, which save and restore it whole for a checkpoint.
 */
#include "random/random.h"

#include "tesmo32.h"
#include "platform/call_guard.h"

namespace tesmo {

uint32_t randomState;

} // namespace tesmo

/* SetGenSeed: the seed is sign-extended, so -1 gives state 0xFFFFFFFF. */
extern "C" TESMO_API int16_t TESMO_CALL SetGenSeed(int16_t *seed) {
    TESMO_ENTER();
    tesmo::SeedRandom((uint32_t)(int32_t)*seed);
    return StatusOk;
}

/* The whole state, as a signed 32-bit value: VBA and most bindings have no
 * unsigned type of that width. */
extern "C" TESMO_API int16_t TESMO_CALL GetGenState(int32_t *state) {
    TESMO_ENTER();
    *state = (int32_t)tesmo::randomState;
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SetGenState(int32_t *state) {
    TESMO_ENTER();
    tesmo::SeedRandom((uint32_t)*state);
    return StatusOk;
}
