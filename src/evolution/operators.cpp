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
 * draw (several for an integer retry); in mutation w draws per code.  Per
 * pool element the same, element by element.
 *
 * Each routine has a fast twin (...Fast, after the plain ones) that makes
 * the same draws and writes the same codes from batched draws
 * (random_batch.h, fast_breeding.h): mutation as one stream of firing bits
 * XORed over the codes, crossover from a DrawReader or, for pools, with the
 * firing/cut chain solved 64 draws at a time.  The plain routines are the
 * oracle the fast ones are tested against, and the path that a forced
 * Plain (ForcePath) runs.  The workloads that shaped the twins: a pool of
 * 1000 16-bit elements at N = 2000, and 120 mixed scalar chromosomes.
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
static inline uint32_t FoldIntegerCode(uint32_t code, const ChromosomeDescriptor &d) {
    if (code > d.intSpan) code %= (uint32_t)d.intSpan + 1;
    TESMO_ASSERT(code <= d.intSpan);
    return code;
}

/* Retry cuts 0..intBits until a mix, or the mix with the parents' roles
 * exchanged, stays within the span.  A cut at intBits gives a, a cut at 0
 * gives b, so the loop ends because both parents are within the span
 * (asserted: every stored code is).  draw() yields the raw draws, from the
 * generator or from a batch. */
template <class Draw>
static uint32_t CrossIntegerWith(Draw &&draw, uint32_t a, uint32_t b,
                                 const ChromosomeDescriptor &d) {
    TESMO_ASSERT(a <= d.intSpan && b <= d.intSpan);
    for (;;) {
        uint32_t cut = (((uint32_t)d.intBits + 1) * draw()) >> 15;
        uint32_t c1 = MixCodes(a, b, cut, 16);
        if (c1 <= d.intSpan) return c1;
        uint32_t c2 = MixCodes(b, a, cut, 16);
        if (c2 <= d.intSpan) return c2;
    }
}

uint32_t CrossIntegerCodes(uint32_t a, uint32_t b, const ChromosomeDescriptor &d) {
    return CrossIntegerWith([] { return (uint32_t)NextRandom(); }, a, b, d);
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

/* Raw draws from batches of the path's kernel, read in place: Ahead(n)
 * makes the next n draws (n <= kMargin) contiguous, Skip uses them.  A
 * firing draw and the cut after it are read together and the position
 * moves by one or two, so the random firing test is no branch. */
class DrawWindow {
public:
    DrawWindow(fast::Path path, uint32_t state) : path_(path), base_(state), next_(0), size_(0) {}
    const uint16_t *Ahead(uint32_t n) {
        if (size_ - next_ < n) Slide();
        return buffer_ + next_;
    }
    void Skip(uint32_t n) { next_ += n; }
    uint32_t Next() {
        const uint32_t r = *Ahead(1);
        Skip(1);
        return r;
    }
    uint32_t State() const { return AdvanceState(base_, next_); }

private:
    static constexpr uint32_t kBatch = 256, kMargin = 32;
    /* The draws not yet used to the front, a batch after them. */
    void Slide() {
        const uint32_t left = size_ - next_;
        base_ = AdvanceState(base_, next_);
        std::memmove(buffer_, buffer_ + next_, 2u * left);
        fast::RawDraws(path_, AdvanceState(base_, left), buffer_ + left, kBatch);
        next_ = 0;
        size_ = left + kBatch;
    }
    fast::Path path_;
    uint32_t base_; /* state before buffer_[0] */
    uint32_t next_, size_;
    uint16_t buffer_[kBatch + kMargin];
};

/* A scalar code of a fixed width into slot: where fired (all ones) the
 * mix of ca and cb at the cut, else old's code. */
template <class Code>
inline void CrossCode(unsigned char *slot, const unsigned char *old, const unsigned char *ca,
                      const unsigned char *cb, uint32_t cut, uint32_t fired) {
    Code x, y, o;
    std::memcpy(&x, ca, sizeof(Code));
    std::memcpy(&y, cb, sizeof(Code));
    std::memcpy(&o, old, sizeof(Code));
    const uint32_t mixed = MixCodes(x, y, cut, 8 * sizeof(Code));
    const Code v = (Code)(o ^ ((o ^ mixed) & fired));
    std::memcpy(slot, &v, sizeof(Code));
}

} // namespace

