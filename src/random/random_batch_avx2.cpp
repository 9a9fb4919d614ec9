/*
 * random_batch_avx2.cpp - the batch kernels with eight draws per AVX2
 * register.
 *
 * Each register holds eight generator states, each lane a fixed number of
 * draws ahead of the kernel's starting state, and every lane steps by the
 * same jump (A_32 or A_64) per round.  Eight registers in flight hide the
 * multiply's latency.  Which draw a lane holds is chosen so that the
 * saturating packs that narrow 32-bit lanes to 16 or 8 bits, which work
 * inside each 128-bit half, come out in draw order: no shuffle is needed
 * after them.  The workloads that shaped it: 32 million mutation draws per
 * generation (compare, pack, one movemask per 32 draws) and the 80 million
 * draws of a 2000 x 10000 fill of 32-bit codes.
 *
 * Compiled only where TESMO_AVX2_PATH is set; the functions carry their
 * own target attribute and run only after the CPU check of
 * random_batch.cpp.
 */
#include "limits.h"
#include "random/lanes_avx2.h"
#include "random/random_batch.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

#include <cstring>

namespace tesmo::fast {

namespace {

/* Lane l of register v holds draw Index(v, l) of its round.  Packs of
 * (r0, r1) then (r2, r3) to bytes give byte b = draw b. */
constexpr uint32_t BytePackDraw(uint32_t v, uint32_t l) { return l < 4 ? 4 * v + l : 16 + 4 * v + (l - 4); }

/* Registers whose lanes hold the states of the given draws after state:
 * draw d is the state after d + 1 steps. */
TESMO_AVX2_TARGET inline __m256i LaneStates(uint32_t state, const uint32_t (&draw)[8]) {
    alignas(32) uint32_t s[8];
    for (int l = 0; l < 8; ++l) s[l] = kJumps.small[draw[l] + 1].Apply(state);
    return _mm256_load_si256((const __m256i *)s);
}

/* The firing form of random_jump.h, eight lanes at once (the doubled one
 * is in lanes_avx2.h). */
TESMO_AVX2_TARGET inline __m256i FiringForms(__m256i s) {
    return _mm256_xor_si256(_mm256_add_epi32(s, s), _mm256_set1_epi32((int)0x80000000u));
}



struct Lanes {
    uint32_t draw[8];
};

/* The firing bits of the 32 draws that x[0..3] hold (one group in the
 * byte-pack layout, lanes in the z form of FiringForm), bit i for draw i
 * of the group; then those four registers stepped by (a, c), the jump
 * that the caller's round makes (64 draws in FlipBitsAvx2, whose round is
 * two such groups, FireMask64). */
TESMO_AVX2_TARGET inline uint32_t FireMask32(__m256i *x, __m256i a, __m256i c, __m256i threshold) {
    /* All ones where the draw does not fire; packed as soon as made, so
     * few registers are live. */
    const __m256i g01 = _mm256_packs_epi32(_mm256_cmpgt_epi32(x[0], threshold),
                                           _mm256_cmpgt_epi32(x[1], threshold));
    const __m256i g23 = _mm256_packs_epi32(_mm256_cmpgt_epi32(x[2], threshold),
                                           _mm256_cmpgt_epi32(x[3], threshold));
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) x[v] = Step(x[v], a, c);
    return ~(uint32_t)_mm256_movemask_epi8(_mm256_packs_epi16(g01, g23));
}

#if defined(__i386__)
/* The firing bits of the 32 draws that x holds, x left as it is. */
TESMO_AVX2_TARGET inline uint32_t FireMask32Of(const __m256i *x, __m256i threshold) {
    const __m256i g01 = _mm256_packs_epi32(_mm256_cmpgt_epi32(x[0], threshold),
                                           _mm256_cmpgt_epi32(x[1], threshold));
    const __m256i g23 = _mm256_packs_epi32(_mm256_cmpgt_epi32(x[2], threshold),
                                           _mm256_cmpgt_epi32(x[3], threshold));
    return ~(uint32_t)_mm256_movemask_epi8(_mm256_packs_epi16(g01, g23));
}
#endif

TESMO_AVX2_TARGET inline uint64_t FireMask64(__m256i *x, __m256i a, __m256i c, __m256i threshold) {
    const uint32_t lo = FireMask32(x, a, c, threshold);
    const uint32_t hi = FireMask32(x + 4, a, c, threshold);
    return (uint64_t)hi << 32 | lo;
}

constexpr LaneJumps kFlipLanes = MakeLaneJumps<BytePackDraw, 8>();


} // namespace

