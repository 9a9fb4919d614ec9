/*
 * fast_rank_avx2.cpp - the elite ranking's passes, eight values at a time
 * (AVX2 path).
 *
 * One pass of the plain ranking over place j walks k = j + 1 .. n - 1 and
 * exchanges s[j] with s[k] whenever s[k] beats the value place j holds:
 * the positions that do are the left-to-right records of s beyond j, and
 * each takes the value (and index) of the record before it, place j's
 * value for the first; place j ends with the last record.  So a pass is
 * done in two sweeps: the first finds the records, eight values per
 * block, with the running maximum carried from block to block by one
 * scalar max (the block's own maximum does not wait for it); the second
 * moves the values and indices one record along, loads and stores with
 * no chain between them.  NaN is never a record and never raises the
 * maximum, as in the plain compare, so it enters the maxima as -inf; the
 * moved values are the exact bits from memory.  The workload that shaped
 * it: strategy 1 with gap 0.5 at N = 2000, 1000 passes whose exchanges
 * grow dense (the passes leave rising runs behind), 600 000 exchanges a
 * generation that the plain loop makes one branch at a time.
 */
#include "limits.h"
#include "evolution/fast_breeding.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

#define TESMO_AVX2 __attribute__((target("avx2,popcnt,bmi")))

namespace tesmo::fast {

namespace {

/* For every 8-bit mask, the lanes whose bit is set, in order. */
struct LaneLists {
    alignas(8) unsigned char lanes[256][8];
    constexpr LaneLists() : lanes{} {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int i = 0; i < 8; ++i)
                if (m >> i & 1) lanes[m][k++] = (unsigned char)i;
        }
    }
};
constexpr LaneLists kLaneLists{};

} // namespace

TESMO_AVX2 void RankElitesAvx2(float *s, int32_t *index, uint32_t n, uint32_t elites) {
    for (uint32_t i = 0; i < n; ++i) index[i] = (int32_t)i;
    const __m256 minusInf = _mm256_set1_ps(-__builtin_inff());
    int32_t records[kRankRecords];
    unsigned char masks[kRankMaskBytes];
    for (uint32_t j = 0; j < elites; ++j) {
        float m = s[j];
        if (m != m) continue; /* a NaN place beats nothing: no exchange */
        uint32_t count = 0, k = j + 1;
        for (; k + 8 <= n; k += 8) {
            const __m256 v = _mm256_loadu_ps(s + k);
            const __m256 vc = _mm256_blendv_ps(v, minusInf, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
            /* Inclusive prefix maximum inside each half (in-lane shifts
             * that repeat lane 0, which a maximum holding it ignores), then
             * the low half's maximum into the high half: one cross-lane
             * step, which is the slow kind. */
            __m256 p = _mm256_max_ps(vc, _mm256_permute_ps(vc, 0x90));
            p = _mm256_max_ps(p, _mm256_permute_ps(p, 0x40));
            const __m256 low = _mm256_permute2f128_ps(_mm256_permute_ps(p, 0xFF), p, 0x00);
            p = _mm256_blend_ps(p, _mm256_max_ps(p, low), 0xF0);
            /* The maximum before each lane, the place's value included. */
            __m256 before = _mm256_blend_ps(_mm256_permute_ps(p, 0x90), minusInf, 0x11);
            before = _mm256_blend_ps(before, _mm256_max_ps(before, low), 0xF0);
            const __m256 mv = _mm256_set1_ps(m);
            before = _mm256_max_ps(before, mv);
            const uint32_t mask = (uint32_t)_mm256_movemask_ps(_mm256_cmp_ps(vc, before, _CMP_GT_OQ));
            /* The running maximum goes on with the block's maximum. */
            const __m128 high = _mm256_extractf128_ps(p, 1);
            const float top = _mm_cvtss_f32(_mm_permute_ps(high, 0xFF));
            m = top > m ? top : m;
            masks[(k - j - 1) / 8] = (unsigned char)mask;
        }
        /* The record positions, listed apart from the search: listing them
         * there made each block's stores wait for its compare. */
        for (uint32_t b = 0, at = j + 1; at + 8 <= k; ++b, at += 8) {
            const uint32_t mask = masks[b];
            const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)kLaneLists.lanes[mask]));
            _mm256_storeu_si256((__m256i *)(records + count), _mm256_add_epi32(lanes, _mm256_set1_epi32((int)at)));
            count += (uint32_t)__builtin_popcount(mask);
        }
        for (; k < n; ++k)
            if (m < s[k]) {
                m = s[k];
                records[count++] = (int32_t)k;
            }
        if (count == 0) continue;
        /* One record along: the place's value to the first record, each
         * record's to the next, the last one's to the place. */
        float carried = s[j];
        int32_t carriedIndex = index[j];
        for (uint32_t r = 0; r < count; ++r) {
            const int32_t at = records[r];
            const float t = s[at];
            const int32_t ti = index[at];
            s[at] = carried;
            index[at] = carriedIndex;
            carried = t;
            carriedIndex = ti;
        }
        s[j] = carried;
        index[j] = carriedIndex;
    }
}

} // namespace tesmo::fast

#endif
