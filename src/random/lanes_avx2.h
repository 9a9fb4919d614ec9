/*
 * lanes_avx2.h - the steps of the AVX2 lanes that more than one kernel
 * takes: a register of eight generator states stepped by a jump, and one
 * round of the raw-draw lanes (RawLanes) turned into 32 draws in order.
 * Included only by *_avx2.cpp files; every routine carries the AVX2
 * target of random_batch.h, so its callers must run after the CPU check.
 */
#ifndef TESMO_RANDOM_LANES_AVX2_H
#define TESMO_RANDOM_LANES_AVX2_H

#include "random/random_batch.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

namespace tesmo::fast {

/* Eight states x stepped by the jump (a, c): x * a + c per lane. */
TESMO_AVX2_TARGET inline __m256i Step(__m256i x, __m256i a, __m256i c) {
    return _mm256_add_epi32(_mm256_mullo_epi32(x, a), c);
}

/* The jump of one round of the raw-draw lanes: 32 draws, in the doubled
 * form RawLanes keeps (random_jump.h). */
TESMO_AVX2_TARGET inline void RawRoundJump(__m256i *a, __m256i *c) {
    *a = _mm256_set1_epi32((int)kJumps.small[32].a);
    *c = _mm256_set1_epi32((int)(2u * kJumps.small[32].c));
}

/* The next 32 raw draws of the four lane registers x (RawLanes' layout
 * and doubled form), 16 per vector in draw order; x steps 32 draws on.
 * The pack to 16-bit words works per 128-bit half, and the lanes' layout
 * is chosen so that it comes out in order. */
TESMO_AVX2_TARGET inline void RawRound(__m256i *x, __m256i a, __m256i c, __m256i *lo, __m256i *hi) {
    __m256i r[4];
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
        r[v] = _mm256_srli_epi32(x[v], 17);
        x[v] = Step(x[v], a, c);
    }
    *lo = _mm256_packus_epi32(r[0], r[1]);
    *hi = _mm256_packus_epi32(r[2], r[3]);
}

} // namespace tesmo::fast

#endif

#endif
