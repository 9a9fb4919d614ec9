/*
 * cross_run_avx2.h - the pool crossover's AVX2 drivers: the long runs'
 * with the firing/cut chain solved 64 draws at a time (32 on i686), and
 * the short walk from draws in a buffer (ShortDrawsWalk, the stream of
 * small pool genomes).
 *
 * One driver, CrossRunFrom, templated on where the draws come from.  On
 * x86-64 they are made in registers (the lanes of RawLanes, RegisterDraws),
 * 32 ahead of the group of 64 that turns them into bytes, and the bytes
 * wait for the mix per chunk of 1024 draws: a buffer of raw draws and a
 * chunk of 256 cost 10 % of the call.  On i686, whose eight vector
 * registers cannot hold the lanes beside the work, a chunk of 1024 raw
 * draws, or as many as the run can still take, comes from the AVX2 batch
 * kernel (BufferedDraws).  Then, for every draw one byte says "this draw,
 * taken as a firing draw, does not fire" (bit 7) or else the cut that the
 * following draw gives (bits 0..4); CutDraws tells which draws really are
 * firing draws; their bytes are packed into one byte per element; and the
 * elements are mixed 8, 16 or 32 at a time with masks looked up from
 * those bytes.  The workload that shaped it: 1000 16-bit elements per
 * offspring at crossover probability 0.8, where the plain routine's branch
 * per element and serial draws cost 8 ns an element.
 *
 * Compiled twice, each copy for its own CPU features: by
 * fast_crossover_avx2.cpp for AVX2 (TESMO_RUN_TARGET its target,
 * TESMO_RUN_COMPRESS 0), which packs the bytes with a shuffle per 8 draws
 * from a table; and by fast_crossover_compress.cpp for AVX2 with AVX-512's
 * byte compress on 256-bit registers (TESMO_RUN_COMPRESS 1), one
 * instruction per 32 draws (the packing was about a third of the long
 * runs' instructions).
 * Everything here is inline in each includer, so neither copy calls across
 * the two targets.  The draws, bytes and codes are the same either way.
 */
#ifndef TESMO_EVOLUTION_CROSS_RUN_AVX2_H
#define TESMO_EVOLUTION_CROSS_RUN_AVX2_H

#if !defined(TESMO_RUN_TARGET) || !defined(TESMO_RUN_COMPRESS)
#error "define TESMO_RUN_TARGET and TESMO_RUN_COMPRESS before including cross_run_avx2.h"
#endif

#include <immintrin.h>

#include <cstring>

#include "limits.h"
#include "evolution/fast_breeding.h"
#include "random/lanes_avx2.h"

namespace tesmo::fast {

namespace {

/* For every 8-bit mask of firing draws, the shuffle that moves their bytes
 * to the front, and how many there are. */
struct CompactTable {
    alignas(16) unsigned char index[256][8];
    unsigned char count[256];
    constexpr CompactTable() : index{}, count{} {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int i = 0; i < 8; ++i)
                if (m >> i & 1) index[m][k++] = (unsigned char)i;
            count[m] = (unsigned char)k;
            for (; k < 8; ++k) index[m][k] = 0x80;
        }
    }
};
constexpr CompactTable kCompact{};

/* Bytes of the masks by cut: all8, the take-from-b mask of an 8-bit
 * code (all ones from the cut up); keepA, what stays with a. */
struct MaskBytes {
    alignas(16) unsigned char all8[16], keepA[16];
    constexpr MaskBytes() : all8{}, keepA{} {
        for (int c = 0; c < 16; ++c) {
            all8[c] = (unsigned char)(c < 8 ? (0xFFu << c) & 0xFFu : 0u);
            keepA[c] = (unsigned char)(c < 8 ? (1u << c) - 1u : 0xFFu);
        }
    }
};
constexpr MaskBytes kMasks{};

/* One element from its byte: bit 7 set gives old's code.  Fixed widths,
 * so the copies are plain moves. */
