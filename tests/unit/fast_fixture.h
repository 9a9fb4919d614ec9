/*
 * fast_fixture.h - what the tests of the fast paths share: a generator of
 * their own for random workloads (apart from the library's, so making a
 * workload never moves the library's draws), the random scalar
 * chromosome their workloads declare, the fast paths this machine and
 * build can run, and the comparison of an operator table member's fast
 * twin with its plain routine on each of them.
 */
#ifndef TESMO_TEST_FAST_FIXTURE_H
#define TESMO_TEST_FAST_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "random/random_batch.h"
#include "unit/breeding_fixture.h"

/* xorshift64; salt keeps the workloads of different files apart. */
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed, uint64_t salt = 1) : s(seed * 0x9E3779B97F4A7C15ull + salt) {}
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 16);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

/* One scalar chromosome of a random kind: integer with span 0, with span
 * 65535 or another, or real of a random code width. */
inline void DeclareRandomScalar(Fixture &fx, Rng &rng) {
    switch (rng.Below(6)) {
    case 0: fx.Chromosome(0, 1.5f, 0.5f, true); break;          /* span 0 */
    case 1: fx.Chromosome(0, 32767.0f, -32768.0f, true); break; /* span 65535 */
    case 2: fx.Chromosome(0, (float)(1 + rng.Below(3000)), -(float)rng.Below(300), true); break;
    default: fx.Chromosome((int16_t)(1 + rng.Below(3)), 10.0f, -10.0f); break;
    }
}

inline std::vector<tesmo::fast::Path> FastPaths() {
    std::vector<tesmo::fast::Path> paths;
    for (tesmo::fast::Path p : {tesmo::fast::Path::Portable, tesmo::fast::Path::Avx2})
        if (tesmo::fast::PathAvailable(p)) paths.push_back(p);
    return paths;
}

/* A per-offspring member of the library's operator tables
 * (kPlainOperators and kFastOperators, which Reproduce picks from): run
 * from either table, so a test holds the twins the library pairs, not a
 * pairing of its own. */
struct TwinMember {
    using Cross = void (*)(const tesmo::BreedContext &, uint32_t, uint32_t, uint32_t);
    using Mutate = void (*)(const tesmo::BreedContext &, uint32_t);
    const char *name;
    Cross tesmo::BreedingOperators::*cross; /* one of the two is set */
    Mutate tesmo::BreedingOperators::*mutate;
    void Run(const tesmo::BreedingOperators &ops, const tesmo::BreedContext &c, uint32_t k, uint32_t a,
             uint32_t b) const {
        if (cross)
            (ops.*cross)(c, k, a, b);
        else
            (ops.*mutate)(c, k);
    }
};

/* Runs m for offspring k of parents a and b from the plain table, then
 * from the fast one on each fast path, each run from the next block as it
 * is at the call and from the generator at state; calls differs(path) for
 * each path after which the next block or the generator state is not the
 * plain run's.  Returns with the plain run's block and the best path. */
template <class Differs>
void CompareTwins(const TwinMember &m, const tesmo::BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b,
                  uint32_t state, Differs differs) {
    using namespace tesmo;
    const uint32_t size = ctx.record->blockSize;
    const std::vector<unsigned char> saved(ctx.view.nextBase, ctx.view.nextBase + size);
    SeedRandom(state);
    m.Run(kPlainOperators, ctx, k, a, b);
    const uint32_t plainState = randomState;
    const std::vector<unsigned char> plain(ctx.view.nextBase, ctx.view.nextBase + size);
    for (fast::Path path : FastPaths()) {
        fast::ForcePath(path);
        std::memcpy(ctx.view.nextBase, saved.data(), size);
        SeedRandom(state);
        m.Run(kFastOperators, ctx, k, a, b);
        if (randomState != plainState || std::memcmp(plain.data(), ctx.view.nextBase, size) != 0) differs(path);
    }
    fast::ForcePath(fast::BestPath());
    std::memcpy(ctx.view.nextBase, plain.data(), size);
}

#endif
