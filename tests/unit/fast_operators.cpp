/*
 * fast_operators.cpp - every fast breeding twin against its plain routine,
 * on random populations, on every path this machine can run.  The twins
 * are the entries of the library's two operator tables (kPlainOperators,
 * kFastOperators), so the pairing Reproduce uses is the one tested.
 *
 * For each trial the next block is saved, the plain routine runs from a
 * chosen generator state, its block and final state are kept, the block is
 * put back and the fast twin runs from the same state: the whole next
 * block and the final state must be identical.  Gene sets mix every code
 * width, integer chromosomes (spans 0 and 65535 included), pools of odd
 * sizes, enum chromosomes with repeated or missing symbols; probabilities
 * include 0, 1 and values on the edges of the firing test.  Selection is
 * compared on every raw draw for fitness arrays with zeros, negative
 * zeros, denormals, sums that overflow, infinities and NaN.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "check.h"
#include "limits.h"
#include "unit/fast_fixture.h"
#include "evolution/fast_breeding.h"
#include "unit/breeding_fixture.h"
#include "unit/draws.h"

using namespace tesmo;
using tesmo::fast::Path;

namespace {

float Probability(Rng &rng) {
    switch (rng.Below(8)) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return (float)((double)rng.Below(32768) * kInverse32767);
    case 3: return 0.02f;
    case 4: return 0.8f;
    default: return (float)rng.Below(1000001) / 1000000.0f;
    }
}

/* A population with a random mix of every gene family. */
void Declare(Fixture &fx, Rng &rng) {
    const uint32_t scalars = rng.Below(12), pools = rng.Below(4), enums = rng.Below(4);
    for (uint32_t c = 0; c < scalars; ++c) DeclareRandomScalar(fx, rng);
    for (uint32_t q = 0; q < pools; ++q)
        fx.Pool((int16_t)(1 + rng.Below(rng.Below(2) ? 9 : 400)), (int16_t)(1 + rng.Below(3)));
    for (uint32_t e = 0; e < enums; ++e) {
        const int16_t length = (int16_t)(2 + rng.Below(rng.Below(2) ? 5 : 120));
        const uint16_t values = rng.Below(3) ? (uint16_t)length : (uint16_t)(2 + rng.Below(200));
        fx.Enum(values, length, (int16_t)rng.Below(2));
    }
}

/* The per-offspring members of the operator tables, each run from the
 * plain table and from the fast one. */
const TwinMember kMembers[] = {
    {"crossChromosomes", &BreedingOperators::crossChromosomes, nullptr},
    {"crossScalarsFromOccupant", &BreedingOperators::crossScalarsFromOccupant, nullptr},
    {"mutateChromosomes", nullptr, &BreedingOperators::mutateChromosomes},
    {"breedScalars", &BreedingOperators::breedScalars, nullptr},
    {"crossPools", &BreedingOperators::crossPools, nullptr},
    {"crossPoolsFromOccupant", &BreedingOperators::crossPoolsFromOccupant, nullptr},
    {"mutatePools", nullptr, &BreedingOperators::mutatePools},
    {"crossEnumChromosomes", &BreedingOperators::crossEnumChromosomes, nullptr},
    {"mutateEnumChromosomes", nullptr, &BreedingOperators::mutateEnumChromosomes},
};

} // namespace

TEST_CASE(fast_twins_equal_the_plain_routines) {
    const uint32_t seed = 201;
    CHECK_SEED(seed);
    Rng rng(seed, 7);
    int mismatches = 0;
    for (int population = 0; population < 40; ++population) {
        Fixture fx((int16_t)(4 + rng.Below(40)));
        Declare(fx, rng);
        PopulationRecord &rec = CurrentRecord(fx.p);
        Bred bred(fx.p);
        const BreedContext &ctx = bred.ctx;
        const uint32_t size = rec.blockSize;
        for (int trial = 0; trial < 30; ++trial) {
            rec.crossoverProbability = Probability(rng);
            rec.mutationProbability = Probability(rng);
            rec.enumCrossoverProbability = Probability(rng);
            rec.enumMutationProbability = Probability(rng);
            rec.enumOperatorKind = (int32_t)rng.Below(2);
            bred.ctx.settings = GenerationSettings(rec);
            const uint32_t k = rng.Below(ctx.n), a = rng.Below(ctx.n), b = rng.Below(ctx.n);
            CopyIndividual(ctx, rng.Below(ctx.n), k);
            const uint32_t state = rng.Next();
            const std::vector<unsigned char> saved(ctx.view.nextBase, ctx.view.nextBase + size);
            for (const TwinMember &twin : kMembers) {
                std::memcpy(ctx.view.nextBase, saved.data(), size);
                CompareTwins(twin, ctx, k, a, b, state, [&](Path path) {
                    if (mismatches++ < 10)
                        std::printf("  %s differs on path %d (population %d, trial %d)\n", twin.name, (int)path,
                                    population, trial);
                });
            }
        }
    }
    CHECK_EQ(mismatches, 0);
}