TESMO_AVX2_TARGET void RawLanesStart(RawLanes &lanes, uint32_t state) {
    __m256i x[4];
    RawLanesAt(x, state);
#pragma GCC unroll 4
    for (uint32_t v = 0; v < 4; ++v) _mm256_store_si256((__m256i *)(lanes.y + 8 * v), x[v]);
}

TESMO_AVX2_TARGET void RawLanesNext(RawLanes &lanes, uint16_t *out, uint32_t count) {
    __m256i x[4];
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) x[v] = _mm256_load_si256((const __m256i *)(lanes.y + 8 * v));
    __m256i a, c;
    RawRoundJump(&a, &c);
    for (uint32_t i = 0; i + 32 <= count; i += 32) {
        __m256i lo, hi;
        RawRound(x, a, c, &lo, &hi);
        _mm256_storeu_si256((__m256i *)(out + i), lo);
        _mm256_storeu_si256((__m256i *)(out + i + 16), hi);
    }
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) _mm256_store_si256((__m256i *)(lanes.y + 8 * v), x[v]);
}

TESMO_AVX2_TARGET uint32_t RawDrawsAvx2(uint32_t state, uint16_t *out, uint32_t count) {
    RawLanes lanes;
    RawLanesStart(lanes, state);
    RawLanesNext(lanes, out, count);
    return AdvanceState(state, count);
}

TESMO_AVX2_TARGET uint32_t FlipBitsAvx2(unsigned char *bytes, uint32_t byteCount, int32_t limit,
                                 uint32_t state) {
    /* Eight registers: 64 draws per round, two groups of 32 whose packs
     * give one movemask each. */
    /* Nothing fires below limit 0: the bytes stay, the draws are made. */
    if (limit < 0) return AdvanceState(state, 8u * byteCount);
#if defined(__i386__)
    /* i686 has eight vector registers, too few for eight lane registers
     * carried from round to round and the work on them: they would live
     * in memory, and each round would wait for its stores to reach the
     * next round's loads.  So only the four registers of draws 0..31 of a
     * round are carried (64 draws on per round); those of draws 32..63 are
     * derived from them, 32 draws on, and dropped.  The multiplies per
     * round stay eight, the constants are read from memory. */
    __m256i x[4];
    const __m256i s = _mm256_set1_epi32((int)state);
#pragma GCC unroll 4
    for (uint32_t v = 0; v < 4; ++v) x[v] = FiringForms(LaneStatesFrom(kFlipLanes, v, s));
    const Jump j32 = DoubledJump(kJumps.small[32]), j64 = DoubledJump(kJumps.small[64]);
    const __m256i a32 = _mm256_set1_epi32((int)j32.a), c32 = _mm256_set1_epi32((int)j32.c);
    const __m256i a64 = _mm256_set1_epi32((int)j64.a), c64 = _mm256_set1_epi32((int)j64.c);
    const __m256i threshold = _mm256_set1_epi32(FiringThreshold(limit));
    uint32_t i = 0;
    for (;; i += 8) {
        const uint32_t lo = FireMask32Of(x, threshold);
        __m256i y[4];
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) y[v] = Step(x[v], a32, c32);
        const uint32_t hi = FireMask32Of(y, threshold);
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) x[v] = Step(x[v], a64, c64);
        uint64_t m = (uint64_t)hi << 32 | lo;
        if (i + 8 > byteCount) {
            for (; i < byteCount; ++i, m >>= 8) bytes[i] = (unsigned char)(bytes[i] ^ (unsigned char)m);
            break;
        }
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        w ^= m;
        std::memcpy(bytes + i, &w, 8);
    }
    return AdvanceState(state, 8u * byteCount);
