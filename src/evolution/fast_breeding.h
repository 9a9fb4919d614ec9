/*
 * fast_breeding.h - the fast twins of the breeding routines: the kernels
 * they share and the selection table.
 *
 * Each fast routine consumes the same draws in the same order as its plain
 * twin in breeding.h and leaves the same codes and the same generator
 * state; tests/unit/fast_*.cpp prove it on random workloads for every path
 * the machine can run.  The workload that shaped them: one generation of
 * N = 2000 with a pool of 1000 16-bit elements, where one draw per bit of
 * mutation, one firing draw (and a cut draw when it fires) per element of
 * crossover and a linear scan per parent pick were the whole cost.
 */
#ifndef TESMO_EVOLUTION_FAST_BREEDING_H
#define TESMO_EVOLUTION_FAST_BREEDING_H

#include <cstdint>
#include <cstring>

#include "limits.h"
#include "random/random.h"
#include "random/random_batch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesmo {

/* Bits below the cut from a, the cut and above from b, in a code of
 * widthBits bits; a cut at the width gives a whole. */
inline uint32_t MixCodes(uint32_t a, uint32_t b, uint32_t cut, uint32_t widthBits) {
    const uint32_t full = widthBits == 32 ? 0xFFFFFFFFu : (1u << widthBits) - 1u;
    const uint32_t m = cut >= widthBits ? 0u : (full << cut) & full;
    return (a & ~m) | (b & m);
}

} // namespace tesmo

namespace tesmo::fast {

/* The firing/cut chain of crossover over the 64 (or 32, for a 32-bit
 * Word) consecutive draws of one word.  Every element makes a firing draw
 * and, when that fires, a cut draw; so draw i + 1 is a cut draw exactly
 * when draw i is a firing draw that fires: cut[i + 1] = fires[i] AND NOT
 * cut[i].  Given the firing bits of the word's draws and whether draw 0 is
 * a cut (carryIn, 0 or 1), returns the cut bits of its draws and stores in
 * *carryOut whether the draw after the word is a cut.  Solved with two
 * additions instead of 64 serial steps: inside a run of firing bits that
 * starts on a firing draw, cuts fall on every second draw from the one
 * after the start, one past the run's end included. */
template <class Word>
inline Word CutDraws(Word fires, uint32_t carryIn, uint32_t *carryOut) {
    const Word even = (Word)0x5555555555555555ull, odd = (Word)~even;
    const Word f = fires & (Word)~(Word)carryIn; /* a cut draw starts no run */
    const Word starts = f & (Word)~(Word)(f << 1);
    const Word evenRuns = f & (Word)~(Word)(f + (starts & even));
    const Word oddRuns = f & (Word)~(Word)(f + (starts & odd));
    *carryOut = (uint32_t)(oddRuns >> (8 * sizeof(Word) - 1));
    return (Word)(((evenRuns << 1) & odd) | ((oddRuns << 1) & even) | (Word)carryIn);
}

/* Bit i set where raw[i] <= limit, for i < 16 * groups (at most 4). */
inline uint64_t FiringBits(const uint16_t *raw, uint32_t groups, int32_t limit) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    /* Draws are 0..32767 and limit -1..32767: a signed 16-bit compare. */
    const __m128i l = _mm_set1_epi16((short)limit);
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128i x0 = _mm_loadu_si128((const __m128i *)(raw + 16 * g));
        const __m128i x1 = _mm_loadu_si128((const __m128i *)(raw + 16 * g + 8));
        const __m128i above = _mm_packs_epi16(_mm_cmpgt_epi16(x0, l), _mm_cmpgt_epi16(x1, l));
        bits |= (uint64_t)(~(uint32_t)_mm_movemask_epi8(above) & 0xFFFFu) << (16 * g);
    }
#else
    for (uint32_t i = 0; i < 16 * groups; ++i) bits |= (uint64_t)((int32_t)raw[i] <= limit) << i;
#endif
    return bits;
}

/* The word a chain is solved in (CutDraws) by the kernels that take a
 * register's width of draws at once: 64 on x86-64, 32 on i686, where a
 * 64-bit word is two registers of seven and its shifts, additions and bit
 * counts split in halves and spill. */
