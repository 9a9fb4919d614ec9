/*
 * limits.h - every fixed number of the library, named once.
 *
 * The bounds the interface promises (which operation refuses what is in
 * include/tesmo32.h), the sizes of the fixed buffers and tables that follow
 * from them, and the small tables several subsystems share.  A buffer sized
 * from a bound says so with a static_assert here, so changing a bound shows
 * what else has to change.
 *
 * Included as "limits.h" from every folder: the build puts src/ on the
 * quote-only search path (-iquote), so <limits.h> is still the C library's.
 */
#ifndef TESMO_LIMITS_H
#define TESMO_LIMITS_H

#include <cstdint>
#include <cstring>

namespace tesmo {

/* ---- Bounds of the interface ---------------------------------------------- */

constexpr int kPopulationSlots = 128;        /* populations 0..127 */
constexpr int kMinPopulationSize = 4;        /* individuals per population */
constexpr int kMaxPopulationSize = 2000;
constexpr int kMaxChromosomes = 5000;        /* declarations per population */
constexpr int kMaxPools = 200;
constexpr int kMaxEnums = 2000;
constexpr int kMaxPoolElements = 10000;      /* elements per pool, from 1 */
constexpr int kMinEnumLength = 2;            /* symbols per enum chromosome */
constexpr int kMaxEnumLength = 500;

constexpr int kMinIntegerBound = -32768;     /* an integer chromosome's values */
constexpr int kMaxIntegerBound = 32767;
/* The largest extinction threshold and the default: a restart after 32767
 * generations without a change of the best, which in effect is never. */
constexpr int kExtinctionOff = 32767;

/* Every index draw, IndexDraw(n), needs n <= 65536. */
static_assert(kMaxPopulationSize <= 65536 && kMaxEnumLength <= 65536);

/* ---- Buffers sized from them ---------------------------------------------- */

/* One enum chromosome's symbols, moved through a local buffer (a column may
 * start at an odd byte offset). */
constexpr uint32_t kEnumBufferSymbols = kMaxEnumLength;
/* The same with room for the vector search of the fast mapped crossover,
 * which reads whole groups of 8 symbols. */
constexpr uint32_t kEnumBufferSymbols8 = (kMaxEnumLength + 7) / 8 * 8;
static_assert(kEnumBufferSymbols8 % 8 == 0 && kEnumBufferSymbols8 >= kEnumBufferSymbols);

/* The fast elite ranking's slots, one position per individual, and its
 * bitmaps over them, one bit per slot (and a spare). */
constexpr uint32_t kRankHands = kMaxPopulationSize;
constexpr uint32_t kRankTieWords = kMaxPopulationSize / 64 + 1;
/* Up to this many elites the plain passes are the faster ranking. */
constexpr uint32_t kRankPlainPasses = 16;

/* The position table of the fast mapped crossover: one entry per symbol
 * value below this (2 KB on the stack). */
constexpr uint32_t kMapTableSymbols = 1024;

/* The fast parent pick's table: one entry per 32 of the 32768 raw draws
 * (2 KB in the generation step's frame). */
constexpr uint32_t kPickBucketShift = 5;
constexpr uint32_t kPickBuckets = 32768u >> kPickBucketShift;

/* ---- Shared tables ------------------------------------------------------------ */

/* Code widths: resolution 1 = 8-bit, 2 = 16-bit, 3 = 32-bit codes. */
enum Resolution : int32_t { Resolution8 = 1, Resolution16 = 2, Resolution32 = 3 };

/* Bytes per code of a resolution. */
constexpr uint32_t CodeBytes(int32_t resolution) {
    return resolution == Resolution8 ? 1u : resolution == Resolution16 ? 2u : 4u;
}

/* A cut (bit position) in a code of codeBytes bytes is the top 3, 4 or 5
 * bits of one raw draw: the draw shifted right by this much. */
constexpr uint32_t CutShift(uint32_t codeBytes) {
    return codeBytes == 1 ? 12u : codeBytes == 2 ? 11u : 10u;
}

/* Where both best searches (FindBest and the generation step's) start: the
 * float nearest -3.37e38; only a strictly larger value takes over. */
constexpr uint32_t kBestStartBits = 0xFF7D87D7u;
inline float BestStart() {
    float f;
    std::memcpy(&f, &kBestStartBits, 4);
    return f;
}

} // namespace tesmo

#endif
