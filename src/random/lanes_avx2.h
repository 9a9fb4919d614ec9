/*
 * lanes_avx2.h - the steps of the AVX2 lanes that more than one kernel
 * takes: the precomputed jumps that put each lane at its draw, a register
 * of eight generator states stepped by a jump, and the raw-draw lanes
 * (RawLanes' layout) set up and turned, a round at a time, into 32 draws
 * in order, and the firing bits of such 32 draws.
 * Included only by *_avx2.cpp files; every routine carries the AVX2
 * target of random_batch.h, so its callers must run after the CPU check.
 */
#ifndef TESMO_RANDOM_LANES_AVX2_H
#define TESMO_RANDOM_LANES_AVX2_H

#include "random/random_batch.h"

#if TESMO_AVX2_PATH

#include <immintrin.h>

namespace tesmo::fast {

/* A pack of (r0, r1) to 16-bit words gives word w = draw w (and r2, r3 the
 * next sixteen) when lane l of register v holds this draw of its round. */
constexpr uint32_t WordPackDraw(uint32_t v, uint32_t l) {
    return 16 * (v / 2) + 4 * (v % 2) + (l < 4 ? l : l + 4);
}

/* The jumps that put every lane of a kernel's registers at its draw,
 * precomputed: the set-up is then one multiply-add per register, which
 * matters for the short runs of small pools (100 codes per offspring). */
struct LaneJumps {
    alignas(32) uint32_t a[64];
    alignas(32) uint32_t c[64];
};
template <uint32_t (*Layout)(uint32_t, uint32_t), uint32_t Registers>
constexpr LaneJumps MakeLaneJumps() {
    LaneJumps t{};
    for (uint32_t v = 0; v < Registers; ++v)
        for (uint32_t l = 0; l < 8; ++l) {
            const Jump j = kJumps.small[Layout(v % 4, l) + 32 * (v / 4) + 1];
            t.a[8 * v + l] = j.a;
            t.c[8 * v + l] = j.c;
        }
    return t;
}
inline constexpr LaneJumps kRawLanes = MakeLaneJumps<WordPackDraw, 4>();

/* Register v of a kernel's lanes (table t) at their draws after state. */
TESMO_AVX2_TARGET inline __m256i LaneStatesFrom(const LaneJumps &t, uint32_t v, __m256i state) {
    return _mm256_add_epi32(_mm256_mullo_epi32(state, _mm256_load_si256((const __m256i *)(t.a + 8 * v))),
                            _mm256_load_si256((const __m256i *)(t.c + 8 * v)));
}

/* The doubled form of random_jump.h, eight lanes at once. */
TESMO_AVX2_TARGET inline __m256i DoubledForm(__m256i s) { return _mm256_add_epi32(s, s); }

/* The four raw-draw lane registers at the draws after state, in the
 * doubled form: RawLanesStart without the store. */
TESMO_AVX2_TARGET inline void RawLanesAt(__m256i *x, uint32_t state) {
    const __m256i s = _mm256_set1_epi32((int)state);
#pragma GCC unroll 4
    for (uint32_t v = 0; v < 4; ++v) x[v] = DoubledForm(LaneStatesFrom(kRawLanes, v, s));
}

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
#if defined(__i386__)
    /* A vector of draws at a time: four lanes, the jump and two
     * temporaries fill i686's eight vector registers, where the four
     * draws at once would push a lane out to memory and put a store and
     * a load in its chain. */
    *lo = _mm256_packus_epi32(_mm256_srli_epi32(x[0], 17), _mm256_srli_epi32(x[1], 17));
    x[0] = Step(x[0], a, c);
    x[1] = Step(x[1], a, c);
    *hi = _mm256_packus_epi32(_mm256_srli_epi32(x[2], 17), _mm256_srli_epi32(x[3], 17));
    x[2] = Step(x[2], a, c);
    x[3] = Step(x[3], a, c);
#else
    __m256i r[4];
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
        r[v] = _mm256_srli_epi32(x[v], 17);
        x[v] = Step(x[v], a, c);
    }
    *lo = _mm256_packus_epi32(r[0], r[1]);
    *hi = _mm256_packus_epi32(r[2], r[3]);
#endif
}

/* Bit i set where draw i of the 32 in lo (0..15) and hi (16..31) is at
 * most the limit that limit16 holds in every word.  Draws are 0..32767
 * and limits -1..32767, so a signed 16-bit compare decides; the pack
 * works per 128-bit half, and the permute puts the draws back in order. */
TESMO_AVX2_TARGET inline uint32_t FiringBits32(__m256i lo, __m256i hi, __m256i limit16) {
    const __m256i above = _mm256_packs_epi16(_mm256_cmpgt_epi16(lo, limit16), _mm256_cmpgt_epi16(hi, limit16));
    return ~(uint32_t)_mm256_movemask_epi8(_mm256_permute4x64_epi64(above, 0xD8));
}

} // namespace tesmo::fast

#endif

#endif