#if defined(__i386__)
using ChainWord = uint32_t;
#else
using ChainWord = uint64_t;
#endif
constexpr uint32_t kChainWordBits = 8 * sizeof(ChainWord);

/* Pool crossover of count codes of codeBytes (1, 2, 4) bytes: per element
 * a firing draw against limit and, when it fires, a cut draw; the child's
 * code becomes the mix of a's and b's codes at the cut (bits below from a,
 * the rest from b), else old's code.  old is child itself (the child's
 * codes stay where the crossover does not fire) or the previous
 * occupant's codes in the current block, which then need no copy first;
 * it either is child or does not overlap it.  Returns the state after the
 * last draw. */
uint32_t CrossRun(Path path, unsigned char *child, const unsigned char *old, const unsigned char *a,
                  const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                  uint32_t state);
uint32_t CrossRunPortable(unsigned char *child, const unsigned char *old, const unsigned char *a,
                          const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                          uint32_t state);
/* The same for up to kShortCrossRun elements, what CrossRun runs for
 * them: the at most 2 * count draws made at once (from the jump table,
 * or on the AVX2 path four or eight registers of lanes), then the walk.
 * CrossShortWalk is the walk both share: given the draws raw[0 .. 2 count)
 * after state and their firing bits (bit i: raw[i] <= limit), it solves
 * the chain in one word (CutDraws), mixes the elements and returns the
 * state after the run's last draw; CrossShortDraws is the same walk
 * returning how many of the draws it used (for a caller that holds the
 * draws of several runs in one buffer). */
constexpr uint32_t kShortCrossRun = 32;
static_assert(2 * kShortCrossRun <= 64, "a short run's draws fit one 64-bit word");
uint32_t CrossRunShort(unsigned char *child, const unsigned char *old, const unsigned char *a,
                       const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                       uint32_t state);
uint32_t CrossShortWalk(unsigned char *child, const unsigned char *old, const unsigned char *a,
                        const unsigned char *b, uint32_t count, uint32_t codeBytes,
                        const uint16_t *raw, uint64_t fires, uint32_t state);
uint32_t CrossShortDraws(unsigned char *child, const unsigned char *old, const unsigned char *a,
                         const unsigned char *b, uint32_t count, uint32_t codeBytes,
                         const uint16_t *raw, uint64_t fires);
#if TESMO_AVX2_PATH
/* CrossRunAvx2 runs a long run on CrossRunCompress where UseByteCompress()
 * (the same driver with AVX-512's byte compress), else on its own. */
uint32_t CrossRunAvx2(unsigned char *child, const unsigned char *old, const unsigned char *a,
                      const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                      uint32_t state);
uint32_t CrossRunCompress(unsigned char *child, const unsigned char *old, const unsigned char *a,
                          const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                          uint32_t state);
uint32_t CrossRunShortAvx2(unsigned char *child, const unsigned char *old, const unsigned char *a,
                           const unsigned char *b, uint32_t count, uint32_t codeBytes,
                           int32_t limit, uint32_t state);
/* Bit mutation of bytes bytes of codes from the firing bits of the
 * 8 * bytes raw draws at raw (bit i of the run flips where draw i is at
 * most limit, as FlipBits); reads raw[0 .. 8 * bytes rounded up to 32). */
void FlipFromDrawsAvx2(unsigned char *codes, uint32_t bytes, const uint16_t *raw, int32_t limit);
/* CrossShortDraws from the draws alone (their firing bits made inside):
 * reads raw[0 .. 32 * ceil(2 count / 32) + 33). */
uint32_t CrossShortDrawsAvx2(unsigned char *child, const unsigned char *old, const unsigned char *a,
                             const unsigned char *b, uint32_t count, uint32_t codeBytes,
                             const uint16_t *raw, int32_t limit);
/* The same with AVX-512's compress, for where UseByteCompress(). */
uint32_t CrossShortDrawsCompress(unsigned char *child, const unsigned char *old, const unsigned char *a,
                                 const unsigned char *b, uint32_t count, uint32_t codeBytes,
                                 const uint16_t *raw, int32_t limit);
