/*
 * random.cpp - the generator's state and SetGenSeed.
 */
#include "population/random.h"

#include "tesmo32.h"

namespace tesmo {

uint32_t randomState;

} // namespace tesmo

/* SetGenSeed: the seed is sign-extended, so -1 gives state 0xFFFFFFFF. */
extern "C" TESMO_API int16_t TESMO_CALL SetGenSeed(int16_t *seed) {
    tesmo::SeedRandom((uint32_t)(int32_t)*seed);
    return StatusOk;
}
