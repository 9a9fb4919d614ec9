/*
 * operators.cpp - crossover and mutation of scalar chromosomes and pools.
 *
 * Both work on codes, never on values.  Crossover cuts the two parents'
 * codes at one bit position: bits below the cut from parent A, the cut and
 * above from parent B.  Mutation flips each bit independently and makes one
 * draw per bit, bit 0 first, whether or not it fires: the draw sequence,
 * not just the distribution, is the behaviour.  Integer chromosomes must
 * keep their codes at or below intSpan, so their crossover retries a cut
 * until a mixed code fits and their mutation folds an overflow back
 * (FoldIntegerCode); both assert it.
 *
 * Draws: per scalar chromosome, the firing draw, then if it fires the cut
 * draw; in mutation w draws per code.  Per
 * pool element the same, element by element.
 *
 * Each routine has a fast twin (...Fast, after the plain ones) that makes
 * the same draws and writes the same codes from batched draws
 * (random_batch.h, fast_breeding.h): mutation as one stream of firing bits
 * XORed over the codes, the scalar crossover from a batch of raw draws
 * read in place, the pools' with the firing/cut chain solved 64 draws at
 * a time.  The plain routines are the oracle the fast ones are tested
 * against, and the path that a forced Plain (ForcePath) runs.  The
 * workloads that shaped the twins: a pool of 1000 16-bit elements at
 * N = 2000, and 120 mixed scalar chromosomes, whose twins cost what their
 * instructions per chromosome cost (some 65 for the crossover, 30 for the
 * mutation, before each code's width became a type and the batch's
 * position a local: 45 and 20).  The fast mutation of a genome of up to
 * kScalarLanes chromosomes flips its codes from the lanes laid out once
 * per generation (ScalarLanes, breeding.h), group by group of one width,
 * not from the descriptors chromosome by chromosome: the same XOR on the
 * same codes, a few percent faster on those workloads.  The step itself
 * runs neither for such a genome but their fused twin (breedScalars,
 * fast_scalars.cpp), which makes each code once.
 */
#include <cstring>

#include "limits.h"
#include "assertions.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "genes/encoding.h"
#include "random/random.h"
#include "random/random_jump.h"

namespace tesmo {

uint32_t MutationMask(uint32_t widthBits, double probability) {
    uint32_t mask = 0;
    for (uint32_t bit = 0; bit < widthBits; ++bit)
        if (ChanceDraw(probability)) mask |= 1u << bit;
    return mask;
}

/* An integer chromosome's code after mutation flipped its bits: above the
 * span it folds back to code mod (span + 1), so that every stored code is
 * at most intSpan (asserted), as the crossover needs. */
static inline uint32_t FoldToSpan(uint32_t code, uint32_t span) {
    if (code > span) code %= span + 1;
    TESMO_ASSERT(code <= span);
    return code;
}
static inline uint32_t FoldIntegerCode(uint32_t code, const ChromosomeDescriptor &d) {
    return FoldToSpan(code, d.intSpan);
}

/* Retry cuts 0..intBits until a mix, or the mix with the parents' roles
 * exchanged, stays within the span.  A cut at intBits gives a, a cut at 0
 * gives b, so the loop ends because both parents are within the span
 * (asserted: every stored code is).  In fact it ends at its first cut:
 * the two mixes take each bit from a different parent, so they sum to
 * a + b <= 2 * intSpan and one of them fits; the fast twin relies on that,
 * this loop is its oracle. */
uint32_t CrossIntegerCodes(uint32_t a, uint32_t b, const ChromosomeDescriptor &d) {
    TESMO_ASSERT(a <= d.intSpan && b <= d.intSpan);
    for (;;) {
        uint32_t cut = (((uint32_t)d.intBits + 1) * (uint32_t)NextRandom()) >> 15;
        uint32_t c1 = MixCodes(a, b, cut, 16);
        if (c1 <= d.intSpan) return c1;
        uint32_t c2 = MixCodes(b, a, cut, 16);
        if (c2 <= d.intSpan) return c2;
    }
}

void CrossChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.crossover.p;
    for (uint32_t c = 0; c < ctx.record->chromosomeCount; ++c) {
        if (!ChanceDraw(p)) continue;
        const ChromosomeDescriptor &d = v.curChromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        const unsigned char *column = v.curBase + d.dataOffset;
        uint32_t ca = LoadCode(column + a * w, w), cb = LoadCode(column + b * w, w);
        uint32_t child = d.isInteger ? CrossIntegerCodes(ca, cb, d)
                                     : MixCodes(ca, cb, BitPositionDraw(8 * w), 8 * w);
        StoreCode(v.nextBase + d.dataOffset + k * w, w, child);
    }
}

