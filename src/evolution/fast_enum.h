/*
 * fast_enum.h - the kernel of the fast enum mutation: how many of a run of
 * firing trials go by before one fires.
 *
 * The enum mutation makes one firing draw per symbol of a chromosome and
 * an exchange for each draw that fires, and with the probabilities tours
 * use (0.01 on 100 cities) one trial in a hundred fires: finding that one
 * is the whole of its cost.  The kernels make the draws and compare them
 * in registers, a group at a time, and stop at the group that holds the
 * first firing draw; nothing is stored.  Same answer on every path.
 */
#ifndef TESMO_EVOLUTION_FAST_ENUM_H
#define TESMO_EVOLUTION_FAST_ENUM_H

#include <cstdint>

#include "random/random_batch.h"

namespace tesmo::fast {

/* Of the count draws after state, the index of the first that is at most
 * limit (a firing trial), or count when none is.  limit -1..32767 (-1:
 * none fires); count any number.  The state is the caller's to advance. */
uint32_t FirstFiring(Path path, uint32_t state, uint32_t count, int32_t limit);
uint32_t FirstFiringPortable(uint32_t state, uint32_t count, int32_t limit);
#if TESMO_AVX2_PATH
uint32_t FirstFiringAvx2(uint32_t state, uint32_t count, int32_t limit);
#endif

} // namespace tesmo::fast

#endif
