/*
 * fast_crossover_avx2.cpp - pool crossover on the AVX2 path.
 *
 * Long runs: the driver of cross_run_avx2.h compiled for AVX2 (its bytes
 * packed by shuffles), or, where the CPU has AVX-512's byte compress and
 * it is not turned off (UseByteCompress), the copy compiled for that in
 * fast_crossover_compress.cpp.  Short runs (up to kShortCrossRun
 * elements) here: their draws made at once in registers, the chain solved
 * in one word, the element bytes kept in two registers for the mix.
 */
#include "limits.h"
#include "evolution/fast_breeding.h"
#include "random/lanes_avx2.h"

#if TESMO_AVX2_PATH

#define TESMO_RUN_TARGET TESMO_AVX2_TARGET
#define TESMO_RUN_COMPRESS 0
#include "evolution/cross_run_avx2.h"

namespace tesmo::fast {

/* A short run (up to kShortCrossRun elements): its at most 64 draws from
 * lanes in registers, their firing bits from one compare per 16, and the
 * walk that every path shares. */
TESMO_AVX2_TARGET uint32_t CrossRunShortAvx2(unsigned char *child, const unsigned char *old,
                                      const unsigned char *a, const unsigned char *b, uint32_t count,
                                      uint32_t codeBytes, int32_t limit, uint32_t state) {
    if (count == 0) return state;
    alignas(32) uint16_t raw[2 * kShortCrossRun];
    const uint32_t draws = (2 * count + 31) & ~31u;
    /* The lanes in registers, a round of 32 draws at a time; the draws
     * kept in raw for the walk's cuts. */
    __m256i lane[4], stepA, stepC;
    RawLanesAt(lane, state);
    RawRoundJump(&stepA, &stepC);
    const __m256i limit16 = _mm256_set1_epi16((short)limit);
    uint64_t fires = 0;
    for (uint32_t h = 0; h < draws; h += 32) {
        __m256i r0, r1;
        RawRound(lane, stepA, stepC, &r0, &r1);
        _mm256_store_si256((__m256i *)(raw + h), r0);
        _mm256_store_si256((__m256i *)(raw + h + 16), r1);
        fires |= (uint64_t)FiringBits32(r0, r1, limit16) << h;
    }
    return CrossShortWalk(child, old, a, b, count, codeBytes, raw, fires, state);
}

TESMO_AVX2_TARGET uint32_t CrossShortDrawsAvx2(unsigned char *child, const unsigned char *old,
                                               const unsigned char *a, const unsigned char *b,
                                               uint32_t count, uint32_t codeBytes,
                                               const uint16_t *raw, int32_t limit) {
    return ShortDrawsWalk(child, old, a, b, count, codeBytes, raw, limit);
}

TESMO_AVX2_TARGET uint32_t CrossRunAvx2(unsigned char *child, const unsigned char *old,
                                        const unsigned char *a, const unsigned char *b,
                                        uint32_t count, uint32_t codeBytes, int32_t limit,
                                        uint32_t state) {
    if (UseByteCompress()) return CrossRunCompress(child, old, a, b, count, codeBytes, limit, state);
    return CrossLongRun(child, old, a, b, count, codeBytes, limit, state);
}

} // namespace tesmo::fast

#endif
