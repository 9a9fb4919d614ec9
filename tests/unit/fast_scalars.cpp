/*
 * fast_scalars.cpp - the scalar chromosomes' fast twins (crossover, the
 * crossover from the occupant, mutation, and the two fused as the step
 * runs them, breedScalars) against their plain routines on the genomes
 * whose sizes and widths reach the twins' edges, on every path this
 * machine can run.
 *
 * The fast crossover reads its draws from a batch of 256 with a margin of
 * 32, two per real chromosome at most, so genomes of about 128 chromosomes
 * and more cross a batch's end, at every parity of the draws taken; the
 * fast mutation makes the firing bits of up to 2048 bytes of codes at
 * once, and of a larger genome in turns, each ending before a code that
 * might not fit; it flips a genome of up to 256 chromosomes from its lanes
 * (ScalarLanes) and a larger one from the descriptors; the fused twin
 * solves a laid-out genome's chain a word of draws at a time (64 draws:
 * 32 chromosomes and more cross a word) and runs the two twins otherwise.
 * The gene sets: every width alone, the three in turn, integer
 * chromosomes alone (spans 0, 65535 and others; the plain crossover's
 * retry loop, which the fast ones replace by one cut and the mix that
 * fits) and a random mix; counts on both sides of
 * those edges.  Probabilities 0 and 1 (every chromosome fires: two draws
 * each), the defaults, and values on the edge of the firing test.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "check.h"
#include "limits.h"
#include "unit/breeding_fixture.h"
#include "unit/fast_fixture.h"

using namespace tesmo;
using tesmo::fast::Path;

namespace {

/* How chromosome c of a layout is declared. */
enum class Mix { Width8, Width16, Width32, InTurn, Integers, Random };

void Declare(Fixture &fx, Mix mix, uint32_t count, Rng &rng) {
    for (uint32_t c = 0; c < count; ++c) {
        switch (mix) {
        case Mix::Width8: fx.Chromosome(1, 10.0f, -10.0f); break;
        case Mix::Width16: fx.Chromosome(2, 10.0f, -10.0f); break;
        case Mix::Width32: fx.Chromosome(3, 10.0f, -10.0f); break;
        case Mix::InTurn: {
            const int16_t turn[3] = {3, 1, 2};
            fx.Chromosome(turn[c % 3], 10.0f, -10.0f);
            break;
        }
        case Mix::Integers: {
            const uint32_t kind = c % 4;
            if (kind == 0) fx.Chromosome(0, 1.5f, 0.5f, true); /* span 0 */
            else if (kind == 1) fx.Chromosome(0, 32767.0f, -32768.0f, true); /* span 65535 */
            else fx.Chromosome(0, (float)(1 + rng.Below(kind == 2 ? 6 : 3000)), -(float)rng.Below(40), true);
            break;
        }
        case Mix::Random: DeclareRandomScalar(fx, rng); break;
        }
    }
}

const struct Layout {
    const char *name;
    Mix mix;
    uint32_t count;
} kLayouts[] = {
    {"one 8-bit", Mix::Width8, 1},
    {"two 32-bit", Mix::Width32, 2},
    {"16 in turn", Mix::InTurn, 16},
    {"127 8-bit", Mix::Width8, 127},
    {"128 16-bit", Mix::Width16, 128},
    {"129 32-bit", Mix::Width32, 129},
    {"130 in turn", Mix::InTurn, 130},
    {"300 8-bit", Mix::Width8, 300},
    {"511 32-bit", Mix::Width32, 511}, /* 2044 bytes: one turn of flips */
    {"513 32-bit", Mix::Width32, 513}, /* 2052 bytes: two */
    {"1100 in turn", Mix::InTurn, 1100},
    {"200 integers", Mix::Integers, 200},
    {"256 random", Mix::Random, 256}, /* the most laid out at once */
    {"257 random", Mix::Random, 257},
    {"700 random", Mix::Random, 700},
};

const struct Chances {
    float cross, mutate;
} kChances[] = {
    {0.8f, 0.02f}, /* the defaults */
    {1.0f, 1.0f},
    {0.0f, 0.0f},
    {(float)(16383 * kInverse32767), (float)(3 * kInverse32767)}, /* on the firing edge */
    {0.5f, 0.3f},
};

const TwinMember kMembers[] = {
    {"crossChromosomes", &BreedingOperators::crossChromosomes, nullptr},
    {"crossScalarsFromOccupant", &BreedingOperators::crossScalarsFromOccupant, nullptr},
    {"mutateChromosomes", nullptr, &BreedingOperators::mutateChromosomes},
    {"breedScalars", &BreedingOperators::breedScalars, nullptr},
};

} // namespace

TEST_CASE(scalar_twins_equal_the_plain_routines_across_their_edges) {
    const uint32_t seed = 211;
    CHECK_SEED(seed);
    Rng rng(seed, 11);
    int mismatches = 0;
    for (const Layout &layout : kLayouts) {
        Fixture fx((int16_t)(4 + rng.Below(12)));
        Declare(fx, layout.mix, layout.count, rng);
        PopulationRecord &rec = CurrentRecord(fx.p);
        Bred bred(fx.p);
        const BreedContext &ctx = bred.ctx;
        const uint32_t size = rec.blockSize;
        for (const Chances &chances : kChances) {
            rec.crossoverProbability = chances.cross;
            rec.mutationProbability = chances.mutate;
            bred.ctx.settings = GenerationSettings(rec);
            for (int trial = 0; trial < 3; ++trial) {
                /* Trial 0 crosses an individual with itself. */
                const uint32_t k = rng.Below(ctx.n), a = rng.Below(ctx.n);
                const uint32_t b = trial == 0 ? a : rng.Below(ctx.n);
                /* Slot k holds another individual's codes, so that keeping
                 * the slot's code and taking the occupant's differ. */
                CopyIndividual(ctx, rng.Below(ctx.n), k);
                const uint32_t state = rng.Next();
                const std::vector<unsigned char> saved(ctx.view.nextBase, ctx.view.nextBase + size);
                for (const TwinMember &member : kMembers) {
                    std::memcpy(ctx.view.nextBase, saved.data(), size);
                    CompareTwins(member, ctx, k, a, b, state, [&](Path path) {
                        if (mismatches++ < 10)
                            std::printf("  %s differs on path %d (%s, p %g/%g, trial %d)\n", member.name,
                                        (int)path, layout.name, (double)chances.cross,
                                        (double)chances.mutate, trial);
                    });
                }
            }
        }
    }
    CHECK_EQ(mismatches, 0);
}

CHECK_MAIN()
