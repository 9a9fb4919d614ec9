/*
 * random.h - the one random source of the library.
 *
 * A 32-bit linear congruential generator: state = state * 214013 + 2531011
 * (mod 2^32), and a raw draw is bits 16..30 of the new state, 0..32767.
 * Every random decision of every population comes from it, and the order in
 * which an operation consumes draws is part of its behaviour: with the same
 * seed, the same calls give the same populations on every platform.  So
 * each derived draw below consumes exactly the raw draws it says, and every
 * floating-point form is evaluated in double precision as written.
 *
 * The draws are inline: mutation makes one per bit of every code.
 */
#ifndef TESMO_RANDOM_RANDOM_H
#define TESMO_RANDOM_RANDOM_H

#include <cstdint>

#include "limits.h"

namespace tesmo {

/* Read anywhere; written only here, by SeedRandom and the draws. */
extern uint32_t randomState;

constexpr uint32_t kRandomMultiplier = 214013u;
constexpr uint32_t kRandomIncrement = 2531011u;
constexpr double kInverse32767 = 1.0 / 32767.0;     /* 3.0518509475997192e-05 */
constexpr double kMinusTwoOver32767 = -2.0 / 32767.0;

/* The one writer of the state besides the draws below: seeding, the
 * restore after a message pump, and the batch kernels, which draw on a copy
 * and hand back the state after their last draw. */
inline void SeedRandom(uint32_t state) { randomState = state; }

/* One raw draw, 0..32767. */
inline int32_t NextRandom() {
    randomState = randomState * kRandomMultiplier + kRandomIncrement;
    return (int32_t)((randomState >> 16) & 0x7FFFu);
}

/* r / 32767 as r times the double nearest 1/32767: both 0.0 and 1.0 occur. */
inline double UniformDraw() { return (double)NextRandom() * kInverse32767; }

/* Fires unless the uniform draw exceeds p: ties fire, so p = 0 still fires
 * on a zero draw, and a NaN p fires always. */
inline bool ChanceDraw(double p) { return !(UniformDraw() > p); }

/* True for r >= 16384, half of the raw values. */
inline bool CoinDraw() { return UniformDraw() > 0.5; }

/* (n * r) >> 15 in 32 bits: 0..n-1 for 1 <= n <= 65536. */
inline uint32_t IndexDraw(uint32_t n) { return (n * (uint32_t)NextRandom()) >> 15; }

/* The top 3, 4 or 5 bits of a draw: a bit position in a code of w bits. */
inline uint32_t BitPositionDraw(uint32_t w) {
    uint32_t r = (uint32_t)NextRandom();
    return r >> CutShift(w / 8);
}

/* a, then b redrawn until it differs from a; n >= 2. */
inline void DistinctPairDraw(uint32_t n, uint32_t *a, uint32_t *b) {
    *a = IndexDraw(n);
    do *b = IndexDraw(n);
    while (*b == *a);
}

inline uint32_t ByteDraw() { return (uint32_t)NextRandom() & 0xFFu; }

/* A 16-bit code: the top bit from one draw, the low 15 bits from the next. */
inline uint32_t Code16Draw() {
    uint32_t top = CoinDraw() ? 0x8000u : 0u;
    return top + (uint32_t)NextRandom();
}

/* Low half first, then high half: four draws. */
inline uint32_t Code32Draw() {
    uint32_t low = Code16Draw();
    uint32_t high = Code16Draw();
    return high * 65536u + low;
}

/* 1 + r * (-2/32767): 1.0 for r = 0, -1.0 for r = 32767. */
inline double SignedUnitDraw() { return (double)NextRandom() * kMinusTwoOver32767 + 1.0; }

} // namespace tesmo

#endif