TEST_CASE(mapped_segment_twin_moves_the_same_symbols) {
    const uint32_t seed = 202;
    CHECK_SEED(seed);
    Rng rng(seed, 7);
    for (int t = 0; t < 3000; ++t) {
        const uint32_t n = 2 + rng.Below(t < 1500 ? 20 : 499), range = 1 + rng.Below(n + 5);
        uint16_t a[504], c1[504], c2[504];
        for (uint32_t i = 0; i < 504; ++i) {
            a[i] = (uint16_t)rng.Below(range);
            c1[i] = (uint16_t)rng.Below(range);
        }
        /* Most trials: permutations (the position table's case), of values
         * from a base that puts the largest symbol on either side of the
         * table's end, with a few of A's symbols out of C's set or one
         * repeated symbol in C (the search's case again). */
        if (t % 4 != 0) {
            const uint32_t base = rng.Below(3) ? 0 : kMapTableSymbols - n + rng.Below(3) - 1;
            for (uint32_t i = 0; i < n; ++i) a[i] = c1[i] = (uint16_t)(base + i);
            for (uint32_t i = n; i-- > 1;) {
                std::swap(a[i], a[rng.Below(i + 1)]);
                std::swap(c1[i], c1[rng.Below(i + 1)]);
            }
            if (t % 4 == 2) a[rng.Below(n)] = (uint16_t)(base + n + rng.Below(3));
            if (t % 8 == 3) c1[rng.Below(n)] = c1[rng.Below(n)];
        }
        std::memcpy(c2, c1, sizeof c1);
        uint32_t i = rng.Below(n), j = rng.Below(n);
        if (i > j) std::swap(i, j);
        MapSegment(a, c1, n, i, j);
        MapSegmentFast(a, c2, n, i, j);
        CHECK(std::memcmp(c1, c2, 2 * n) == 0);
    }
}

/* Scaled fitness arrays that put the search's edges to work. */
static void FitnessCase(Rng &rng, float *f, uint32_t n, int kind) {
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < n; ++i) {
        switch (kind) {
        case 0: f[i] = (float)(1 + rng.Below(1000)) * 0.37f; break;
        case 1: f[i] = rng.Below(3) ? 0.0f : (float)rng.Below(5); break;          /* zeros, ties */
        case 2: f[i] = rng.Below(2) ? -0.0f : 1e-45f * (float)rng.Below(4); break; /* signed zeros, denormals */
        case 3: f[i] = rng.Below(2) ? 3e38f : 1.0f; break;                         /* the sum overflows */
        case 4: f[i] = rng.Below(8) ? (float)rng.Below(100) : inf; break;
        case 5: f[i] = rng.Below(8) ? (float)rng.Below(100) : std::nanf(""); break;
        default: f[i] = std::ldexp((float)(1 + rng.Below(1 << 20)), (int)rng.Below(60) - 30); break;
        }
    }
}

