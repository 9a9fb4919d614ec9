/*
 * fast_scalars_compress.cpp - the scalar crossover's chain with AVX-512's
 * compares and compress on 256-bit registers (TESMO_COMPRESS_TARGET), for
 * the AVX2 path on a CPU that has them (UseByteCompress).
 *
 * The same chain as fast_scalars.cpp's: a compare of 16 draws gives their
 * firing bits in a mask register at once (no pack and movemask), and one
 * compress of the draws' numbers by a mask of 16 firing draws writes
 * their places (no table per 8).
 */
#include "limits.h"
#include "evolution/fast_breeding.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

namespace tesmo::fast {

namespace {

constexpr uint32_t kQuarters = kChainWordBits / 16;
static_assert(kChainSlack >= kChainWordBits + 16, "a word's places, and the last store's room, past the genome's");

} // namespace

TESMO_COMPRESS_TARGET uint32_t ScalarChainCompress(const uint16_t *raw, uint32_t count, int32_t limit,
                                                   int8_t *fired, uint16_t *place) {
    /* Draws are 0..32767 and limit -1..32767: a signed 16-bit compare. */
    const __m256i l = _mm256_set1_epi16((short)limit);
    const __m256i numbers = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint32_t placed = 0, carry = 0;
    for (uint32_t w = 0; placed < count; ++w) {
        ChainWord fires = 0;
        for (uint32_t q = 0; q < kQuarters; ++q) {
            const uint32_t at = w * kChainWordBits + 16 * q;
            const __mmask16 m = _mm256_cmple_epi16_mask(_mm256_loadu_si256((const __m256i *)(raw + at)), l);
            _mm_storeu_si128((__m128i *)(fired + at), _mm_movm_epi8(m));
            fires |= (ChainWord)m << (16 * q);
        }
        const ChainWord firsts = (ChainWord)~CutDraws(fires, carry, &carry);
        for (uint32_t q = 0; q < kQuarters; ++q) {
            const uint32_t m = (uint32_t)(firsts >> (16 * q)) & 0xFFFFu;
            const __m256i at = _mm256_add_epi16(numbers, _mm256_set1_epi16((short)(w * kChainWordBits + 16 * q)));
            _mm256_storeu_si256((__m256i *)(place + placed), _mm256_maskz_compress_epi16((__mmask16)m, at));
            placed += (uint32_t)__builtin_popcount(m);
        }
    }
    const uint32_t last = place[count - 1];
    return last + 1 + (fired[last] & 1u);
}

} // namespace tesmo::fast

#endif
