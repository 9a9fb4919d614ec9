/*
 * fast_enum_avx2.cpp - the first firing trial of a run (fast_enum.h) with
 * 32 draws a round: the raw-draw lanes of lanes_avx2.h, turned into 32
 * draws in order, compared with the limit as 16-bit words, one movemask
 * per 16.
 *
 * Compiled only where TESMO_AVX2_PATH is set; the function carries its
 * own target attribute and runs only after the CPU check.
 */
#include "evolution/fast_enum.h"
#include "random/lanes_avx2.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

namespace tesmo::fast {

TESMO_AVX2_TARGET uint32_t FirstFiringAvx2(uint32_t state, uint32_t count, int32_t limit) {
    if (limit < 0) return count; /* draws are 0..32767 */
    __m256i x[4], a, c;
    RawLanesAt(x, state);
    RawRoundJump(&a, &c);
    /* Draws fit a signed 16-bit compare. */
    const __m256i top = _mm256_set1_epi16((short)limit);
    for (uint32_t i = 0; i < count; i += 32) {
        __m256i lo, hi;
        RawRound(x, a, c, &lo, &hi);
        /* Two bits per draw, set where it does not fire. */
        const uint64_t above = (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi16(lo, top)) |
                               (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi16(hi, top)) << 32;
        if (above != ~0ull) {
            /* Draws past count may be in the round. */
            const uint32_t at = i + (uint32_t)__builtin_ctzll(~above) / 2;
            return at < count ? at : count;
        }
    }
    return count;
}

} // namespace tesmo::fast

#endif
