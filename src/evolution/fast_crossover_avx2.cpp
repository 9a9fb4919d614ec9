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

namespace {

/* Eight 16-bit elements from their bytes (as MixVectors'), the low ones
 * of e; 16 bytes. */
TESMO_AVX2_TARGET inline void MixEight16(unsigned char *child, const unsigned char *old,
                                         const unsigned char *a, const unsigned char *b, __m128i e) {
    const __m128i keepTable = _mm_load_si128((const __m128i *)kMasks.keepA);
    const __m128i e16 = _mm_cvtepu8_epi16(e);
    const __m128i index = _mm_sub_epi16(_mm_mullo_epi16(e16, _mm_set1_epi16(0x0101)), _mm_set1_epi16(0x0800));
    const __m128i keepA = _mm_shuffle_epi8(keepTable, index);
    const __m128i fired = _mm_cmpgt_epi16(_mm_set1_epi16(0x80), e16);
    const __m128i va = _mm_loadu_si128((const __m128i *)a), vb = _mm_loadu_si128((const __m128i *)b);
    const __m128i vo = _mm_loadu_si128((const __m128i *)old);
    const __m128i mix = _mm_xor_si128(vb, _mm_and_si128(_mm_xor_si128(va, vb), keepA));
    _mm_storeu_si128((__m128i *)child, _mm_blendv_epi8(vo, mix, fired));
}

/* Sixteen 8-bit elements. */
TESMO_AVX2_TARGET inline void MixSixteen8(unsigned char *child, const unsigned char *old,
                                          const unsigned char *a, const unsigned char *b, __m128i ev) {
    const __m128i takeB = _mm_shuffle_epi8(_mm_load_si128((const __m128i *)kMasks.all8), ev);
    const __m128i fired = _mm_cmpgt_epi8(ev, _mm_set1_epi8(-1));
    const __m128i va = _mm_loadu_si128((const __m128i *)a), vb = _mm_loadu_si128((const __m128i *)b);
    const __m128i vo = _mm_loadu_si128((const __m128i *)old);
    const __m128i mix = _mm_xor_si128(va, _mm_and_si128(_mm_xor_si128(va, vb), takeB));
    _mm_storeu_si128((__m128i *)child, _mm_blendv_epi8(vo, mix, fired));
}

/* Four 32-bit elements. */
TESMO_AVX2_TARGET inline void MixFour32(unsigned char *child, const unsigned char *old,
                                        const unsigned char *a, const unsigned char *b, __m128i e) {
    const __m128i none = _mm_set1_epi8(-1);
    /* Sign-extended: an unfired byte becomes a negative count, which
     * shifts every bit out. */
    const __m128i cut = _mm_cvtepi8_epi32(e);
    const __m128i takeB = _mm_sllv_epi32(none, cut);
    const __m128i fired = _mm_cmpgt_epi32(cut, none);
    const __m128i va = _mm_loadu_si128((const __m128i *)a), vb = _mm_loadu_si128((const __m128i *)b);
    const __m128i vo = _mm_loadu_si128((const __m128i *)old);
    const __m128i mix = _mm_xor_si128(va, _mm_and_si128(_mm_xor_si128(va, vb), takeB));
    _mm_storeu_si128((__m128i *)child, _mm_blendv_epi8(vo, mix, fired));
}

/* One element from its byte, without a branch on the firing (which goes
 * either way at random). */
template <class Code>
TESMO_AVX2_TARGET inline void MixOneSelect(unsigned char *child, const unsigned char *old,
                                           const unsigned char *a, const unsigned char *b,
                                           unsigned char e) {
    Code ca, cb, o;
    std::memcpy(&ca, a, sizeof(Code));
    std::memcpy(&cb, b, sizeof(Code));
    std::memcpy(&o, old, sizeof(Code));
    const uint32_t fired = 0u - (uint32_t)((e & 0x80u) == 0);
    const uint32_t mixed = MixCodes(ca, cb, e & 0x1Fu, 8 * sizeof(Code));
    const Code v = (Code)(o ^ ((o ^ mixed) & fired));
    std::memcpy(child, &v, sizeof(Code));
}

/* Byte moves by a variable count: row s + 32 of the table, as a
 * shuffle, moves byte i - s to byte i (s from -32 to 31), and gives 0
 * where i - s falls outside the register. */
struct ByteMoves {
    alignas(16) unsigned char index[64][16];
    constexpr ByteMoves() : index{} {
        for (int s = -32; s < 32; ++s)
            for (int i = 0; i < 16; ++i)
                index[s + 32][i] = (unsigned char)(i - s >= 0 && i - s < 16 ? i - s : 0x80);
    }
};
constexpr ByteMoves kByteMoves{};

TESMO_AVX2_TARGET inline __m128i MoveBytes(__m128i x, int s) {
    return _mm_shuffle_epi8(x, _mm_load_si128((const __m128i *)kByteMoves.index[s + 32]));
}

/* The elements' bytes, 32 at most, in two registers: bytes 0..15 and
 * 16..31 (kept in registers: the mix would read them back across the
 * compaction's stores, which the CPU cannot forward). */
struct ElementBytes {
    __m128i low, high;
    bool wide; /* more than 16: high is in use */
    /* The 16 bytes from element at on. */
    TESMO_AVX2_TARGET __m128i From(uint32_t at) const {
        if (at == 0) return low;
        const __m128i moved = MoveBytes(low, -(int)at);
        return wide ? _mm_or_si128(moved, MoveBytes(high, 16 - (int)at)) : moved;
    }
};

/* count elements of one width from their bytes: whole vectors of `per`
 * elements, the last one overlapping the one before (it writes the same
 * codes again: an overlapped element's code depends only on its parents,
 * its byte and, unfired, its old code, which a write of the same value
 * leaves as it was), or one at a time below a vector's worth. */
template <class Code, uint32_t per,
          void (*MixVector)(unsigned char *, const unsigned char *, const unsigned char *,
                            const unsigned char *, __m128i)>
TESMO_AVX2_TARGET inline void MixShort(unsigned char *child, const unsigned char *old,
                                       const unsigned char *a, const unsigned char *b,
                                       const ElementBytes &e, uint32_t count) {
    constexpr uint32_t w = sizeof(Code);
    if (count < per) {
        alignas(16) unsigned char bytes[16];
        _mm_store_si128((__m128i *)bytes, e.low);
        for (uint32_t j = 0; j < count; ++j)
            MixOneSelect<Code>(child + w * j, old + w * j, a + w * j, b + w * j, bytes[j]);
        return;
    }
    for (uint32_t j = 0;; j += per) {
        const uint32_t at = j + per <= count ? j : count - per;
        MixVector(child + w * at, old + w * at, a + w * at, b + w * at, e.From(at));
        if (at + per >= count) return;
    }
}

} // namespace

