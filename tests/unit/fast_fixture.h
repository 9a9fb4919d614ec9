/*
 * fast_fixture.h - what the tests of the fast paths share: a generator of
 * their own for random workloads (apart from the library's, so making a
 * workload never moves the library's draws), and the fast paths this
 * machine and build can run, each to be compared with the plain one.
 */
#ifndef TESMO_TEST_FAST_FIXTURE_H
#define TESMO_TEST_FAST_FIXTURE_H

#include <cstdint>
#include <vector>

#include "random/random_batch.h"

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

inline std::vector<tesmo::fast::Path> FastPaths() {
    std::vector<tesmo::fast::Path> paths;
    for (tesmo::fast::Path p : {tesmo::fast::Path::Portable, tesmo::fast::Path::Avx2})
        if (tesmo::fast::PathAvailable(p)) paths.push_back(p);
    return paths;
}

#endif
