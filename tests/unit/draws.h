/*
 * draws.h - steering the random source in internal tests: the state whose
 * next raw draw is a chosen value, so a test can put an operator exactly at
 * the draw where its behaviour changes.
 */
#ifndef TESMO_TEST_DRAWS_H
#define TESMO_TEST_DRAWS_H

#include "random/random.h"

/* The state one generator step before a state whose raw draw is r. */
inline uint32_t StateBeforeDraw(uint32_t r) {
    uint32_t inverse = 1; /* 214013^-1 mod 2^32 by Newton's iteration */
    for (int i = 0; i < 5; ++i) inverse *= 2u - tesmo::kRandomMultiplier * inverse;
    return ((r << 16) - tesmo::kRandomIncrement) * inverse;
}

/* Make r the next raw draw. */
inline void NextDrawIs(uint32_t r) { tesmo::SeedRandom(StateBeforeDraw(r)); }

#endif
