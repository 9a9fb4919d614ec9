/*
 * fast_enum.cpp - the fast enum twins against the plain ones on the cases
 * that decide which way the fast mapped crossover goes: lengths around the
 * vector widths (2 to 17) and the longest, the segment on both ends of the
 * chromosome, one position wide and the whole of it, columns at an odd and
 * an even byte offset, and symbol sets for each of its ways: tours (the
 * position table), distinct symbols some of which the other parent lacks
 * (the table, a symbol written in place), repeats in the first parent
 * only (the table, a repeated symbol found where the first one put it),
 * repeats and symbols past the table's end (the vector search).  Each
 * case runs from the plain table and from the fast one on every path this
 * machine can run: the next block and the generator state after it must
 * be identical.
 *
 * The segment comes from the draws, so each case starts from a generator
 * state found to give the segment it wants.  The kernel of the fast
 * mutation, the first firing trial of a run, is held against the serial
 * draws on its own, for limits on every edge and runs around its groups.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "check.h"
#include "evolution/fast_enum.h"
#include "limits.h"
#include "random/random.h"
#include "unit/breeding_fixture.h"
#include "unit/fast_fixture.h"

using namespace tesmo;
using tesmo::fast::Path;

namespace {

/* A state after which the crossover's draws (the firing draw, then the
 * pair) give the segment lo..hi of a chromosome of n symbols. */
uint32_t StateForSegment(uint32_t n, uint32_t lo, uint32_t hi) {
    for (uint32_t t = 0;; ++t) {
        const uint32_t start = t * 2654435761u + 12345u;
        uint32_t s = start;
        auto next = [&s] {
            s = s * kRandomMultiplier + kRandomIncrement;
            return (s >> 16) & 0x7FFFu;
        };
        next(); /* the firing draw */
        const uint32_t i = (n * next()) >> 15;
        uint32_t j;
        do j = (n * next()) >> 15;
        while (j == i);
        if ((i < j ? i : j) == lo && (i < j ? j : i) == hi) return start;
    }
}

enum class Symbols { Tour, Partial, Repeats, RepeatsInA, PastTable };

/* Individual i's symbols: a permutation (of 0..n-1, or of n of n + 3
 * values, or of values from just below the table's end), or values with
 * repeats; with RepeatsInA a permutation whose symbols individual 1 (the
 * first parent) repeats at neighbouring positions, here and there. */
void FillSymbols(Rng &rng, Symbols kind, uint32_t n, int16_t individual, uint16_t *s) {
    const uint32_t range = kind == Symbols::Partial ? n + 3 : n;
    const uint32_t base = kind == Symbols::PastTable ? kMapTableSymbols - n / 2 : 0;
    std::vector<uint16_t> all(range);
    for (uint32_t v = 0; v < range; ++v) all[v] = (uint16_t)(base + v);
    for (uint32_t v = range; v-- > 1;) std::swap(all[v], all[rng.Below(v + 1)]);
    for (uint32_t q = 0; q < n; ++q) s[q] = kind == Symbols::Repeats ? (uint16_t)rng.Below(3) : all[q];
    if (kind == Symbols::RepeatsInA && individual == 1)
        for (uint32_t q = 0; q + 1 < n; q += 1 + rng.Below(4)) s[q + 1] = s[q];
}

const TwinMember kMembers[] = {
    {"crossEnumsFromOccupant", &BreedingOperators::crossEnumsFromOccupant, nullptr},
    {"crossEnumChromosomes", &BreedingOperators::crossEnumChromosomes, nullptr},
    {"mutateEnumChromosomes", nullptr, &BreedingOperators::mutateEnumChromosomes},
};

} // namespace