template <class Code>
inline void MixOneOf(unsigned char *child, const unsigned char *old, const unsigned char *a,
                     const unsigned char *b, unsigned char e) {
    if (e & 0x80u) {
        if (old != child) std::memcpy(child, old, sizeof(Code));
        return;
    }
    Code ca, cb;
    std::memcpy(&ca, a, sizeof(Code));
    std::memcpy(&cb, b, sizeof(Code));
    const Code v = (Code)MixCodes(ca, cb, e, 8 * sizeof(Code));
    std::memcpy(child, &v, sizeof(Code));
}

inline void MixOne(unsigned char *child, const unsigned char *old, const unsigned char *a,
                   const unsigned char *b, unsigned char e, uint32_t codeBytes) {
    if (codeBytes == 1) MixOneOf<uint8_t>(child, old, a, b, e);
    else if (codeBytes == 2) MixOneOf<uint16_t>(child, old, a, b, e);
    else MixOneOf<uint32_t>(child, old, a, b, e);
}

/* old where not fired, else a below the cut and b from it. */
TESMO_RUN_TARGET inline __m256i Blend(__m256i old, __m256i a, __m256i b, __m256i takeB, __m256i fired) {
    __m256i mix = _mm256_xor_si256(a, _mm256_and_si256(_mm256_xor_si256(a, b), takeB));
    return _mm256_xor_si256(old, _mm256_and_si256(_mm256_xor_si256(old, mix), fired));
}

/* Mix the whole vectors' worth of the m elements whose bytes are e;
 * returns how many were mixed (the rest wait for more bytes). */
TESMO_RUN_TARGET uint32_t MixVectors(unsigned char *child, const unsigned char *old, const unsigned char *a,
                               const unsigned char *b, const unsigned char *e, uint32_t m,
                               uint32_t codeBytes) {
    const __m256i none = _mm256_set1_epi8(-1);
    uint32_t j = 0;
    if (codeBytes == 2) {
        /* keepA[i] = (1 << i) - 1, all ones from 8 up: the bits of a byte
         * that stay with a when the cut lies i bits above that byte's
         * bit 0.  Each 16-bit lane looks up its low byte at index c and
         * its high byte at c - 8, which for c < 8 has bit 7 set and so
         * gives 0: one shuffle makes the whole 16-bit keep-a mask. */
        const __m256i keepTable = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)kMasks.keepA));
        const __m256i pair = _mm256_set1_epi16(0x0101), down = _mm256_set1_epi16(0x0800);
        const __m256i unfired16 = _mm256_set1_epi16(0x80);
        for (; j + 16 <= m; j += 16) {
            const __m256i e16 = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)(e + j)));
            const __m256i index = _mm256_sub_epi16(_mm256_mullo_epi16(e16, pair), down);
            const __m256i keepA = _mm256_shuffle_epi8(keepTable, index);
            const __m256i fired = _mm256_cmpgt_epi16(unfired16, e16);
            const __m256i va = _mm256_loadu_si256((const __m256i *)(a + 2 * j));
            const __m256i vb = _mm256_loadu_si256((const __m256i *)(b + 2 * j));
            const __m256i vo = _mm256_loadu_si256((const __m256i *)(old + 2 * j));
            const __m256i mix = _mm256_xor_si256(vb, _mm256_and_si256(_mm256_xor_si256(va, vb), keepA));
            _mm256_storeu_si256((__m256i *)(child + 2 * j), _mm256_blendv_epi8(vo, mix, fired));
        }
    } else if (codeBytes == 1) {
        const __m256i table = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i *)kMasks.all8));
        for (; j + 32 <= m; j += 32) {
            __m256i ev = _mm256_loadu_si256((const __m256i *)(e + j));
            __m256i takeB = _mm256_shuffle_epi8(table, ev);
            __m256i fired = _mm256_cmpgt_epi8(ev, none);
            __m256i va = _mm256_loadu_si256((const __m256i *)(a + j));
            __m256i vb = _mm256_loadu_si256((const __m256i *)(b + j));
            __m256i vo = _mm256_loadu_si256((const __m256i *)(old + j));
            _mm256_storeu_si256((__m256i *)(child + j), Blend(vo, va, vb, takeB, fired));
        }
    } else {
        for (; j + 8 <= m; j += 8) {
            /* Sign-extended: an unfired byte becomes a negative count,
             * which shifts every bit out. */
            __m256i cut = _mm256_cvtepi8_epi32(_mm_loadl_epi64((const __m128i *)(e + j)));
            __m256i takeB = _mm256_sllv_epi32(none, cut);
            __m256i fired = _mm256_cmpgt_epi32(cut, none);
            __m256i va = _mm256_loadu_si256((const __m256i *)(a + 4 * j));
            __m256i vb = _mm256_loadu_si256((const __m256i *)(b + 4 * j));
            __m256i vo = _mm256_loadu_si256((const __m256i *)(old + 4 * j));
            _mm256_storeu_si256((__m256i *)(child + 4 * j), Blend(vo, va, vb, takeB, fired));
        }
    }
    return j;
}

