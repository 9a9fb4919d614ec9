/*
 * fast_offspring_avx2.cpp - the mutation of a short pool from draws in a
 * buffer, 32 draws a compare (AVX2 path of fast_offspring.cpp).
 *
 * The stream of fast_offspring.cpp holds an offspring's mutation draws
 * as raw draws at whatever place its crossover left them; the portable
 * kernel there compares 16 at a time with SSE2, this one 32.  The
 * workload that shaped it: 160 draws an offspring (20 bytes of codes),
 * 2000 offspring a generation.
 */
#include "limits.h"
#include "evolution/fast_breeding.h"
#include "random/lanes_avx2.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

#include <cstring>

namespace tesmo::fast {

namespace {

/* Bit i set where raw[i] <= limit, for 32 draws. */
TESMO_AVX2_TARGET inline uint32_t Fires32(const uint16_t *raw, __m256i limit16) {
    return FiringBits32(_mm256_loadu_si256((const __m256i *)raw), _mm256_loadu_si256((const __m256i *)(raw + 16)),
                        limit16);
}

} // namespace

TESMO_AVX2_TARGET void FlipFromDrawsAvx2(unsigned char *codes, uint32_t bytes, const uint16_t *raw,
                                         int32_t limit) {
    const __m256i limit16 = _mm256_set1_epi16((short)limit);
    uint32_t i = 0;
    for (; i + 4 <= bytes; i += 4, raw += 32) {
        uint32_t w;
        std::memcpy(&w, codes + i, 4);
        w ^= Fires32(raw, limit16);
        std::memcpy(codes + i, &w, 4);
    }
    if (i == bytes) return;
    for (uint32_t m = Fires32(raw, limit16); i < bytes; ++i, m >>= 8)
        codes[i] = (unsigned char)(codes[i] ^ (unsigned char)m);
}

} // namespace tesmo::fast

#endif