/* The scalar crossover on the window's draws.  An unfired code keeps what
 * the slot holds, or with FromOccupant takes the occupant's code, offspring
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
    DrawWindow draws(fast::ActivePath(), randomState);
    for (uint32_t c = 0; c < count; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        const unsigned char *column = cur + d.dataOffset;
        unsigned char *slot = next + d.dataOffset + k * w;
        const unsigned char *old = FromOccupant ? column + k * w : slot;
        if (d.isInteger) {
            /* Retries draw as many cuts as the codes need: one draw at a
             * time. */
            if ((int32_t)draws.Next() > limit) {
                if (FromOccupant) StoreCode(slot, w, LoadCode(old, w));
                continue;
            }
            const uint32_t ca = LoadCode(column + a * w, w), cb = LoadCode(column + b * w, w);
            StoreCode(slot, w, CrossIntegerWith([&draws] { return draws.Next(); }, ca, cb, d));
            continue;
        }
        /* The firing draw and, when it fires, the cut after it
         * (BitPositionDraw from the window). */
        const uint16_t *r = draws.Ahead(2);
        const uint32_t fires = (int32_t)r[0] <= limit ? 1u : 0u;
        draws.Skip(1 + fires);
        const uint32_t cut = (uint32_t)r[1] >> CutShift(w), fired = 0u - fires;
        if (w == 1) CrossCode<uint8_t>(slot, old, column + a, column + b, cut, fired);
        else if (w == 2) CrossCode<uint16_t>(slot, old, column + 2 * a, column + 2 * b, cut, fired);
        else CrossCode<uint32_t>(slot, old, column + 4 * a, column + 4 * b, cut, fired);
    }
    SeedRandom(draws.State());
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

void MutateChromosomesFast(const BreedContext &ctx, uint32_t k) {
    /* Locals, not the context, as in the crossover. */
    const ChromosomeDescriptor *const chromosomes = ctx.view.curChromosomes;
    unsigned char *const next = ctx.view.nextBase;
    const uint32_t count = ctx.record->chromosomeCount;
    const int32_t limit = ctx.settings.mutation.limit;
    const fast::Path path = fast::ActivePath();
    /* The chromosomes' codes are one bit stream, chromosome 0 first, in
     * whole bytes: the firing bits are made a buffer at a time and each
     * code takes its bytes of them. */
    uint32_t toDraw = ctx.chromosomeBytes;
    constexpr uint32_t kBuffer = 512;
    unsigned char flips[kBuffer];
    uint32_t have = 0, at = 0;
    uint32_t state = randomState;
    for (uint32_t c = 0; c < count; ++c) {
        const ChromosomeDescriptor &d = chromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        if (at + w > have) {
            std::memmove(flips, flips + at, have - at);
            have -= at;
            at = 0;
            uint32_t take = kBuffer - have;
            if (take > toDraw) take = toDraw;
            std::memset(flips + have, 0, take);
            state = fast::FlipBits(path, flips + have, take, limit, state);
            have += take;
            toDraw -= take;
        }
        unsigned char *slot = next + d.dataOffset + k * w;
        if (d.isInteger) {
            uint32_t code = LoadCode(slot, w) ^ LoadCode(flips + at, w);
            code = FoldIntegerCode(code, d);
            StoreCode(slot, w, code);
        } else if (w == 1) {
            *slot ^= flips[at];
        } else if (w == 2) {
            uint16_t x, f;
            std::memcpy(&x, slot, 2);
            std::memcpy(&f, flips + at, 2);
            x ^= f;
            std::memcpy(slot, &x, 2);
        } else {
            uint32_t x, f;
            std::memcpy(&x, slot, 4);
            std::memcpy(&f, flips + at, 4);
            x ^= f;
            std::memcpy(slot, &x, 4);
        }
        at += w;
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