/* The draws whose firing/cut chain is solved at once: one ChainWord of
 * them (fast_breeding.h). */
using GroupWord = ChainWord;
TESMO_RUN_TARGET inline uint32_t BitCount(GroupWord w) {
    return (uint32_t)(sizeof(GroupWord) == 4 ? __builtin_popcount((uint32_t)w) : __builtin_popcountll(w));
}
TESMO_RUN_TARGET inline uint32_t LowestBit(GroupWord w) {
    return (uint32_t)(sizeof(GroupWord) == 4 ? __builtin_ctz((uint32_t)w) : __builtin_ctzll(w));
}
constexpr uint32_t kGroupDraws = kChainWordBits;
constexpr uint32_t kGroupHalves = kGroupDraws / 32; /* 32 draws: one vector of bytes */

/* Where a run stands between groups and chunks. */
struct RunCursor {
    uint32_t pending = 0;  /* element bytes waiting for the mix */
    uint32_t first = 0;    /* the element of the first waiting byte */
    uint32_t produced = 0; /* elements whose byte is known */
    uint32_t carry = 0;    /* draw 0 of the next group is a cut */
};

/* The bytes of 32 draws, draws 0..31 in r0, r1 and draws 1..32 in n0, n1:
 * each the cut of its next draw, with 0x80 where the draw does not fire. */
TESMO_RUN_TARGET inline __m256i HalfBytes(__m256i r0, __m256i r1, __m256i n0, __m256i n1,
                                    __m128i shiftCount, __m256i limit16, __m256i notFired) {
    const __m256i c0 = _mm256_srl_epi16(n0, shiftCount);
    const __m256i c1 = _mm256_srl_epi16(n1, shiftCount);
    const __m256i e0 = _mm256_or_si256(c0, _mm256_and_si256(_mm256_cmpgt_epi16(r0, limit16), notFired));
    const __m256i e1 = _mm256_or_si256(c1, _mm256_and_si256(_mm256_cmpgt_epi16(r1, limit16), notFired));
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(e0, e1), 0xD8);
}

/* Group w of the chunk, its draws' bytes in registers and their movemask
 * in unfired (a set bit: the draw does not fire): finds its elements (the
 * draws that are not cuts), stops them at the run's end, and appends their
 * bytes to elementBytes.  True when the run ends in this group; *consumed
 * is then how many draws of the chunk the run took. */