void MutateChromosomes(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.mutation.p;
    for (uint32_t c = 0; c < ctx.record->chromosomeCount; ++c) {
        const ChromosomeDescriptor &d = v.curChromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        unsigned char *slot = v.nextBase + d.dataOffset + k * w;
        uint32_t code = LoadCode(slot, w) ^ MutationMask(8 * w, p);
        if (d.isInteger) code = FoldIntegerCode(code, d);
        StoreCode(slot, w, code);
    }
}

void CrossPools(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.crossover.p;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t w = CodeBytes(d.resolution), bits = 8 * w;
        const uint32_t stride = w * (uint32_t)d.elementCount;
        const unsigned char *pa = v.curBase + d.dataOffset + a * stride;
        const unsigned char *pb = v.curBase + d.dataOffset + b * stride;
        unsigned char *pk = v.nextBase + d.dataOffset + k * stride;
        for (int32_t j = 0; j < d.elementCount; ++j) {
            if (!ChanceDraw(p)) continue;
            uint32_t ca = LoadCode(pa + j * w, w), cb = LoadCode(pb + j * w, w);
            StoreCode(pk + j * w, w, MixCodes(ca, cb, BitPositionDraw(bits), bits));
        }
    }
}

void MutatePools(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.mutation.p;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t w = CodeBytes(d.resolution), bits = 8 * w;
        unsigned char *pk = v.nextBase + d.dataOffset + k * w * (uint32_t)d.elementCount;
        for (int32_t j = 0; j < d.elementCount; ++j)
            StoreCode(pk + j * w, w, LoadCode(pk + j * w, w) ^ MutationMask(bits, p));
    }
}

/* ---- Fast twins --------------------------------------------------------- */

namespace {

/* Raw draws from batches of the path's kernel, read in place, for the
 * scalar crossover: r is the next draw and end the end of those made, and
 * every chromosome reads the two it may take (a firing draw and the cut
 * after it) at r, which moves by one or two, so the random firing test is
 * no branch.  The batch state is three values the caller keeps in locals,
 * not an object in memory: every code is stored through a byte pointer,
 * which could alias an object's fields and so would make each draw a
 * load, a store and a reload. */
constexpr uint32_t kDrawBatch = 256, kDrawMargin = 32;
struct DrawBatch {
    uint32_t base; /* the state before buffer[0] */
    const uint16_t *r, *end;
};

/* The draws not yet used (from b.r) to the front of buffer, a batch
 * after them. */
DrawBatch Slide(fast::Path path, uint16_t *buffer, DrawBatch b) {
    const uint32_t used = (uint32_t)(b.r - buffer), left = (uint32_t)(b.end - b.r);
    const uint32_t base = AdvanceState(b.base, used);
    std::memmove(buffer, b.r, 2u * left);
    fast::RawDraws(path, AdvanceState(base, left), buffer + left, kDrawBatch);
    return DrawBatch{base, buffer, buffer + left + kDrawBatch};
}

/* A real code of a fixed width, its column at cur and next: where the
 * firing draw fired (fired all ones) the mix of a's and b's codes at the
 * cut that cutDraw gives, else the old code (the occupant's, or the
 * slot's own).  The width is the type's, so the address arithmetic, the
 * cut shift and the masks are constants. */
template <class Code, bool FromOccupant>
inline void CrossCode(const unsigned char *cur, unsigned char *next, uint32_t k, uint32_t a,
                      uint32_t b, uint32_t cutDraw, uint32_t fired) {
    constexpr uint32_t bits = 8 * sizeof(Code), full = bits == 32 ? ~0u : (1u << bits) - 1u;
    unsigned char *slot = next + k * sizeof(Code);
    const unsigned char *old = FromOccupant ? cur + k * sizeof(Code) : slot;
    Code x, y, o;
    std::memcpy(&x, cur + a * sizeof(Code), sizeof(Code));
    std::memcpy(&y, cur + b * sizeof(Code), sizeof(Code));
    std::memcpy(&o, old, sizeof(Code));
    /* The cut is below the width (the draw's top bits), so this is
     * MixCodes without its test for a cut at the width. */
    const uint32_t takeB = (full << (cutDraw >> CutShift(sizeof(Code)))) & full;
    const uint32_t mixed = (x & ~takeB) | (y & takeB);
    const Code v = (Code)(o ^ ((o ^ mixed) & fired));
    std::memcpy(slot, &v, sizeof(Code));
}

} // namespace

