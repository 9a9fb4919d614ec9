/*
 * fast_crossover.cpp - pool crossover on batched draws (portable path),
 * the dispatcher, and the selection table.
 *
 * The portable crossover walks the elements as the plain routine does,
 * but its draws come from a DrawReader (eight generator chains side by
 * side) and its firing test is one integer compare against the limit of
 * ChanceLimit instead of a multiplication and a double compare.  The AVX2
 * twin in fast_crossover_avx2.cpp solves the firing/cut chain 64 draws at
 * a time instead (CutDraws).
 *
 * The selection table turns the linear roulette scan (about 3.5 us at
 * N = 2000, twice per offspring) into a binary search over per-position
 * keys built once per generation.
 */
#include "evolution/fast_breeding.h"

#include <cstring>

namespace tesmo::fast {

namespace {

/* Bits below cut from a, cut and above from b, in a code of bits bits. */
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t cut, uint32_t bits) {
    const uint32_t full = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    const uint32_t m = (full << cut) & full; /* cut < bits */
    return (a & ~m) | (b & m);
}

/* The largest float strictly below s, as an order key: keys compare as
 * the floats do, for every float that is not a NaN.  No float lies below
 * s (NaN, or s = -inf): the smallest key, which no target reaches. */
inline int32_t OrderKey(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits >= 0 ? bits : bits ^ 0x7FFFFFFF;
}

constexpr int32_t kNeverKey = (int32_t)0x80000000u;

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

/* The walk for one code width: fixed-size loads and stores, no call. */
template <class Code>
static uint32_t CrossWalk(unsigned char *child, const unsigned char *a, const unsigned char *b,
                          uint32_t count, int32_t limit, uint32_t state) {
    constexpr uint32_t bits = 8 * sizeof(Code);
    constexpr uint32_t shift = bits == 8 ? 12u : bits == 16 ? 11u : 10u;
    DrawReader draws(Path::Portable, state);
    for (uint32_t j = 0; j < count; ++j) {
        if ((int32_t)draws.Next() > limit) continue;
        const uint32_t cut = draws.Next() >> shift;
        Code ca, cb;
        std::memcpy(&ca, a + j * sizeof(Code), sizeof(Code));
        std::memcpy(&cb, b + j * sizeof(Code), sizeof(Code));
        const Code mixed = (Code)Mix(ca, cb, cut, bits);
        std::memcpy(child + j * sizeof(Code), &mixed, sizeof(Code));
    }
    return draws.State();
}

uint32_t CrossRunPortable(unsigned char *child, const unsigned char *a, const unsigned char *b,
                          uint32_t count, uint32_t codeBytes, int32_t limit, uint32_t state) {
    if (codeBytes == 1) return CrossWalk<uint8_t>(child, a, b, count, limit, state);
    if (codeBytes == 2) return CrossWalk<uint16_t>(child, a, b, count, limit, state);
    return CrossWalk<uint32_t>(child, a, b, count, limit, state);
}

uint32_t CrossRun(Path path, unsigned char *child, const unsigned char *a, const unsigned char *b,
                  uint32_t count, uint32_t codeBytes, int32_t limit, uint32_t state) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return CrossRunAvx2(child, a, b, count, codeBytes, limit, state);
#endif
    (void)path;
    return CrossRunPortable(child, a, b, count, codeBytes, limit, state);
}

void PrepareSelection(const float *scaled, uint32_t n, int32_t *keys) {
    /* The running sum exactly as the scan forms it. */
    float running = 0.0f;
    int32_t best = kNeverKey;
    for (uint32_t i = 0; i < n; ++i) {
        double s = (double)scaled[i] + (double)running;
        running = (float)s;
        int32_t k = KeyBelow(s);
        if (k > best) best = k;
        keys[i] = best;
    }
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