TESMO_RUN_TARGET inline bool TakeGroup(const __m256i *bytes, GroupWord unfired, uint32_t w, uint32_t count,
                                 RunCursor &run, unsigned char *elementBytes, uint32_t *consumed) {
    const GroupWord fires = (GroupWord)~unfired;
    GroupWord elements = (GroupWord)~CutDraws(fires, run.carry, &run.carry);
    const uint32_t have = BitCount(elements);
    const uint32_t need = count - run.produced;
    bool last = false;
    if (have >= need) {
        GroupWord m = elements;
        for (uint32_t k = 1; k < need; ++k) m &= m - 1;
        const uint32_t p = LowestBit(m);
        elements &= p == kGroupDraws - 1 ? (GroupWord)~(GroupWord)0 : ((GroupWord)2 << p) - 1;
        *consumed = kGroupDraws * w + p + 1 + (uint32_t)((fires >> p) & 1u);
        last = true;
    }
    run.produced += last ? need : have;
#if TESMO_RUN_COMPRESS
    /* One compress a register: its firing draws' bytes to the front. */
    for (uint32_t h = 0; h < kGroupHalves; ++h) {
        const uint32_t m = (uint32_t)(elements >> (32 * h % kGroupDraws));
        _mm256_storeu_si256((__m256i *)(elementBytes + run.pending), _mm256_maskz_compress_epi8(m, bytes[h]));
        run.pending += BitCount(m);
    }
#else
#pragma GCC unroll 4
    for (uint32_t q = 0; q < 2 * kGroupHalves; ++q) {
        const __m128i x = q % 2 == 0 ? _mm256_castsi256_si128(bytes[q / 2])
                                     : _mm256_extracti128_si256(bytes[q / 2], 1);
        const uint32_t m0 = (uint32_t)(elements >> (16 * q)) & 0xFFu;
        const uint32_t m1 = (uint32_t)(elements >> (16 * q + 8)) & 0xFFu;
        _mm_storel_epi64((__m128i *)(elementBytes + run.pending),
                         _mm_shuffle_epi8(x, _mm_loadl_epi64((const __m128i *)kCompact.index[m0])));
        run.pending += kCompact.count[m0];
        _mm_storel_epi64((__m128i *)(elementBytes + run.pending),
                         _mm_shuffle_epi8(_mm_srli_si128(x, 8),
                                          _mm_loadl_epi64((const __m128i *)kCompact.index[m1])));
        run.pending += kCompact.count[m1];
    }
#endif
    return last;
}

/* The end of a chunk: mixes the waiting elements into the child, whole
 * vectors of them, and moves the fewer than 32 left to the front; at the
 * run's end mixes those too. */
TESMO_RUN_TARGET inline void MixChunk(unsigned char *child, const unsigned char *old, const unsigned char *a,
                                const unsigned char *b, uint32_t codeBytes, unsigned char *elementBytes,
                                RunCursor &run, bool last) {
    const uint32_t o = run.first * codeBytes;
    const uint32_t done = MixVectors(child + o, old + o, a + o, b + o, elementBytes, run.pending, codeBytes);
    run.first += done;
    run.pending -= done;
    _mm256_storeu_si256((__m256i *)elementBytes,
                        _mm256_loadu_si256((const __m256i *)(elementBytes + done)));
    if (!last) return;
    for (uint32_t k = 0; k < run.pending; ++k) {
        const uint32_t at = (run.first + k) * codeBytes;
        MixOne(child + at, old + at, a + at, b + at, elementBytes[k], codeBytes);
    }
}

} // namespace

