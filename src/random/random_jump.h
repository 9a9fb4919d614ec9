/*
 * random_jump.h - the generator seen k draws at a time.
 *
 * The generator is affine, so k steps are one affine map too:
 * state(n + k) = A_k * state(n) + C_k (mod 2^32).  That lets the fast
 * breeding paths put 8, 16 or 32 consecutive draws side by side (SIMD
 * lanes, or independent scalar chains that the CPU overlaps) and still
 * leave the generator exactly where the one-draw-at-a-time code would.
 * The workload that shaped it: mutation of a 2000 x 1000 pool of 16-bit
 * codes, 32 million draws per generation, where the serial chain of
 * multiply-adds was the whole cost.
 *
 * Also here: ChanceLimit, which turns a firing test "uniform draw <= p"
 * into the integer test "raw draw <= limit", found by running the firing
 * predicate itself, never by a formula, so NaN and every rounding edge of
 * r * (1/32767) agree with ChanceDraw by construction.
 */
#ifndef TESMO_RANDOM_JUMP_H
#define TESMO_RANDOM_JUMP_H

#include <cstdint>

#include "random/random.h"

namespace tesmo {

/* The affine map of some number of generator steps. */
struct Jump {
    uint32_t a, c;
    uint32_t Apply(uint32_t state) const { return state * a + c; }
};

/* first, then second. */
constexpr Jump ComposeJumps(Jump first, Jump second) {
    return Jump{second.a * first.a, second.a * first.c + second.c};
}

/* Jumps of 0..64 steps: lane set-up and the tails of every fast kernel;
 * of 64 q steps for q = 0..64, so that any jump below 64 * 65 steps is two
 * look-ups and one composition, with no branch on the count (the fast
 * operators advance by counts that depend on their draws). */
struct JumpTable {
    Jump small[65];
    Jump sixtyFours[65];
    Jump pow2[32]; /* 2^i steps */
    constexpr JumpTable() : small{}, sixtyFours{}, pow2{} {
        Jump j{1u, 0u};
        for (uint32_t k = 0; k <= 64; ++k) {
            small[k] = j;
            j = ComposeJumps(j, Jump{kRandomMultiplier, kRandomIncrement});
        }
        Jump q{1u, 0u};
        for (uint32_t k = 0; k <= 64; ++k) {
            sixtyFours[k] = q;
            q = ComposeJumps(q, small[64]);
        }
        Jump p{kRandomMultiplier, kRandomIncrement};
        for (int i = 0; i < 32; ++i) {
            pow2[i] = p;
            p = ComposeJumps(p, p);
        }
    }
};
inline constexpr JumpTable kJumps{};

/* The map of k steps for any k, from the power-of-two table. */
inline Jump JumpOf(uint32_t k) {
    if (k <= 64) return kJumps.small[k];
    if (k < 64 * 65) return ComposeJumps(kJumps.sixtyFours[k >> 6], kJumps.small[k & 63u]);
    Jump j{1u, 0u};
    for (int i = 0; k != 0; ++i, k >>= 1)
        if (k & 1u) j = ComposeJumps(j, kJumps.pow2[i]);
    return j;
}

/* The state after k more draws from state. */
inline uint32_t AdvanceState(uint32_t state, uint32_t k) { return JumpOf(k).Apply(state); }

/* The raw draw that the step into state yields. */
inline uint32_t RawOfState(uint32_t state) { return (state >> 16) & 0x7FFFu; }

/* The largest raw draw r for which ChanceDraw(p) fires, or -1 when none
 * does (p below 0).  The predicate is monotone in r (r * (1/32767) rounds
 * monotonically), so a binary search over the predicate itself finds the
 * edge; a NaN p fires on every draw and gives 32767.  Fifteen steps: the
 * breeding settings work each limit out once per generation. */
inline int32_t ChanceLimit(double p) {
    auto fires = [p](int32_t r) { return !((double)r * kInverse32767 > p); };
    if (!fires(0)) return -1;
    if (fires(32767)) return 32767;
    int32_t lo = 0, hi = 32767; /* fires(lo), !fires(hi) */
    while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        if (fires(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

/* Lanes of the batch kernels may carry y = 2s instead of the state s: y
 * steps by the same multiplier with twice the increment
 * (2(as + c) = a(2s) + 2c mod 2^32), and the raw draw is y >> 17.  The
 * firing form z = 2s XOR 2^31 steps the same way (the top bit's change
 * cancels, since (a + 1) 2^31 = 0 mod 2^32 for odd a), and "draw at most
 * limit" is then one signed compare of z, with no mask. */
inline Jump DoubledJump(Jump j) { return Jump{j.a, 2u * j.c}; }
inline uint32_t FiringForm(uint32_t state) { return (state + state) ^ 0x80000000u; }
/* z at most this (signed) fires; limit 0..32767. */
inline int32_t FiringThreshold(int32_t limit) {
    return (int32_t)((((uint32_t)limit << 17) | 0x1FFFFu) ^ 0x80000000u);
}

} // namespace tesmo

#endif
