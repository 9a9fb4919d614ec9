/*
 * fast_offspring.cpp - the positions of a generation step for genomes of
 * pools alone: a few short pools with the step's draws as one stream,
 * long ones with the next offspring's rows asked for ahead.
 *
 * When an offspring is a few dozen codes, what it costs is no longer its
 * draws but the start-up of every operator for every offspring: the path
 * asked again, the descriptors read again, the lanes of a batch kernel set
 * up from the state for 20 bytes of mutation and again for 20 draws of
 * crossover, the state stored and loaded between the calls.  The workload
 * that shaped this file: N = 2000 with one pool of ten 16-bit elements,
 * about 180 draws an offspring, where those start-ups cost twice the
 * draws.
 *
 * So here the step's draws come from one buffer, refilled a batch at a
 * time by the path's raw-draw kernel, and each offspring reads its draws
 * in place: the replacement draw, the two parents' draws, each pool's
 * crossover run (its firing bits from a compare of 16 draws at a time,
 * the chain and the mix by the short walk every path shares), then each
 * pool's mutation (its firing bits XORed over the codes, 64 at a time).
 * On the AVX2 path the crossover run is CrossShortDrawsAvx2 or, with the
 * byte compress, CrossShortDrawsCompress (its chain and
 * mix in vector registers) and the mutation FlipFromDrawsAvx2 (32 draws a
 * compare).  What does not change within a step (the pools' places,
 * limits, how far a bred offspring moves the generator besides its
 * crossover) is worked out once.  The draws, their order, the codes and the state left behind
 * are those of BreedPositionsWith on the fast table; the generator state
 * is written before every pump point, so a message handler sees it as
 * the one-operator-at-a-time loop leaves it.
 *
 * A genome of pools alone that the stream does not take (a pool beyond
 * fast::kShortCrossRun elements, or more draws an offspring than the
 * buffer looks ahead) runs the fast operators' kernels one pool at a
 * time, and asks for the next offspring's rows before this one's
 * mutation: its parents are known by then, since the mutation's draws
 * are a fixed number.  The workload: W1, a pool of 1000 16-bit elements,
 * whose crossover waited on rows 2000 bytes long, far apart in 4 MB.
 * Any other genome (scalar or enum chromosomes) goes to
 * BreedPositionsWith(kFastOperators).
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

namespace {

/* The step's raw draws, a batch at a time: Ahead(n) makes the next n
 * draws (n <= kLookahead) contiguous in the buffer; Skip(n) uses them. */
class DrawStream {
public:
    static constexpr uint32_t kBatch = 4096, kLookahead = 640;
    DrawStream(fast::Path path, uint32_t state)
        : path_(path), end_(state), batchJump_(JumpOf(kBatch)), next_(0), size_(0) {}
    const uint16_t *Ahead(uint32_t n) {
        if (size_ - next_ < n) Refill();
        return buffer_ + next_;
    }
    void Skip(uint32_t n) { next_ += n; }
    /* The generator state after the draws used (for the assertion). */
    uint32_t State() const { return AdvanceState(end_, 0u - (size_ - next_)); }

private:
    /* The draws not yet used move to the front, a batch after them. */
    void Refill() {
        const uint32_t left = size_ - next_;
        std::memmove(buffer_, buffer_ + next_, 2u * left);
        fast::RawDraws(path_, end_, buffer_ + left, kBatch);
        end_ = batchJump_.Apply(end_);
        next_ = 0;
        size_ = left + kBatch;
    }
    fast::Path path_;
    uint32_t end_;   /* the state after the last draw in the buffer */
    Jump batchJump_; /* kBatch draws */
    uint32_t next_, size_;
    uint16_t buffer_[kBatch + kLookahead];
};
static_assert(DrawStream::kBatch % 32 == 0, "RawDraws makes whole rounds of 32");

/* Mutation of bytes codes' bytes from the firing bits of 8 * bytes draws
 * at raw: bit i of the run flips where draw i fires, as FlipBits. */
inline void FlipFromDraws(unsigned char *codes, uint32_t bytes, const uint16_t *raw, int32_t limit) {
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8, raw += 64) {
        uint64_t w;
        std::memcpy(&w, codes + i, 8);
        w ^= fast::FiringBits(raw, 4, limit);
        std::memcpy(codes + i, &w, 8);
    }
    if (i == bytes) return;
    uint64_t m = fast::FiringBits(raw, (8 * (bytes - i) + 15) / 16, limit);
    for (; i < bytes; ++i, m >>= 8) codes[i] = (unsigned char)(codes[i] ^ (unsigned char)m);
}

inline void Flip(bool avx2, unsigned char *codes, uint32_t bytes, const uint16_t *raw, int32_t limit) {
#if TESMO_AVX2_PATH
    if (avx2) return fast::FlipFromDrawsAvx2(codes, bytes, raw, limit);
#endif
    (void)avx2;
    FlipFromDraws(codes, bytes, raw, limit);
}