namespace {

/* The room the element bytes of a chunk need beyond the chunk's own: the
 * fewer than 32 left over from the last chunk's mix (MixChunk mixes whole
 * vectors only), the 8 bytes (a register with the compress) that each
 * compaction store writes whatever it keeps (TakeGroup), and the whole vector that MixChunk reads from
 * past the mixed ones to move the leftovers to the front. */
constexpr uint32_t kLeftoverBytes = 32, kCompactStoreBytes = TESMO_RUN_COMPRESS ? 32 : 8,
                   kLeftoverMoveBytes = 32;
constexpr uint32_t kElementSlack = kLeftoverBytes + kCompactStoreBytes + kLeftoverMoveBytes;

/* Where the x86-64 run's draws come from: the raw-draw lanes kept in four
 * registers, 32 draws ahead of the half that uses them, so the chunk only
 * bounds the element bytes that wait for the mix (1024 draws: two mixes
 * for 1000 elements). */
struct RegisterDraws {
    static constexpr uint32_t kChunk = 1024;
    __m256i lane[4], stepA, stepC;
    __m256i cur0, cur1, next0, next1; /* this half's 32 draws, and the 32 after */
    TESMO_RUN_TARGET RegisterDraws(uint32_t state, uint32_t) {
        RawLanes lanes;
        RawLanesStart(lanes, state);
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) lane[v] = _mm256_load_si256((const __m256i *)(lanes.y + 8 * v));
        RawRoundJump(&stepA, &stepC);
        RawRound(lane, stepA, stepC, &cur0, &cur1);
        RawRound(lane, stepA, stepC, &next0, &next1);
    }
    /* Draws 0..31 of the next half in r0, r1 and draws 1..32 in n0, n1;
     * `at` (the half's first draw in the chunk) is where they would be in
     * a buffer. */
    TESMO_RUN_TARGET void Half(uint32_t, __m256i *r0, __m256i *r1, __m256i *n0, __m256i *n1) {
        *r0 = cur0;
        *r1 = cur1;
        *n0 = _mm256_alignr_epi8(_mm256_permute2x128_si256(cur0, cur1, 0x21), cur0, 2);
        *n1 = _mm256_alignr_epi8(_mm256_permute2x128_si256(cur1, next0, 0x21), cur1, 2);
        cur0 = next0;
        cur1 = next1;
        RawRound(lane, stepA, stepC, &next0, &next1);
    }
    TESMO_RUN_TARGET void NextChunk() {}
};

/* Where the i686 run's draws come from: i686 has eight vector registers,
 * too few to hold the lanes beside the work, so a chunk of 1024 raw draws
 * is made by the batch kernel into a buffer, with the 32 after it (the
 * last element's cut may lie there); the stream runs on across chunks.
 * A run of count elements takes at most 2 * count draws (a firing draw
 * each, a cut each that fires), so the chunk that holds the last of them
 * is made only up to the whole groups they fill, and the 32 after: shorter
 * runs do not pay for a chunk they cannot reach (1000 elements at 0.8
 * take about 1800). */
struct BufferedDraws {
    static constexpr uint32_t kChunk = 1024, kLookahead = 32;
    alignas(32) uint16_t raw[kChunk + kLookahead];
    RawLanes lanes;
    uint32_t left; /* draws the run may take from this chunk's first on */
    /* The draws of this chunk worth making, the lookahead's excepted. */
    uint32_t ChunkDraws() const { return left >= kChunk ? kChunk : (left + 31) & ~31u; }
    TESMO_RUN_TARGET BufferedDraws(uint32_t state, uint32_t count) : left(2 * count) {
        RawLanesStart(lanes, state);
        RawLanesNext(lanes, raw, ChunkDraws() + kLookahead);
    }
    TESMO_RUN_TARGET void Half(uint32_t at, __m256i *r0, __m256i *r1, __m256i *n0, __m256i *n1) {
        *r0 = _mm256_load_si256((const __m256i *)(raw + at));
        *r1 = _mm256_load_si256((const __m256i *)(raw + at + 16));
        *n0 = _mm256_loadu_si256((const __m256i *)(raw + at + 1));
        *n1 = _mm256_loadu_si256((const __m256i *)(raw + at + 17));
    }
    /* The next chunk (only after a whole one, so the stream stays in
     * step): its first 32 draws are this one's lookahead. */
    TESMO_RUN_TARGET void NextChunk() {
        left -= kChunk;
        _mm256_store_si256((__m256i *)raw, _mm256_load_si256((const __m256i *)(raw + kChunk)));
        _mm256_store_si256((__m256i *)(raw + 16), _mm256_load_si256((const __m256i *)(raw + kChunk + 16)));
        RawLanesNext(lanes, raw + kLookahead, ChunkDraws());
    }
};
static_assert(BufferedDraws::kLookahead == 32, "NextChunk moves two vectors of lookahead");

/* The run, chunk by chunk and group by group, whichever the draws' source:
 * each half's bytes (HalfBytes), the group's elements (TakeGroup), the
 * chunk's mix (MixChunk). */