TEST_CASE(selection_table_picks_the_scanned_parent_for_every_draw) {
    const uint32_t seed = 203;
    CHECK_SEED(seed);
    Rng rng(seed, 7);
    int mismatches = 0;
    for (int t = 0; t < 30; ++t) {
        /* The last two: the largest population, a few parents per bucket
         * of the pick table. */
        const uint32_t n = t >= 28 ? 2000 : 4 + rng.Below(t < 14 ? 12 : 120);
        Fixture fx((int16_t)n);
        fx.Chromosome(1, 1.0f, 0.0f);
        Bred bred(fx.p);
        float *f = bred.ctx.view.curFitness;
        FitnessCase(rng, f, n, t % 7);
        float total = 0.0f;
        if (t % 2 == 0) {
            double sum = 0.0;
            for (uint32_t i = 0; i < n; ++i) sum += f[i];
            total = (float)sum;
        } else {
            const float odd[] = {0.0f, -0.0f, 1.0f, std::numeric_limits<float>::infinity(), std::nanf(""),
                                 1e-40f, 5e37f};
            total = odd[rng.Below(7)];
        }
        std::vector<int32_t> keys(n);
        fast::Selection sel;
        sel.keys = keys.data();
        sel.n = n;
        sel.total = total;
        kPlainOperators.prepareSelection(f, &sel);
        kFastOperators.prepareSelection(f, &sel);
        for (uint32_t r = 0; r < 32768; ++r) {
            NextDrawIs(r);
            const uint32_t plain = kPlainOperators.selectParent(bred.ctx, sel);
            NextDrawIs(r);
            const uint32_t fast = kFastOperators.selectParent(bred.ctx, sel);
            if (plain != fast && mismatches++ < 10)
                std::printf("  case %d draw %u: scan %u, table %u\n", t, r, plain, fast);
        }
    }
    CHECK_EQ(mismatches, 0);
}

TEST_CASE(elite_ranking_twin_makes_the_same_exchanges) {
    const uint32_t seed = 204;
    CHECK_SEED(seed);
    Rng rng(seed, 7);
    for (int t = 0; t < 406; ++t) {
        /* The last few are the largest population with half of it ranked. */
        const uint32_t n = t >= 400 ? 2000 : 1 + rng.Below(t < 200 ? 20 : 700);
        const uint32_t elites = t >= 400 ? 1000 : 1 + rng.Below(n);
        std::vector<float> a(n), b;
        for (uint32_t i = 0; i < n; ++i) {
            switch (rng.Below(6)) {
            case 0: a[i] = (float)rng.Below(4); break; /* ties */
            case 1: a[i] = rng.Below(2) ? -0.0f : 0.0f; break;
            case 2: a[i] = rng.Below(4) ? (float)rng.Below(10) : std::nanf(""); break;
            case 3: a[i] = -(float)rng.Below(1000); break;
            default: a[i] = (float)rng.Next() / 1024.0f; break;
            }
        }
        /* Rising runs, as earlier passes leave them. */
        if (t % 5 == 0)
            for (uint32_t i = 0; i < n; ++i) a[i] = (float)(i % (1 + t % 17)) + (float)rng.Below(3);
        std::vector<int32_t> ia(n);
        std::vector<float> plain = a;
        std::vector<int32_t> scratch(n, -7);
        kPlainOperators.rankElites(plain.data(), ia.data(), n, elites, scratch.data());
        for (Path path : FastPaths()) {
            fast::ForcePath(path);
            b = a;
            std::vector<int32_t> ib(n);
            std::fill(scratch.begin(), scratch.end(), -7);
            kFastOperators.rankElites(b.data(), ib.data(), n, elites, scratch.data());
            CHECK(std::memcmp(plain.data(), b.data(), 4 * n) == 0);
            CHECK(ia == ib);
        }
        fast::ForcePath(fast::BestPath());
    }
}

/* The ranking sweep against the plain passes on the vectors that stress
 * it: sorted either way, all equal, few distinct values, NaN (of several
 * payloads) and infinities among them, zeros of both signs, ties in rising
 * pairs, the rising runs that earlier passes leave behind. */