#else
    __m256i x[8];
    const __m256i s = _mm256_set1_epi32((int)state);
#pragma GCC unroll 8
    for (uint32_t v = 0; v < 8; ++v) x[v] = FiringForms(LaneStatesFrom(kFlipLanes, v, s));
    const __m256i a = _mm256_set1_epi32((int)kJumps.small[64].a);
    const __m256i c = _mm256_set1_epi32((int)(2u * kJumps.small[64].c));
    const __m256i threshold = _mm256_set1_epi32(FiringThreshold(limit));
    uint32_t i = 0;
    for (; i + 8 <= byteCount; i += 8) {
        uint64_t m = FireMask64(x, a, c, threshold), w;
        std::memcpy(&w, bytes + i, 8);
        w ^= m;
        std::memcpy(bytes + i, &w, 8);
    }
    if (i < byteCount) {
        uint64_t m = FireMask64(x, a, c, threshold);
        for (; i < byteCount; ++i, m >>= 8) bytes[i] = (unsigned char)(bytes[i] ^ (unsigned char)m);
    }
    return AdvanceState(state, 8u * byteCount);
#endif
}

/* The fill of each code width, as many whole rounds as count holds;
 * each returns how many codes it filled and leaves *state after their
 * draws.  The portable kernel fills the rest. */
TESMO_AVX2_TARGET static uint32_t Fill8(unsigned char *first, unsigned char *second, uint32_t count,
                                        uint32_t *state) {
    uint32_t done = 0;
    /* 64 codes of one draw per round, bytes in draw order. */
    __m256i x[8];
    for (uint32_t v = 0; v < 8; ++v)
        x[v] = LaneStatesFrom(kFlipLanes, v, _mm256_set1_epi32((int)*state));
    const __m256i a = _mm256_set1_epi32((int)kJumps.small[64].a);
    const __m256i c = _mm256_set1_epi32((int)kJumps.small[64].c);
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    for (; done + 64 <= count; done += 64) {
        __m256i r[8];
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v) {
            r[v] = _mm256_and_si256(_mm256_srli_epi32(x[v], 16), low8);
            x[v] = Step(x[v], a, c);
        }
        __m256i lo = _mm256_packus_epi16(_mm256_packus_epi32(r[0], r[1]), _mm256_packus_epi32(r[2], r[3]));
        __m256i hi = _mm256_packus_epi16(_mm256_packus_epi32(r[4], r[5]), _mm256_packus_epi32(r[6], r[7]));
        _mm256_storeu_si256((__m256i *)(first + done), lo);
        _mm256_storeu_si256((__m256i *)(first + done + 32), hi);
        _mm256_storeu_si256((__m256i *)(second + done), lo);
        _mm256_storeu_si256((__m256i *)(second + done + 32), hi);
    }
    *state = AdvanceState(*state, done);
    return done;
}