/* One pool as the step breeds it: rows of stride bytes, count codes of
 * codeBytes each. */
struct PoolRows {
    unsigned char *next;      /* the pool's rows in the next block */
    const unsigned char *cur; /* and in the current one */
    uint32_t stride, count, codeBytes;
};

/* What one step's positions breed with, worked out once. */
struct PoolPlan {
    PoolRows pools[kMaxPools];
    uint32_t poolCount;
    bool shortRuns;    /* every pool short, an offspring's draws within the lookahead */
    uint32_t most;     /* the most draws an offspring reads, compares included */
    Jump bredJump;     /* a bred offspring's draws but its crossover runs' */
    Jump mutationJump; /* a bred offspring's mutation draws */
};

/* The plan of ctx's genome, or false unless it is pools alone. */
bool MakePoolPlan(const BreedContext &ctx, bool drawReplacement, PoolPlan *plan) {
    const PopulationRecord &r = *ctx.record;
    if (r.chromosomeCount != 0 || r.enumCount != 0 || r.poolCount == 0) return false;
    const uint32_t fixed = (drawReplacement ? 1u : 0u) + 2u;
    uint32_t most = fixed, mutation = 0;
    bool shortRuns = true;
    for (uint32_t q = 0; q < r.poolCount; ++q) {
        const PoolDescriptor &d = ctx.view.curPools[q];
        const uint32_t count = (uint32_t)d.elementCount, w = CodeBytes(d.resolution);
        PoolRows &p = plan->pools[q];
        p.next = ctx.view.nextBase + d.dataOffset;
        p.cur = ctx.view.curBase + d.dataOffset;
        p.codeBytes = w;
        p.count = count;
        p.stride = w * count;
        shortRuns = shortRuns && count <= fast::kShortCrossRun;
        most += 2 * count + 8 * p.stride;
        mutation += 8 * p.stride;
    }
    /* Past an offspring's draws the compares read ahead: the crossover's
     * up to 65 draws from its run's start, the mutation's up to 24. */
    most += 72;
    plan->poolCount = r.poolCount;
    plan->shortRuns = shortRuns && most <= DrawStream::kLookahead;
    plan->most = most;
    plan->bredJump = JumpOf(fixed + mutation);
    plan->mutationJump = JumpOf(mutation);
    return true;
}

/* Pool p's crossover run for offspring k of parents a and b from the
 * draws at run; returns how many it used. */
enum class ShortKernel { Portable, Avx2, Compress };
inline uint32_t CrossShort(ShortKernel kernel, const PoolRows &p, uint32_t k, uint32_t a, uint32_t b,
                           const uint16_t *run, int32_t limit) {
    unsigned char *child = p.next + k * p.stride;
    const unsigned char *old = p.cur + k * p.stride, *pa = p.cur + a * p.stride, *pb = p.cur + b * p.stride;
#if TESMO_AVX2_PATH
    if (kernel == ShortKernel::Compress)
        return fast::CrossShortDrawsCompress(child, old, pa, pb, p.count, p.codeBytes, run, limit);
    if (kernel == ShortKernel::Avx2)
        return fast::CrossShortDrawsAvx2(child, old, pa, pb, p.count, p.codeBytes, run, limit);
#endif
    (void)kernel;
    return fast::CrossShortDraws(child, old, pa, pb, p.count, p.codeBytes, run,
                                 fast::FiringBits(run, (2 * p.count + 15) / 16, limit));
}

/* Short pools: every offspring's draws read in place from the stream. */
void BreedShortPools(const BreedContext &ctx, const PoolPlan &plan, const fast::Selection &sel,
                     uint32_t first, bool drawReplacement, int32_t gapLimit) {
    const int32_t crossLimit = ctx.settings.crossover.limit, mutationLimit = ctx.settings.mutation.limit;
    const uint32_t pickAt = drawReplacement ? 1u : 0u;
    uint32_t state = randomState;
    const fast::Path path = fast::ActivePath();
    const bool avx2 = path == fast::Path::Avx2;
    const ShortKernel kernel = !avx2                    ? ShortKernel::Portable
                               : fast::UseByteCompress() ? ShortKernel::Compress
                                                         : ShortKernel::Avx2;
    DrawStream draws(path, state);
    PumpPoints pump;
    for (uint32_t k = first; k < ctx.n; ++k) {
        const uint16_t *r = draws.Ahead(plan.most);
        if (drawReplacement && (int32_t)r[0] > gapLimit) {
            /* Kept: its one draw, and a copy. */
            CopyPools(ctx, k, k);
            draws.Skip(1);
            state = kJumps.small[1].Apply(state);
        } else {
            const uint32_t a = fast::PickParentOfDraw(sel, r[pickAt]);
            const uint32_t b = fast::PickParentOfDraw(sel, r[pickAt + 1]);
            uint32_t at = pickAt + 2;
            state = plan.bredJump.Apply(state);
            for (uint32_t q = 0; q < plan.poolCount; ++q) {
                const PoolRows &p = plan.pools[q];
                const uint32_t used = CrossShort(kernel, p, k, a, b, r + at, crossLimit);
                at += used;
                state = kJumps.small[used].Apply(state);
            }
            for (uint32_t q = 0; q < plan.poolCount; ++q) {
                const PoolRows &p = plan.pools[q];
                Flip(avx2, p.next + k * p.stride, p.stride, r + at, mutationLimit);
                at += 8 * p.stride;
            }
            draws.Skip(at);
        }
        /* The state as the operators would have left it, for a handler. */
        SeedRandom(state);
        pump.Point();
    }
    TESMO_ASSERT(draws.State() == state);
    SeedRandom(state);
}