static std::vector<float> RankingVector(int kind, uint32_t n, Rng &rng) {
    std::vector<float> a(n);
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < n; ++i) {
        switch (kind) {
        case 0: a[i] = (float)i; break;
        case 1: a[i] = (float)(n - i); break;
        case 2: a[i] = 3.0f; break;
        case 3: a[i] = (float)rng.Below(3); break;
        case 4: {
            const uint32_t r = rng.Below(8);
            if (r == 0) {
                const uint32_t bits = 0x7FC00000u | rng.Below(1u << 22) | (rng.Below(2) << 31);
                std::memcpy(&a[i], &bits, 4);
            } else {
                a[i] = r == 1 ? inf : r == 2 ? -inf : (float)rng.Below(5);
            }
            break;
        }
        case 5: a[i] = rng.Below(2) ? -0.0f : 0.0f; break;
        case 6: a[i] = (float)(i / 2); break;
        case 7: a[i] = (float)(i % 7) + (float)rng.Below(2); break;
        case 8: a[i] = std::nanf(""); break;
        default: a[i] = (float)rng.Below(50) - 25.0f; break;
        }
    }
    return a;
}

static bool SameRanking(const std::vector<float> &a, const std::vector<int32_t> &ia,
                 const std::vector<float> &b, const std::vector<int32_t> &ib) {
    return std::memcmp(a.data(), b.data(), 4 * a.size()) == 0 && ia == ib;
}

TEST_CASE(elite_ranking_sweep_on_adversarial_vectors) {
    const uint32_t seed = 205;
    CHECK_SEED(seed);
    Rng rng(seed, 8);
    int mismatches = 0;
    for (int kind = 0; kind < 10; ++kind)
        for (uint32_t n : {1u, 2u, 3u, 8u, 63u, 64u, 65u, 129u, 700u}) {
            const std::vector<float> a = RankingVector(kind, n, rng);
            for (uint32_t elites : {1u, 2u, n / 2, n - 1, n}) {
                if (elites < 1 || elites > n) continue;
                std::vector<float> plain = a, fast = a;
                std::vector<int32_t> ia(n), ib(n, -1);
                std::vector<int32_t> scratch(n, -7);
                kPlainOperators.rankElites(plain.data(), ia.data(), n, elites, scratch.data());
                std::fill(scratch.begin(), scratch.end(), -7);
                kFastOperators.rankElites(fast.data(), ib.data(), n, elites, scratch.data());
                if (!SameRanking(plain, ia, fast, ib) && mismatches++ < 10)
                    std::printf("  kind %d n %u elites %u differ\n", kind, n, elites);
            }
        }
    CHECK_EQ(mismatches, 0);
}

/* The largest population with every elite count: the passes of the plain
 * ranking are applied one at a time (RankElites over the tail with one
 * place, its permutation carried into the indices), so the state after E
 * passes is at hand for every E. */
TEST_CASE(elite_ranking_sweep_for_every_elite_count) {
    const uint32_t seed = 206;
    CHECK_SEED(seed);
    Rng rng(seed, 9);
    const uint32_t n = 2000;
    for (int kind : {4, 9}) {
        const std::vector<float> a = RankingVector(kind, n, rng);
        std::vector<float> plain = a;
        std::vector<int32_t> ia(n), pass(n);
        for (uint32_t i = 0; i < n; ++i) ia[i] = (int32_t)i;
        int mismatches = 0;
        for (uint32_t elites = 1; elites <= n; ++elites) {
            const uint32_t j = elites - 1, rest = n - j;
            RankElites(plain.data() + j, pass.data(), rest, 1);
            std::vector<int32_t> moved(rest);
            for (uint32_t i = 0; i < rest; ++i) moved[i] = ia[j + (uint32_t)pass[i]];
            std::copy(moved.begin(), moved.end(), ia.begin() + j);
            if (elites % 250 == 0) {
                /* The one-pass replay is the plain ranking itself. */
                std::vector<float> whole = a;
                std::vector<int32_t> iw(n);
                RankElites(whole.data(), iw.data(), n, elites);
                CHECK(SameRanking(whole, iw, plain, ia));
            }
            std::vector<float> fast = a;
            std::vector<int32_t> ib(n, -1);
            std::vector<int32_t> scratch(n, -7);
            RankElitesFast(fast.data(), ib.data(), n, elites, scratch.data());
            if (!SameRanking(plain, ia, fast, ib) && mismatches++ < 10)
                std::printf("  kind %d elites %u differ\n", kind, elites);
        }
        CHECK_EQ(mismatches, 0);
    }
}

CHECK_MAIN()
