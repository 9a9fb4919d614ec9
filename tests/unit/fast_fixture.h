/*
 * fast_fixture.h - what the tests of the fast paths share: a generator of
 * their own for random workloads (apart from the library's, so making a
 * workload never moves the library's draws), the random scalar
 * chromosome their workloads declare, and the fast paths this machine and
 * build can run, each to be compared with the plain one.
 */
#ifndef TESMO_TEST_FAST_FIXTURE_H
#define TESMO_TEST_FAST_FIXTURE_H

#include <cstdint>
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

#endif