template <class RunDraws>
TESMO_RUN_TARGET uint32_t CrossRunFrom(unsigned char *child, const unsigned char *old,
                                        const unsigned char *a, const unsigned char *b,
                                        uint32_t count, uint32_t codeBytes, int32_t limit,
                                        uint32_t state) {
    if (count == 0) return state;
    /* The parents' and the occupant's codes are mixed only after a chunk
     * of draws is solved; asked for now, they arrive meanwhile (rows of a
     * large population are far from the cache). */
    for (uint32_t at = 0; at < count * codeBytes; at += 64) {
        _mm_prefetch((const char *)(a + at), _MM_HINT_T0);
        _mm_prefetch((const char *)(b + at), _MM_HINT_T0);
        _mm_prefetch((const char *)(old + at), _MM_HINT_T0);
    }
    constexpr uint32_t kChunk = RunDraws::kChunk;
    static_assert(kChunk % kGroupDraws == 0, "a chunk is whole groups");
    unsigned char elementBytes[kChunk + kElementSlack];
    RunCursor run;
    const __m128i shiftCount = _mm_cvtsi32_si128((int)CutShift(codeBytes));
    const __m256i limit16 = _mm256_set1_epi16((short)limit);
    const __m256i notFired = _mm256_set1_epi16(0x80);
    RunDraws draws(state, count);
    const Jump chunkJump = JumpOf(kChunk);
    for (uint32_t s = state;; s = chunkJump.Apply(s)) {
        uint32_t consumed = kChunk;
        bool last = false;
        for (uint32_t w = 0; w < kChunk / kGroupDraws && !last; ++w) {
            /* The bytes of the group's draws, kept in registers for the
             * compaction. */
            __m256i bytes[kGroupHalves];
            GroupWord unfired = 0;
#pragma GCC unroll 2
            for (uint32_t h = 0; h < kGroupHalves; ++h) {
                __m256i r0, r1, n0, n1;
                draws.Half(kGroupDraws * w + 32 * h, &r0, &r1, &n0, &n1);
                bytes[h] = HalfBytes(r0, r1, n0, n1, shiftCount, limit16, notFired);
                unfired |= (GroupWord)(uint32_t)_mm256_movemask_epi8(bytes[h]) << (32 * h % kGroupDraws);
            }
            last = TakeGroup(bytes, unfired, w, count, run, elementBytes, &consumed);
        }
        MixChunk(child, old, a, b, codeBytes, elementBytes, run, last);
        if (last) return AdvanceState(s, consumed);
        draws.NextChunk();
    }
}

/* Eight 16-bit elements from their bytes (as MixVectors'), the low ones
 * of e; 16 bytes. */