TESMO_AVX2_TARGET static uint32_t Fill16(unsigned char *first, unsigned char *second, uint32_t count,
                                         uint32_t *state) {
    uint32_t done = 0;
    /* 32 codes of two draws per round: register pair (2g, 2g + 1)
     * holds the coin and the low bits of the codes that the word pack
     * of group g puts in order. */
    __m256i x[8];
    for (uint32_t g = 0; g < 4; ++g)
        for (uint32_t q = 0; q < 2; ++q) {
            Lanes lanes{};
            for (uint32_t l = 0; l < 8; ++l)
                lanes.draw[l] = 2 * WordPackDraw(g, l) + q;
            x[2 * g + q] = LaneStates(*state, lanes.draw);
        }
    const __m256i a = _mm256_set1_epi32((int)kJumps.small[64].a);
    const __m256i c = _mm256_set1_epi32((int)kJumps.small[64].c);
    const __m256i top = _mm256_set1_epi32(0x8000), low15 = _mm256_set1_epi32(0x7FFF);
    for (; done + 32 <= count; done += 32) {
        __m256i code[4];
#pragma GCC unroll 8
        for (int g = 0; g < 4; ++g) {
            code[g] = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x[2 * g], 15), top),
                                      _mm256_and_si256(_mm256_srli_epi32(x[2 * g + 1], 16), low15));
            x[2 * g] = Step(x[2 * g], a, c);
            x[2 * g + 1] = Step(x[2 * g + 1], a, c);
        }
        __m256i lo = _mm256_packus_epi32(code[0], code[1]);
        __m256i hi = _mm256_packus_epi32(code[2], code[3]);
        _mm256_storeu_si256((__m256i *)(first + 2 * done), lo);
        _mm256_storeu_si256((__m256i *)(first + 2 * done + 32), hi);
        _mm256_storeu_si256((__m256i *)(second + 2 * done), lo);
        _mm256_storeu_si256((__m256i *)(second + 2 * done + 32), hi);
    }
    *state = AdvanceState(*state, 2 * done);
    return done;
}

TESMO_AVX2_TARGET static uint32_t Fill32(unsigned char *first, unsigned char *second, uint32_t count,
                                         uint32_t *state) {
    uint32_t done = 0;
    /* 16 codes of four draws per round: register 4h + q holds draw q
     * of codes 8h .. 8h + 7. */
    __m256i x[8];
    for (uint32_t h = 0; h < 2; ++h)
        for (uint32_t q = 0; q < 4; ++q) {
            Lanes lanes{};
            for (uint32_t l = 0; l < 8; ++l) lanes.draw[l] = 4 * (8 * h + l) + q;
            x[4 * h + q] = LaneStates(*state, lanes.draw);
        }
    const __m256i a = _mm256_set1_epi32((int)kJumps.small[64].a);
    const __m256i c = _mm256_set1_epi32((int)kJumps.small[64].c);
    const __m256i top = _mm256_set1_epi32(0x8000), low15 = _mm256_set1_epi32(0x7FFF);
    const __m256i top32 = _mm256_set1_epi32((int)0x80000000u);
    const __m256i high15 = _mm256_set1_epi32(0x7FFF0000);
    for (; done + 16 <= count; done += 16) {
#pragma GCC unroll 8
        for (int h = 0; h < 2; ++h) {
            __m256i *y = x + 4 * h;
            __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(y[0], 15), top),
                                          _mm256_and_si256(_mm256_srli_epi32(y[1], 16), low15));
            __m256i high = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(y[2], 1), top32),
                                           _mm256_and_si256(y[3], high15));
            __m256i code = _mm256_or_si256(low, high);
            _mm256_storeu_si256((__m256i *)(first + 4 * (done + 8 * h)), code);
            _mm256_storeu_si256((__m256i *)(second + 4 * (done + 8 * h)), code);
#pragma GCC unroll 8
            for (int q = 0; q < 4; ++q) y[q] = Step(y[q], a, c);
        }
    }
    *state = AdvanceState(*state, 4 * done);
    return done;
}

TESMO_AVX2_TARGET uint32_t FillRealCodesAvx2(unsigned char *first, unsigned char *second,
                                             uint32_t count, int32_t resolution, uint32_t state) {
    const uint32_t done = resolution == 1   ? Fill8(first, second, count, &state)
                          : resolution == 2 ? Fill16(first, second, count, &state)
                                            : Fill32(first, second, count, &state);
    const uint32_t bytes = CodeBytes(resolution);
    return FillRealCodesPortable(first + done * bytes, second + done * bytes, count - done,
                                 resolution, state);
}

} // namespace tesmo::fast

#endif
