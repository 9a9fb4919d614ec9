/*
 * fast_occupant.cpp - the crossovers that write a bred offspring's codes
 * from its previous occupant, as the generation step calls them: each
 * table's crossScalarsFromOccupant, crossPoolsFromOccupant and
 * crossEnumsFromOccupant against copying the occupant's genes and crossing
 * them in place (CopyScalars then CrossChromosomes, and so on).
 *
 * The next block starts as garbage (what the last generation left there),
 * so a code a routine failed to write would show.  Gene sets mix every
 * code width, integer chromosomes (spans 0 and 65535 included), pools
 * short and long (either side of the short run's 32 elements) and enum
 * chromosomes of both operator kinds; crossover probabilities include 0, 1
 * and the edges of the firing test.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "check.h"
#include "unit/breeding_fixture.h"
#include "unit/fast_fixture.h"

using namespace tesmo;
using tesmo::fast::Path;

TEST_CASE(crossover_from_the_occupant_equals_copy_then_cross) {
    const uint32_t seed = 211;
    CHECK_SEED(seed);
    Rng rng(seed, 11);
    const float probabilities[] = {0.0f, 1.0f, 0.8f, (float)(16384.0 / 32767.0), 0.3f};
    int mismatches = 0;
    for (int population = 0; population < 30; ++population) {
        Fixture fx((int16_t)(4 + rng.Below(40)));
        const uint32_t scalars = rng.Below(population < 15 ? 12 : 300), pools = rng.Below(3);
        for (uint32_t c = 0; c < scalars; ++c) DeclareRandomScalar(fx, rng);
        for (uint32_t q = 0; q < pools; ++q)
            fx.Pool((int16_t)(1 + rng.Below(rng.Below(2) ? 40 : 700)), (int16_t)(1 + rng.Below(3)));
        for (uint32_t e = 0, enums = rng.Below(3); e < enums; ++e) {
            const int16_t length = (int16_t)(2 + rng.Below(rng.Below(2) ? 5 : 120));
            fx.Enum(rng.Below(3) ? (uint16_t)length : (uint16_t)(2 + rng.Below(200)), length,
                    (int16_t)rng.Below(2));
        }
        PopulationRecord &rec = CurrentRecord(fx.p);
        Bred bred(fx.p);
        const BreedContext &ctx = bred.ctx;
        const uint32_t size = rec.blockSize;
        for (int trial = 0; trial < 20; ++trial) {
            rec.crossoverProbability = probabilities[rng.Below(5)];
            rec.enumCrossoverProbability = probabilities[rng.Below(5)];
            rec.enumOperatorKind = (int32_t)rng.Below(2);
            bred.ctx.settings = GenerationSettings(rec);
            const uint32_t k = rng.Below(ctx.n), a = rng.Below(ctx.n), b = rng.Below(ctx.n);
            for (uint32_t i = 0; i < size; ++i) ctx.view.nextBase[i] = (unsigned char)rng.Next();
            const uint32_t state = rng.Next();
            std::vector<unsigned char> saved(ctx.view.nextBase, ctx.view.nextBase + size);
            struct Twin {
                const char *name;
                void (*copy)(const BreedContext &, uint32_t, uint32_t);
                void (*cross)(const BreedContext &, uint32_t, uint32_t, uint32_t);
                void (*const BreedingOperators::*entry)(const BreedContext &, uint32_t, uint32_t, uint32_t);
            };
            const Twin twins[] = {
                {"scalars", CopyScalars, CrossChromosomes, &BreedingOperators::crossScalarsFromOccupant},
                {"pools", CopyPools, CrossPools, &BreedingOperators::crossPoolsFromOccupant},
                {"enums", CopyEnums, CrossEnumChromosomes, &BreedingOperators::crossEnumsFromOccupant},
            };
            for (const Twin &twin : twins) {
                std::memcpy(ctx.view.nextBase, saved.data(), size);
                SeedRandom(state);
                twin.copy(ctx, k, k);
                twin.cross(ctx, k, a, b);
                const uint32_t expectedState = randomState;
                std::vector<unsigned char> expected(ctx.view.nextBase, ctx.view.nextBase + size);
                for (const BreedingOperators *table : {&kPlainOperators, &kFastOperators}) {
                    for (Path path : FastPaths()) {
                        fast::ForcePath(path);
                        std::memcpy(ctx.view.nextBase, saved.data(), size);
                        SeedRandom(state);
                        (table->*twin.entry)(ctx, k, a, b);
                        const bool same = randomState == expectedState &&
                                          std::memcmp(expected.data(), ctx.view.nextBase, size) == 0;
                        if (!same && mismatches++ < 10)
                            std::printf("  %s, %s table differs on path %d (population %d, trial %d)\n",
                                        twin.name, table == &kFastOperators ? "fast" : "plain",
                                        (int)path, population, trial);
                    }
                }
            }
            fast::ForcePath(fast::BestPath());
        }
    }
    CHECK_EQ(mismatches, 0);
}

CHECK_MAIN()
