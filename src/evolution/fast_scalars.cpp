/*
 * fast_scalars.cpp - the scalar chromosomes' crossover and mutation of one
 * offspring in one pass over its codes (the fast table's breedScalars).
 *
 * The plain step crosses every chromosome (a firing draw, and a cut draw
 * when it fires), then mutates every chromosome (one draw per bit).  Its
 * fast twins did the same in two passes, and the crossover's pass waited
 * on a serial chain: which draw is chromosome c's firing draw depends on
 * every earlier chromosome's firing, a load, a compare and an add per
 * chromosome.  The workload that shaped this file: 100 real chromosomes of
 * 8, 16 and 32 bits in turn and 20 integer ones, where that chain and the
 * second pass over the codes were about half of a generation.
 *
 * Here the chain is solved a word of draws at a time, as for pools
 * (fast::CutDraws): every chromosome, integers included, takes a firing
 * draw and one cut draw when it fires (an integer's retry never draws a
 * second cut, CrossIntegerCodes), so draw i + 1 is a cut exactly when draw
 * i is a firing draw that fires.  The firing draws' places come out of
 * the words in chromosome order; the last one tells how many draws the
 * crossover takes, so the mutation's firing bits can be made before any
 * code is written; then each code is made once: the mix where its
 * crossover fires (for an integer, the one of the two mixes that fits),
 * else the occupant's code, XOR its bytes of the flips, an integer folded
 * into its span.  The draws, codes and the state left are those of
 * crossScalarsFromOccupant then mutateChromosomes on either table.  A
 * genome that is not laid out (ScalarLanes) runs the two fast twins.  On
 * the AVX2 path of a CPU with AVX-512's compress the chain is
 * fast::ScalarChainCompress (fast_scalars_compress.cpp), else
 * ScalarChain here (SSE2).
 */
#include <bit>
#include <cstring>

#include "limits.h"
#include "assertions.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "random/random.h"
#include "random/random_jump.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesmo {

namespace {

using fast::ChainWord;
constexpr uint32_t kWordBits = fast::kChainWordBits;
/* Two draws a chromosome at most, made in whole words. */
constexpr uint32_t kMostDraws = 2 * kScalarLanes;
static_assert(kMostDraws % 64 == 0, "the draws fill whole words of either width");
static_assert(fast::kChainSlack >= kWordBits, "a word's places past the genome's fit");

/* The places of the set bits of each byte value, in order (the rest 0),
 * and their count: a word's firing draws come out eight bits at a time
 * with no branch on the draws. */
struct BitPlaces {
    alignas(16) uint16_t place[256][8];
    uint8_t count[256];
    constexpr BitPlaces() : place{}, count{} {
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t n = 0;
            for (uint32_t bit = 0; bit < 8; ++bit)
                if (v >> bit & 1u) place[v][n++] = (uint16_t)bit;
            count[v] = (uint8_t)n;
        }
    }
};
inline constexpr BitPlaces kBitPlaces{};

/* The places of the set bits of word, plus base, written from out (eight
 * entries at a time, so up to 8 * sizeof(ChainWord) past their count);
 * returns their count. */
inline uint32_t BitPlacesOf(ChainWord word, uint32_t base, uint16_t *out) {
    uint32_t n = 0;
    for (uint32_t j = 0; j < kWordBits; j += 8, base += 8) {
        const uint32_t v = (uint32_t)(word >> j) & 0xFFu;
#if defined(__SSE2__)
        const __m128i places = _mm_load_si128((const __m128i *)kBitPlaces.place[v]);
        _mm_storeu_si128((__m128i *)(out + n), _mm_add_epi16(places, _mm_set1_epi16((short)base)));
#else
        for (uint32_t t = 0; t < 8; ++t) out[n + t] = (uint16_t)(kBitPlaces.place[v][t] + base);
#endif
        n += kBitPlaces.count[v];
    }
    return n;
}

/* The crossover's firing test of made draws (a multiple of 64): byte i
 * all ones where raw[i] <= limit, else zero, and bit i of words[] set
 * with it. */