/* The scalar crossover on batched draws.  An unfired code keeps what the
 * slot holds, or with FromOccupant takes the occupant's code, offspring
 * k's in the current block, so the slot need not have been copied. */
template <bool FromOccupant>
static void CrossScalarsWith(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    /* Locals, not the context: every store below is through a byte
     * pointer, which could alias the context's fields. */
    const ChromosomeDescriptor *const chromosomes = ctx.view.curChromosomes;
    const unsigned char *const cur = ctx.view.curBase;
    unsigned char *const next = ctx.view.nextBase;
    const uint32_t count = ctx.record->chromosomeCount;
    const int32_t limit = ctx.settings.crossover.limit;
    const fast::Path path = fast::ActivePath();
    uint16_t buffer[kDrawBatch + kDrawMargin];
    DrawBatch draws{randomState, buffer, buffer};
    for (uint32_t c = 0; c < count; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        const int32_t resolution = d.resolution;
        const uint32_t offset = (uint32_t)d.dataOffset;
        if (draws.end - draws.r < 2) draws = Slide(path, buffer, draws);
        if (d.isInteger) {
            /* Every integer chromosome has 16-bit codes.  Its retry loop
             * (CrossIntegerWith) never draws a second cut: the two mixes at
             * one cut take each bit from a different parent, so they sum to
             * a + b <= 2 * intSpan and the smaller is within the span.  So
             * one cut, after the firing draw, as for a real code, and the
             * mix that fits, with no branch on a draw. */
            TESMO_ASSERT(resolution == Resolution16);
            const uint32_t fires = (int32_t)draws.r[0] <= limit ? 1u : 0u;
            const uint32_t cut = (((uint32_t)d.intBits + 1) * draws.r[1]) >> 15;
            draws.r += 1 + fires;
            unsigned char *slot = next + offset + 2 * k;
            const uint32_t ca = LoadCode(cur + offset + 2 * a, 2), cb = LoadCode(cur + offset + 2 * b, 2);
            const uint32_t old = LoadCode(FromOccupant ? cur + offset + 2 * k : slot, 2);
            const uint32_t first = MixCodes(ca, cb, cut, 16), second = ca + cb - first;
            const uint32_t child = first <= d.intSpan ? first : second;
            TESMO_ASSERT(child <= d.intSpan);
            StoreCode(slot, 2, fires ? child : old);
            continue;
        }
        /* The firing draw and, when it fires, the cut after it
         * (BitPositionDraw from the batch). */
        const uint32_t fires = (int32_t)draws.r[0] <= limit ? 1u : 0u;
        const uint32_t cutDraw = draws.r[1], fired = 0u - fires;
        draws.r += 1 + fires;
        if (resolution == Resolution8)
            CrossCode<uint8_t, FromOccupant>(cur + offset, next + offset, k, a, b, cutDraw, fired);
        else if (resolution == Resolution16)
            CrossCode<uint16_t, FromOccupant>(cur + offset, next + offset, k, a, b, cutDraw, fired);
        else
            CrossCode<uint32_t, FromOccupant>(cur + offset, next + offset, k, a, b, cutDraw, fired);
    }
    SeedRandom(AdvanceState(draws.base, (uint32_t)(draws.r - buffer)));
}

void CrossChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossScalarsWith<false>(ctx, k, a, b);
}

void CrossScalarsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CopyScalars(ctx, k, k);
    CrossChromosomes(ctx, k, a, b);
}

void CrossScalarsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossScalarsWith<true>(ctx, k, a, b);
}

void BreedScalars(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossScalarsFromOccupant(ctx, k, a, b);
    MutateChromosomes(ctx, k);
}

/* A real code of a fixed width at slot XOR its bytes of the flips. */
template <class Code>
static inline void FlipCode(unsigned char *slot, const unsigned char *flips) {
    Code x, f;
    std::memcpy(&x, slot, sizeof(Code));
    std::memcpy(&f, flips, sizeof(Code));
    x = (Code)(x ^ f);
    std::memcpy(slot, &x, sizeof(Code));
}

/* Chromosomes c .. end - 1 of individual k, whose firing bits start at
 * flips: XOR, folded for an integer chromosome. */
static void FlipScalars(const ChromosomeDescriptor *chromosomes, uint32_t c, uint32_t end,
                            unsigned char *next, uint32_t k, const unsigned char *flips) {
    uint32_t at = 0;
    for (; c < end; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        unsigned char *column = next + (uint32_t)d.dataOffset;
        if (d.isInteger) {
            unsigned char *slot = column + 2 * k;
            uint32_t code = LoadCode(slot, 2) ^ LoadCode(flips + at, 2);
            StoreCode(slot, 2, FoldIntegerCode(code, d));
            at += 2;
        } else if (d.resolution == Resolution8) {
            FlipCode<uint8_t>(column + k, flips + at);
            at += 1;
        } else if (d.resolution == Resolution16) {
            FlipCode<uint16_t>(column + 2 * k, flips + at);
            at += 2;
        } else {
            FlipCode<uint32_t>(column + 4 * k, flips + at);
            at += 4;
        }
    }
}

void LayScalarLanes(const ChromosomeDescriptor *chromosomes, uint32_t count, uint32_t bytesLimit,
                    ScalarLanes *lanes) {
    lanes->laidOut = false;
    uint32_t n[4] = {0, 0, 0, 0}, bytes = 0;
    if (count > kScalarLanes) return;
    for (uint32_t c = 0; c < count; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        ++n[d.isInteger ? 3 : CodeBytes(d.resolution) >> 1];
        bytes += CodeBytes(d.resolution);
    }
    if (bytes > bytesLimit) return;
    const uint32_t firstInteger = n[0] + n[1] + n[2];
    uint32_t at[4] = {0, n[0], n[0] + n[1], firstInteger}, position = 0;
    for (uint32_t c = 0; c < count; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        const uint32_t width = CodeBytes(d.resolution), group = d.isInteger ? 3 : width >> 1;
        const uint32_t i = at[group]++;
        lanes->lane[i][0] = (uint32_t)d.dataOffset;
        lanes->lane[i][1] = position | c << 16;
        if (d.isInteger) {
            const uint32_t divisor = (uint32_t)d.intSpan + 1u;
            lanes->fold[i - firstInteger] = IntegerLane{(uint32_t)d.intBits + 1u, divisor, 0xFFFFFFFFu / divisor};
        }
        position += width;
    }
    for (uint32_t g = 0; g < 4; ++g) lanes->count[g] = n[g];
    lanes->laidOut = true;
}

/* One group of lanes of real codes of a fixed width: each code of
 * individual k XOR its bytes of the flips. */
template <class Code>
static inline void FlipLanes(const uint32_t (*lane)[2], uint32_t count, unsigned char *next,
                             uint32_t k, const unsigned char *flips) {
    const uint32_t row = k * (uint32_t)sizeof(Code);
    for (uint32_t i = 0; i < count; ++i) FlipCode<Code>(next + lane[i][0] + row, flips + (lane[i][1] & 0xFFFFu));
}