TESMO_RUN_TARGET inline void MixEight16(unsigned char *child, const unsigned char *old,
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
TESMO_RUN_TARGET inline void MixSixteen8(unsigned char *child, const unsigned char *old,
                                          const unsigned char *a, const unsigned char *b, __m128i ev) {
    const __m128i takeB = _mm_shuffle_epi8(_mm_load_si128((const __m128i *)kMasks.all8), ev);
    const __m128i fired = _mm_cmpgt_epi8(ev, _mm_set1_epi8(-1));
    const __m128i va = _mm_loadu_si128((const __m128i *)a), vb = _mm_loadu_si128((const __m128i *)b);
    const __m128i vo = _mm_loadu_si128((const __m128i *)old);
    const __m128i mix = _mm_xor_si128(va, _mm_and_si128(_mm_xor_si128(va, vb), takeB));
    _mm_storeu_si128((__m128i *)child, _mm_blendv_epi8(vo, mix, fired));
}

/* Four 32-bit elements. */
TESMO_RUN_TARGET inline void MixFour32(unsigned char *child, const unsigned char *old,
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
TESMO_RUN_TARGET inline void MixOneSelect(unsigned char *child, const unsigned char *old,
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

TESMO_RUN_TARGET inline __m128i MoveBytes(__m128i x, int s) {
    return _mm_shuffle_epi8(x, _mm_load_si128((const __m128i *)kByteMoves.index[s + 32]));
}

/* The elements' bytes, 32 at most, in two registers: bytes 0..15 and
 * 16..31 (kept in registers: the mix would read them back across the
 * compaction's stores, which the CPU cannot forward). */
struct ElementBytes {
    __m128i low, high;
    bool wide; /* more than 16: high is in use */
    /* The 16 bytes from element at on. */
    TESMO_RUN_TARGET __m128i From(uint32_t at) const {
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
TESMO_RUN_TARGET inline void MixShort(unsigned char *child, const unsigned char *old,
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

/* The short walk from the draws in a buffer (CrossShortDraws' contract,
 * the firing bits made here): every draw's byte at once (HalfBytes), the
 * chain solved in one word (CutDraws), the elements' bytes packed (by
 * shuffles per 8 draws, or one compress), and the mix a vector of elements at a time
 * (128-bit: a short run rarely fills 256). */
TESMO_RUN_TARGET inline uint32_t ShortDrawsWalk(unsigned char *child, const unsigned char *old,
                                                const unsigned char *a, const unsigned char *b,
                                                uint32_t count, uint32_t codeBytes, const uint16_t *raw,
                                                int32_t limit) {
    if (count == 0) return 0;
    const uint32_t halves = (2 * count + 31) / 32;
    const __m128i shiftCount = _mm_cvtsi32_si128((int)CutShift(codeBytes));
    const __m256i limit16 = _mm256_set1_epi16((short)limit);
    const __m256i notFired = _mm256_set1_epi16(0x80);
    /* Per 32 draws: their bytes, and the chain solved in a 32-bit word
     * (the carry takes it from the first 32 to the next; 32-bit words are
     * i686's registers too). */
    __m256i bytes[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    uint32_t elements[2] = {0, 0}, carry = 0;
    for (uint32_t h = 0; h < halves; ++h) {
        const uint16_t *r = raw + 32 * h;
        bytes[h] = HalfBytes(_mm256_loadu_si256((const __m256i *)r), _mm256_loadu_si256((const __m256i *)(r + 16)),
                             _mm256_loadu_si256((const __m256i *)(r + 1)),
                             _mm256_loadu_si256((const __m256i *)(r + 17)), shiftCount, limit16, notFired);
        const uint32_t fires = ~(uint32_t)_mm256_movemask_epi8(bytes[h]);
        elements[h] = ~CutDraws<uint32_t>(fires, carry, &carry);
    }
#if TESMO_RUN_COMPRESS
    /* The elements' bytes by a compress of each 32 draws' bytes, the
     * second's expanded to follow the first's (those past the count-th
     * are not mixed, and past 32 are dropped). */
    const uint64_t after = (((uint64_t)1 << __builtin_popcount(elements[1])) - 1)
                           << __builtin_popcount(elements[0]);
    const __m256i packed =
        _mm256_or_si256(_mm256_maskz_compress_epi8(elements[0], bytes[0]),
                        _mm256_maskz_expand_epi8((__mmask32)after, _mm256_maskz_compress_epi8(elements[1], bytes[1])));
    const ElementBytes e{_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1), count > 16};
#else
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
#endif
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

/* The run from this target's draws: made in registers on x86-64, in
 * chunks on i686. */
TESMO_RUN_TARGET inline uint32_t CrossLongRun(unsigned char *child, const unsigned char *old,
                                              const unsigned char *a, const unsigned char *b,
                                              uint32_t count, uint32_t codeBytes, int32_t limit,
                                              uint32_t state) {
#if defined(__i386__)
    return CrossRunFrom<BufferedDraws>(child, old, a, b, count, codeBytes, limit, state);
#else
    return CrossRunFrom<RegisterDraws>(child, old, a, b, count, codeBytes, limit, state);
#endif
}

} // namespace

} // namespace tesmo::fast

#endif