TEST_CASE(fast_enum_twins_on_lengths_segments_offsets_and_symbol_sets) {
    const uint32_t seed = 211;
    CHECK_SEED(seed);
    Rng rng(seed, 11);
    int mismatches = 0, cases = 0;
    const uint32_t kLengths[] = {2, 3, 4, 7, 8, 9, 15, 16, 17, 100, kMaxEnumLength};
    const Symbols kSets[] = {Symbols::Tour, Symbols::Partial, Symbols::Repeats, Symbols::RepeatsInA,
                             Symbols::PastTable};
    for (uint32_t n : kLengths)
        for (Symbols set : kSets)
            for (int odd = 0; odd < 2; ++odd) {
                /* Seven individuals: an 8-bit scalar column before the enum
                 * one puts it at an odd byte offset. */
                Fixture fx(7);
                if (odd) fx.Chromosome(1, 1.0f, 0.0f);
                CHECK_EQ(fx.Enum((uint16_t)(set == Symbols::Partial ? n + 3 : n), (int16_t)n, 1), StatusOk);
                PopulationRecord &rec = CurrentRecord(fx.p);
                for (int16_t i = 0; i < 7; ++i) {
                    uint16_t s[kMaxEnumLength];
                    FillSymbols(rng, set, n, i, s);
                    int16_t e = 0;
                    CHECK_EQ(PutEnumChromosome(&fx.p, &i, &e, s), StatusOk);
                }
                Bred bred(fx.p);
                const BreedContext &ctx = bred.ctx;
                CHECK_EQ(ctx.view.curEnums[0].dataOffset % 2, (uint32_t)odd);
                rec.enumCrossoverProbability = 1.0f;
                rec.enumMutationProbability = 0.05f;
                rec.enumOperatorKind = 1;
                bred.ctx.settings = GenerationSettings(rec);
                /* Both ends, one position wide at either end and in the
                 * middle, and the whole chromosome. */
                const uint32_t segments[][2] = {{0, n - 1}, {0, 1}, {n - 2, n - 1}, {n / 2 - 1, n / 2},
                                                {0, n / 2}, {n / 3, n - 1}};
                for (const auto &seg : segments) {
                    const uint32_t state = StateForSegment(n, seg[0], seg[1]);
                    const uint32_t size = rec.blockSize;
                    const std::vector<unsigned char> saved(ctx.view.nextBase, ctx.view.nextBase + size);
                    for (const TwinMember &twin : kMembers) {
                        std::memcpy(ctx.view.nextBase, saved.data(), size);
                        CompareTwins(twin, ctx, 3, 1, 2, state, [&](Path path) {
                            if (mismatches++ < 10)
                                std::printf("  %s differs on path %d: length %u, set %d, odd %d, segment %u..%u\n",
                                            twin.name, (int)path, n, (int)set, odd, seg[0], seg[1]);
                        });
                        cases += (int)FastPaths().size();
                    }
                    std::memcpy(ctx.view.nextBase, saved.data(), size);
                }
            }
    CHECK(cases > 0);
    CHECK_EQ(mismatches, 0);
}

TEST_CASE(first_firing_trial_on_every_path_equals_the_serial_draws) {
    const uint32_t seed = 212;
    CHECK_SEED(seed);
    Rng rng(seed, 12);
    const int32_t kLimits[] = {-1, 0, 1, 327, 16383, 32766, 32767};
    const uint32_t kCounts[] = {1, 7, 8, 9, 31, 32, 33, 100, 129, kMaxEnumLength};
    int mismatches = 0;
    for (int32_t limit : kLimits)
        for (uint32_t count : kCounts)
            for (int t = 0; t < 40; ++t) {
                const uint32_t state = rng.Next() * 65537u + rng.Next();
                uint32_t s = state, expected = count;
                for (uint32_t q = 0; q < count; ++q) {
                    s = s * kRandomMultiplier + kRandomIncrement;
                    if ((int32_t)((s >> 16) & 0x7FFFu) <= limit) {
                        expected = q;
                        break;
                    }
                }
                std::vector<uint32_t> got = {fast::FirstFiringPortable(state, count, limit)};
                for (Path path : FastPaths()) got.push_back(fast::FirstFiring(path, state, count, limit));
                for (uint32_t g : got)
                    if (g != expected && mismatches++ < 10)
                        std::printf("  limit %d, count %u: %u, not %u\n", limit, count, g, expected);
            }
    CHECK_EQ(mismatches, 0);
}

CHECK_MAIN()