/* The short walk from the draws in a buffer (CrossShortDraws' contract,
 * the firing bits made here): every draw's byte at once (HalfBytes), the
 * chain solved in one word (CutDraws), the elements' bytes packed by the
 * shuffles of TakeGroup, and the mix a vector of elements at a time
 * (128-bit: a short run rarely fills 256). */
TESMO_AVX2_TARGET uint32_t CrossShortDrawsAvx2(unsigned char *child, const unsigned char *old,
                                               const unsigned char *a, const unsigned char *b,
                                               uint32_t count, uint32_t codeBytes,
                                               const uint16_t *raw, int32_t limit) {
    if (count == 0) return 0;
    const uint32_t halves = (2 * count + 31) / 32;
    const __m128i shiftCount = _mm_cvtsi32_si128((int)CutShift(codeBytes));
    const __m256i limit16 = _mm256_set1_epi16((short)limit);
    const __m256i notFired = _mm256_set1_epi16(0x80);
    /* Per 32 draws: their bytes, and the chain solved in a 32-bit word
     * (the carry takes it from the first 32 to the next; 32-bit words are
     * i686's registers too). */
    __m256i bytes[2];
    uint32_t elements[2] = {0, 0}, carry = 0;
    for (uint32_t h = 0; h < halves; ++h) {
        const uint16_t *r = raw + 32 * h;
        bytes[h] = HalfBytes(_mm256_loadu_si256((const __m256i *)r), _mm256_loadu_si256((const __m256i *)(r + 16)),
                             _mm256_loadu_si256((const __m256i *)(r + 1)),
                             _mm256_loadu_si256((const __m256i *)(r + 17)), shiftCount, limit16, notFired);
        const uint32_t fires = ~(uint32_t)_mm256_movemask_epi8(bytes[h]);
        elements[h] = ~CutDraws<uint32_t>(fires, carry, &carry);
    }
    /* The elements' bytes, eight draws at a time, each eight moved to
     * where the elements before it end.  As many eights as the run may
     * take draws, not as it does: a count the branch predicts; the bytes
     * past the count-th are not mixed, and past 32 are moved out. */
    ElementBytes e{_mm_setzero_si128(), _mm_setzero_si128(), count > 16};
    int pending = 0;
    for (uint32_t q = 0; q < (2 * count + 7) / 8; ++q) {
        const __m128i x = (q / 2) % 2 == 0 ? _mm256_castsi256_si128(bytes[q / 4])
                                           : _mm256_extracti128_si256(bytes[q / 4], 1);
        const __m128i eight = q % 2 == 0 ? x : _mm_srli_si128(x, 8);
        const uint32_t mask = (elements[q / 4] >> (8 * (q % 4))) & 0xFFu;
        const __m128i packed = _mm_move_epi64(
            _mm_shuffle_epi8(eight, _mm_loadl_epi64((const __m128i *)kCompact.index[mask])));
        const int at = pending < 32 ? pending : 32;
        if (q == 0) {
            e.low = packed;
        } else {
            e.low = _mm_or_si128(e.low, MoveBytes(packed, at < 16 ? at : 16));
            if (e.wide) e.high = _mm_or_si128(e.high, MoveBytes(packed, at - 16));
        }
        pending += kCompact.count[mask];
    }
    if (codeBytes == 2) MixShort<uint16_t, 8, MixEight16>(child, old, a, b, e, count);
    else if (codeBytes == 1) MixShort<uint8_t, 16, MixSixteen8>(child, old, a, b, e, count);
    else MixShort<uint32_t, 4, MixFour32>(child, old, a, b, e, count);
    /* Every element took its firing draw, and a cut when it fired (bit 7
     * of its byte clear). */
    const uint32_t unfiredElements =
        (uint32_t)_mm_movemask_epi8(e.low) | (uint32_t)_mm_movemask_epi8(e.high) << 16;
    const uint32_t counted = count == 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    return count + (uint32_t)__builtin_popcount(~unfiredElements & counted);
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
