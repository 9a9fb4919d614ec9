/*
 * fast_selection.cpp - parent selection without the roulette scan.
 *
 * The scan costs about 3.5 us a pick at N = 2000, twice per offspring.
 * The keys built here once per generation, after the scaling, turn each
 * pick into a binary search that returns the same parent for every
 * target (fast_breeding.h says why).
 */
#include <cstring>

#include "evolution/fast_breeding.h"
#include "random/random.h"

namespace tesmo::fast {

namespace {

constexpr int32_t kNeverKey = (int32_t)0x80000000u;

/* The key of the largest float strictly below s.  When no float lies
 * below s (NaN, or s = -inf): the smallest key, which no target reaches. */
inline int32_t KeyBelow(double s) {
    if (s != s) return kNeverKey;
    float x = (float)s;
    if ((double)x >= s) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        if ((bits & 0x7FFFFFFFu) == 0) {
            bits = 0x80000001u; /* below either zero: the negative denormal */
        } else if (bits == 0xFF800000u) {
            return kNeverKey; /* nothing below -inf */
        } else if ((int32_t)bits > 0) {
            bits -= 1u; /* positive: toward zero (inf becomes the largest float) */
        } else {
            bits += 1u; /* negative: away from zero */
        }
        std::memcpy(&x, &bits, 4);
    }
    return OrderKey(x);
}

} // namespace

void PrepareSelection(const float *scaled, Selection *sel) {
    int32_t *keys = sel->keys;
    const uint32_t n = sel->n;
    /* The running sum exactly as the scan forms it, (float)(f + R) in
     * double, which is the single-precision sum f + R: double rounding of
     * a sum of two floats through a format of at least 2 * 24 + 2 bits
     * gives the correctly rounded float.  So the chain from sum to sum is
     * one single-precision addition; s, for the key, is off it. */
    float running = 0.0f;
    int32_t best = kNeverKey;
    for (uint32_t i = 0; i < n; ++i) {
        const double s = (double)scaled[i] + (double)running;
        running = scaled[i] + running;
        /* The usual sum, positive and not NaN: the float below s is s
         * rounded, one step down when the rounding went up or hit s, and
         * a positive float's key is its bits; no branch on the rounding,
         * which goes either way. */
        uint32_t bits;
        std::memcpy(&bits, &running, 4);
        const int32_t k = bits - 1u < 0x7F800000u ? (int32_t)(bits - ((double)running >= s ? 1u : 0u))
                                                  : KeyBelow(s);
        best = k > best ? k : best;
        keys[i] = best;
    }
    const float total = sel->total;
    sel->bucketed = total >= 0.0f && total - total == 0.0f;
    if (!sel->bucketed) return;
    /* The targets rise with the draw and the keys with the position, so
     * each bucket's entry is the last one's moved on by the keys below its
     * target: counted four at a time, without a branch on each key (a
     * bucket passes about n / kPickBuckets keys, a varying few). */
    uint32_t i = 0;
    for (uint32_t b = 0; b <= kPickBuckets; ++b) {
        const uint32_t r = b < kPickBuckets ? b << kPickBucketShift : 32767u;
        const int32_t t = OrderKey(TargetOf(r, total));
        for (;;) {
            uint32_t below = 0;
#pragma GCC unroll 4
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t at = i + j < n ? i + j : n - 1;
                below += (uint32_t)(i + j < n) & (uint32_t)(keys[at] < t);
            }
            i += below;
            if (below < 4) break;
        }
        sel->first[b] = (uint16_t)(i < n ? i : n - 1);
    }
}

uint32_t PickInBucket(const Selection &sel, uint32_t lo, uint32_t hi, int32_t t) {
    /* The first key at or above the target's in [lo, hi), else hi; the
     * halving is a select, not a branch (which side goes either way). */
    const int32_t *base = sel.keys + lo;
    for (uint32_t len = hi - lo; len > 1;) {
        const uint32_t half = len / 2;
        base = base[half] < t ? base + half : base;
        len -= half;
    }
    return (uint32_t)(base - sel.keys) + (*base < t ? 1u : 0u);
}

uint32_t PickParent(const int32_t *keys, uint32_t n, float target) {
    /* A NaN target exceeds no sum: the scan falls through to N - 1. */
    if (target != target) return n - 1;
    const int32_t t = OrderKey(target);
    /* The first key at or above t; none: N - 1. */
    const int32_t *base = keys;
    uint32_t len = n;
    while (len > 1) {
        const uint32_t half = len / 2;
        base = base[half - 1] < t ? base + half : base;
        len -= half;
    }
    uint32_t i = (uint32_t)(base - keys) + (uint32_t)(*base < t);
    return i < n ? i : n - 1;
}

} // namespace tesmo::fast