inline void FiringOf(const uint16_t *raw, uint32_t made, int32_t limit, int8_t *fired, ChainWord *words) {
    for (uint32_t w = 0; w < made / kWordBits; ++w) words[w] = 0;
#if defined(__SSE2__)
    /* Draws are 0..32767 and limit -1..32767: a signed 16-bit compare. */
    const __m128i l = _mm_set1_epi16((short)limit), ones = _mm_set1_epi8(-1);
    for (uint32_t i = 0; i < made; i += 16) {
        const __m128i x0 = _mm_loadu_si128((const __m128i *)(raw + i));
        const __m128i x1 = _mm_loadu_si128((const __m128i *)(raw + i + 8));
        const __m128i at = _mm_xor_si128(_mm_packs_epi16(_mm_cmpgt_epi16(x0, l), _mm_cmpgt_epi16(x1, l)), ones);
        _mm_storeu_si128((__m128i *)(fired + i), at);
        words[i / kWordBits] |= (ChainWord)(uint32_t)_mm_movemask_epi8(at) << (i % kWordBits);
    }
#else
    for (uint32_t i = 0; i < made; ++i) {
        const bool f = (int32_t)raw[i] <= limit;
        fired[i] = f ? -1 : 0;
        words[i / kWordBits] |= (ChainWord)f << (i % kWordBits);
    }
#endif
}

/* An offspring's crossover draws: raw, their firing test (fired, all
 * ones or zero a draw) and per chromosome the place of its firing draw. */
struct Draws {
    const uint16_t *raw;
    const int8_t *fired;
    const uint16_t *place;
};

/* Where one offspring's codes of one width are: parents a and b and the
 * occupant k in the current block, the offspring in the next; each code
 * a lane's column offset from these. */
struct Rows {
    const unsigned char *a, *b, *old;
    unsigned char *out;
};
template <class Code>
inline Rows RowsOf(const unsigned char *cur, unsigned char *next, uint32_t k, uint32_t a, uint32_t b) {
    return Rows{cur + a * sizeof(Code), cur + b * sizeof(Code), cur + k * sizeof(Code),
                next + k * sizeof(Code)};
}

/* The lanes of one group of real codes of one width: each code the mix
 * of a's and b's at its cut where its crossover fires (the firing draw at
 * its chromosome's place, the cut the draw after it), else the
 * occupant's, XOR its bytes of the flips. */
template <class Code>
inline void BreedLanes(const uint32_t (*lane)[2], uint32_t count, const Draws &d, const Rows &rows,
                       const unsigned char *flips) {
    constexpr uint32_t full = sizeof(Code) == 4 ? ~0u : (1u << (8 * sizeof(Code))) - 1u;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = lane[i][0], place = d.place[lane[i][1] >> 16];
        /* The cut is below the width (the draw's top bits). */
        const uint32_t takeB = (full << (d.raw[place + 1] >> CutShift(sizeof(Code)))) & full;
        const uint32_t fired = (uint32_t)(int32_t)d.fired[place];
        Code x, y, o, f;
        std::memcpy(&x, rows.a + offset, sizeof(Code));
        std::memcpy(&y, rows.b + offset, sizeof(Code));
        std::memcpy(&o, rows.old + offset, sizeof(Code));
        std::memcpy(&f, flips + (lane[i][1] & 0xFFFFu), sizeof(Code));
        const uint32_t child = ((uint32_t)x & ~takeB) | ((uint32_t)y & takeB);
        const Code v = (Code)(((uint32_t)o ^ (((uint32_t)o ^ child) & fired)) ^ (uint32_t)f);
        std::memcpy(rows.out + offset, &v, sizeof(Code));
    }
}

/* The integer lanes: as above, the mix the one of the two that fits the
 * span (they sum to x + y, both within it), and the flipped code folded
 * into the span. */