#endif

/* The scalar crossover's chain (fast_scalars.cpp): every chromosome takes
 * a firing draw and, when it fires, a cut draw, from the draws at raw
 * (2 * count rounded up to 64 of them).  Sets fired[i] all ones where
 * raw[i] <= limit (else 0) for the draws it reaches, and place[c] to the
 * draw that is chromosome c's firing draw, writing up to kChainSlack
 * entries past count; returns how many draws the crossover takes.
 * ScalarChainCompress is the same with AVX-512's compares and compress
 * (TESMO_COMPRESS_TARGET), for the AVX2 path where UseByteCompress(). */
constexpr uint32_t kChainSlack = 128;
#if TESMO_AVX2_PATH
uint32_t ScalarChainCompress(const uint16_t *raw, uint32_t count, int32_t limit, int8_t *fired,
                             uint16_t *place);
#endif

/* Parent selection without the scan.  The plain scan returns the first i
 * whose unrounded running sum s_i = f[i] + R_{i-1} exceeds the target t
 * (R the float-rounded running sum); that is the first i whose running
 * maximum of s exceeds t, and s_i > t holds exactly when t is at most the
 * largest float below s_i.  PrepareSelection stores, per position, that
 * float's order key, maximised over the prefix: a non-decreasing array a
 * binary search can use.  It depends only on the scaled fitness, so it is
 * built once per generation, in scratch of the population's own block
 * (nested calls through the message pump cannot touch it). */
/*
 * The target is (float)(r / 32767 * total) for the raw draw r, which only
 * rises with r when total is finite and not negative; so then does the
 * pick, and a table over the 32768 draws, in buckets of 32, names the
 * parent of each bucket's first draw (and, last, of draw 32767): a pick
 * lies between its bucket's entry and the next one, most often equal to
 * both.  The table comes from one walk along the keys beside the buckets,
 * and lives in the generation step's frame.
 */
struct Selection {
    int32_t *keys; /* n keys: the next block's index array */
    uint32_t n;
    float total;   /* the wheel total */
    bool bucketed; /* total finite and not negative: first[] holds */
    uint16_t first[kPickBuckets + 1];
};
/* Keys and table for sel (keys, n and total set by the caller). */
void PrepareSelection(const float *scaled, Selection *sel);
/* The parent that the plain scan picks for target t, from the keys. */
uint32_t PickParent(const int32_t *keys, uint32_t n, float target);
/* The first of lo..hi - 1 whose key is at least t, else hi. */
uint32_t PickInBucket(const Selection &sel, uint32_t lo, uint32_t hi, int32_t t);

/* A float's order key: keys compare as the floats do, for every float
 * that is not a NaN. */
inline int32_t OrderKey(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits >= 0 ? bits : bits ^ 0x7FFFFFFF;
}

/* The target of the raw draw r, exactly as SelectParent forms it. */
inline float TargetOf(uint32_t r, float total) {
    return (float)((double)r * kInverse32767 * (double)total);
}

/* The parent that the plain scan picks after the raw draw r.  Inline, and
 * without a branch when the draw's bucket spans at most four parents, as
 * most do (twice per offspring, the answer going either way at random). */
inline uint32_t PickParentOfDraw(const Selection &sel, uint32_t r) {
    const float target = TargetOf(r, sel.total);
    if (!sel.bucketed) return PickParent(sel.keys, sel.n, target);
    const uint32_t lo = sel.first[r >> kPickBucketShift], hi = sel.first[(r >> kPickBucketShift) + 1];
    const int32_t t = OrderKey(target);
    const uint32_t len = hi - lo;
    if (len > 4) return PickInBucket(sel, lo, hi, t);
    /* lo plus the keys below t among the len keys from lo (the keys rise;
     * lo < n, so a key past the len is read at lo instead). */
    uint32_t below = 0;
#pragma GCC unroll 4
    for (uint32_t j = 0; j < 4; ++j)
        below += (uint32_t)(j < len) & (uint32_t)(sel.keys[lo + (j < len ? j : 0)] < t);
    return lo + below;
}

} // namespace tesmo::fast

#endif