/* Asks for the rows that offspring k will read, which its draws from
 * state (the state after offspring k - 1's last draw) name: its
 * occupant's, and a bred offspring's parents'. */
void PrefetchOffspring(const PoolPlan &plan, const fast::Selection &sel, uint32_t k, uint32_t state,
                       bool drawReplacement, int32_t gapLimit) {
    uint32_t a = k, b = k;
    if (drawReplacement) state = kJumps.small[1].Apply(state);
    if (!drawReplacement || (int32_t)RawOfState(state) <= gapLimit) {
        a = fast::PickParentOfDraw(sel, RawOfState(kJumps.small[1].Apply(state)));
        b = fast::PickParentOfDraw(sel, RawOfState(kJumps.small[2].Apply(state)));
    }
    for (uint32_t q = 0; q < plan.poolCount; ++q) {
        const PoolRows &p = plan.pools[q];
        for (uint32_t at = 0; at < p.stride; at += 64) {
            __builtin_prefetch(p.cur + k * p.stride + at);
            __builtin_prefetch(p.cur + a * p.stride + at);
            __builtin_prefetch(p.cur + b * p.stride + at);
        }
    }
}

/* Long pools: the fast operators' kernels (CrossRun, FlipBits), one pool
 * at a time.  But the draws that pick an offspring's parents follow its
 * predecessor's mutation, a fixed number of draws, so they are known
 * before that mutation runs: the parents' rows, far apart in a large
 * population, are asked for then and arrive while it draws. */
void BreedLongPools(const BreedContext &ctx, const PoolPlan &plan, const fast::Selection &sel,
                    uint32_t first, bool drawReplacement, int32_t gapLimit) {
    const int32_t crossLimit = ctx.settings.crossover.limit, mutationLimit = ctx.settings.mutation.limit;
    const fast::Path path = fast::ActivePath();
    uint32_t state = randomState;
    PumpPoints pump;
    for (uint32_t k = first; k < ctx.n; ++k) {
        bool replace = true;
        if (drawReplacement) {
            state = kJumps.small[1].Apply(state);
            replace = (int32_t)RawOfState(state) <= gapLimit;
        }
        if (!replace) {
            CopyPools(ctx, k, k);
        } else {
            state = kJumps.small[1].Apply(state);
            const uint32_t a = fast::PickParentOfDraw(sel, RawOfState(state));
            state = kJumps.small[1].Apply(state);
            const uint32_t b = fast::PickParentOfDraw(sel, RawOfState(state));
            for (uint32_t q = 0; q < plan.poolCount; ++q) {
                const PoolRows &p = plan.pools[q];
                state = fast::CrossRun(path, p.next + k * p.stride, p.cur + k * p.stride, p.cur + a * p.stride,
                                       p.cur + b * p.stride, p.count, p.codeBytes, crossLimit, state);
            }
            if (k + 1 < ctx.n)
                PrefetchOffspring(plan, sel, k + 1, plan.mutationJump.Apply(state), drawReplacement, gapLimit);
            for (uint32_t q = 0; q < plan.poolCount; ++q) {
                const PoolRows &p = plan.pools[q];
                state = fast::FlipBits(path, p.next + k * p.stride, p.stride, mutationLimit, state);
            }
        }
        SeedRandom(state);
        pump.Point();
    }
}

} // namespace

void BreedPositionsFast(const BreedContext &ctx, const fast::Selection &sel, uint32_t first,
                        bool drawReplacement, double gap) {
    PoolPlan plan;
    if (!MakePoolPlan(ctx, drawReplacement, &plan)) {
        BreedPositionsWith(kFastOperators, ctx, sel, first, drawReplacement, gap);
        return;
    }
    const int32_t gapLimit = ChanceLimit(gap);
    if (plan.shortRuns) BreedShortPools(ctx, plan, sel, first, drawReplacement, gapLimit);
    else BreedLongPools(ctx, plan, sel, first, drawReplacement, gapLimit);
}

} // namespace tesmo