inline void BreedIntegerLanes(const uint32_t (*lane)[2], const IntegerLane *fold, uint32_t count,
                              const Draws &d, const Rows &rows, const unsigned char *flips) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = lane[i][0], place = d.place[lane[i][1] >> 16];
        const IntegerLane &g = fold[i];
        /* At most 16, where the mask is empty and the mix is a's code, as
         * MixCodes gives. */
        const uint32_t cut = (g.cutScale * d.raw[place + 1]) >> 15;
        const uint32_t takeB = (0xFFFFu << cut) & 0xFFFFu, fired = (uint32_t)(int32_t)d.fired[place];
        uint16_t x, y, o, f;
        std::memcpy(&x, rows.a + offset, 2);
        std::memcpy(&y, rows.b + offset, 2);
        std::memcpy(&o, rows.old + offset, 2);
        std::memcpy(&f, flips + (lane[i][1] & 0xFFFFu), 2);
        const uint32_t mix = ((uint32_t)x & ~takeB) | ((uint32_t)y & takeB);
        /* A branch, on the codes: a mix seldom leaves the span (never
         * for a span of all ones), and a select costs every code more. */
        const uint32_t child = mix < g.divisor ? mix : (uint32_t)x + (uint32_t)y - mix;
        TESMO_ASSERT(child < g.divisor);
        uint32_t v = ((uint32_t)o ^ ((o ^ child) & fired)) ^ (uint32_t)f;
        v -= (uint32_t)(((uint64_t)v * g.inverse) >> 32) * g.divisor;
        v = v >= g.divisor ? v - g.divisor : v;
        TESMO_ASSERT(v < g.divisor);
        const uint16_t code = (uint16_t)v;
        std::memcpy(rows.out + offset, &code, 2);
    }
}

/* The chain a word at a time (its firing draws are those that are not
 * cuts), the places of a word's firing draws taken out of it at once
 * (fast::ScalarChainCompress' contract). */
uint32_t ScalarChain(const uint16_t *raw, uint32_t count, int32_t limit, int8_t *fired, uint16_t *place) {
    ChainWord words[kMostDraws / kWordBits];
    FiringOf(raw, (2 * count + 63) & ~63u, limit, fired, words);
    uint32_t placed = 0, carry = 0;
    for (uint32_t w = 0; placed < count; ++w)
        placed += BitPlacesOf((ChainWord)~fast::CutDraws(words[w], carry, &carry), w * kWordBits, place + placed);
    const uint32_t last = place[count - 1];
    return last + 1 + (fired[last] & 1u);
}

} // namespace

void BreedScalarsFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const ScalarLanes &lanes = ctx.lanes;
    const uint32_t count = ctx.record->chromosomeCount;
    if (!lanes.laidOut || count == 0) {
        CrossScalarsFromOccupantFast(ctx, k, a, b);
        MutateChromosomesFast(ctx, k);
        return;
    }
    const fast::Path path = fast::ActivePath();
    const uint32_t start = randomState;
    alignas(32) uint16_t raw[kMostDraws];
    const uint32_t made = (2 * count + 63) & ~63u;
    fast::RawDraws(path, start, raw, made);

    int8_t fired[kMostDraws];
    uint16_t place[kScalarLanes + fast::kChainSlack];
    const int32_t crossLimit = ctx.settings.crossover.limit;
#if TESMO_AVX2_PATH
    const uint32_t used = path == fast::Path::Avx2 && fast::UseByteCompress()
                              ? fast::ScalarChainCompress(raw, count, crossLimit, fired, place)
                              : ScalarChain(raw, count, crossLimit, fired, place);
#else
    const uint32_t used = ScalarChain(raw, count, crossLimit, fired, place);
#endif

    unsigned char flips[kFlipBuffer];
    std::memset(flips, 0, ctx.chromosomeBytes);
    const uint32_t end = fast::FlipBits(path, flips, ctx.chromosomeBytes, ctx.settings.mutation.limit,
                                        AdvanceState(start, used));

    /* Locals, not the context: every store is through a byte pointer. */
    const unsigned char *const cur = ctx.view.curBase;
    unsigned char *const next = ctx.view.nextBase;
    const uint32_t(*lane)[2] = lanes.lane;
    const Draws d{raw, fired, place};
    BreedLanes<uint8_t>(lane, lanes.count[0], d, RowsOf<uint8_t>(cur, next, k, a, b), flips);
    lane += lanes.count[0];
    BreedLanes<uint16_t>(lane, lanes.count[1], d, RowsOf<uint16_t>(cur, next, k, a, b), flips);
    lane += lanes.count[1];
    BreedLanes<uint32_t>(lane, lanes.count[2], d, RowsOf<uint32_t>(cur, next, k, a, b), flips);
    lane += lanes.count[2];
    BreedIntegerLanes(lane, lanes.fold, lanes.count[3], d, RowsOf<uint16_t>(cur, next, k, a, b), flips);
    SeedRandom(end);
}

} // namespace tesmo