/* FlipScalars over a genome's lanes: the same codes, group by group. */
static void FlipLaidOut(const ScalarLanes &lanes, unsigned char *next, uint32_t k,
                        const unsigned char *flips) {
    const uint32_t(*lane)[2] = lanes.lane;
    FlipLanes<uint8_t>(lane, lanes.count[0], next, k, flips);
    lane += lanes.count[0];
    FlipLanes<uint16_t>(lane, lanes.count[1], next, k, flips);
    lane += lanes.count[1];
    FlipLanes<uint32_t>(lane, lanes.count[2], next, k, flips);
    lane += lanes.count[2];
    for (uint32_t i = 0; i < lanes.count[3]; ++i) {
        unsigned char *slot = next + lane[i][0] + 2 * k;
        const uint32_t code = LoadCode(slot, 2) ^ LoadCode(flips + (lane[i][1] & 0xFFFFu), 2);
        StoreCode(slot, 2, FoldToSpan(code, lanes.fold[i].divisor - 1u));
    }
}

void MutateChromosomesFast(const BreedContext &ctx, uint32_t k) {
    /* Locals, not the context, as in the crossover. */
    const ChromosomeDescriptor *const chromosomes = ctx.view.curChromosomes;
    unsigned char *const next = ctx.view.nextBase;
    const uint32_t count = ctx.record->chromosomeCount;
    const int32_t limit = ctx.settings.mutation.limit;
    const fast::Path path = fast::ActivePath();
    /* The chromosomes' codes are one bit stream, chromosome 0 first, in
     * whole bytes: the firing bits are made a buffer at a time (at once
     * for up to kBuffer bytes of codes) and each code takes its bytes of
     * them. */
    constexpr uint32_t kBuffer = kFlipBuffer;
    unsigned char flips[kBuffer];
    uint32_t state = randomState;
    if (ctx.chromosomeBytes <= kBuffer) {
        std::memset(flips, 0, ctx.chromosomeBytes);
        state = fast::FlipBits(path, flips, ctx.chromosomeBytes, limit, state);
        if (ctx.lanes.laidOut) FlipLaidOut(ctx.lanes, next, k, flips);
        else FlipScalars(chromosomes, 0, count, next, k, flips);
        SeedRandom(state);
        return;
    }
    for (uint32_t c = 0; c < count;) {
        /* The chromosomes whose codes fit the buffer. */
        uint32_t end = c, bytes = 0;
        while (end < count && bytes + 4 <= kBuffer) bytes += CodeBytes(chromosomes[end++].resolution);
        std::memset(flips, 0, bytes);
        state = fast::FlipBits(path, flips, bytes, limit, state);
        FlipScalars(chromosomes, c, end, next, k, flips);
        c = end;
    }
    SeedRandom(state);
}

/* Pool crossover on the path's kernels; FromOccupant as for the scalars. */
template <bool FromOccupant>
static void CrossPoolsWith(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.crossover.limit;
    const fast::Path path = fast::ActivePath();
    uint32_t state = randomState;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t w = CodeBytes(d.resolution);
        const uint32_t stride = w * (uint32_t)d.elementCount;
        unsigned char *child = v.nextBase + d.dataOffset + k * stride;
        const unsigned char *old = FromOccupant ? v.curBase + d.dataOffset + k * stride : child;
        state = fast::CrossRun(path, child, old, v.curBase + d.dataOffset + a * stride,
                               v.curBase + d.dataOffset + b * stride, (uint32_t)d.elementCount, w,
                               limit, state);
    }
    SeedRandom(state);
}

void CrossPoolsFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossPoolsWith<false>(ctx, k, a, b);
}

void CrossPoolsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CopyPools(ctx, k, k);
    CrossPools(ctx, k, a, b);
}

void CrossPoolsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossPoolsWith<true>(ctx, k, a, b);
}

void MutatePoolsFast(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.mutation.limit;
    const fast::Path path = fast::ActivePath();
    uint32_t state = randomState;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t bytes = CodeBytes(d.resolution) * (uint32_t)d.elementCount;
        state = fast::FlipBits(path, v.nextBase + d.dataOffset + k * bytes, bytes, limit, state);
    }
    SeedRandom(state);
}

} // namespace tesmo
