/*
 * operators.cpp - crossover and mutation of every gene family, the
 * diversity creep and the extinction restart, on fixtures that put the
 * codes and the draws exactly where each rule shows.
 */
#include <cmath>
#include <initializer_list>
#include <set>
#include <vector>

#include "check.h"
#include "unit/breeding_fixture.h"
#include "unit/draws.h"

using namespace tesmo;

TEST_CASE(cut_children_of_opposite_codes) {
    /* Bits below the cut from A, the cut and above from B: the top bit
     * always comes from B, and a cut at 0 gives B whole. */
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);
    fx.Set(&PopulationRecord::crossoverProbability, 1.0f);
    const struct { uint32_t a, b; std::set<uint32_t> children; } cases[] = {
        {0x00, 0xFF, {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80}},
        {0xFF, 0x00, {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F}},
        {0x5A, 0x5A, {0x5A}},
    };
    int16_t seed = 11;
    SetGenSeed(&seed);
    CHECK_SEED(seed);
    for (const auto &c : cases) {
        CHECK_ROW(cases, c);
        Bred b(fx.p);
        b.Set(false, 0, 0, c.a);
        b.Set(false, 0, 1, c.b);
        std::set<uint32_t> seen;
        for (int t = 0; t < 400; ++t) {
            CrossChromosomes(b.ctx, 2, 0, 1);
            seen.insert(b.Get(true, 0, 2));
        }
        CHECK(seen == c.children);
    }
}

TEST_CASE(unfired_crossover_writes_nothing) {
    Fixture fx(4);
    fx.Chromosome(2, 1.0f, 0.0f);
    fx.Set(&PopulationRecord::crossoverProbability, 0.0f);
    Bred b(fx.p);
    b.Set(false, 0, 0, 0x0F0F);
    b.Set(false, 0, 1, 0xF0F0);
    b.Set(true, 0, 2, 0x1234);
    NextDrawIs(1); /* u = 1/32767 > 0: no crossover, and only the firing draw */
    CrossChromosomes(b.ctx, 2, 0, 1);
    CHECK_EQ(b.Get(true, 0, 2), 0x1234);
    CHECK_EQ(randomState, StateBeforeDraw(1) * kRandomMultiplier + kRandomIncrement);
    NextDrawIs(0); /* a zero draw fires even at probability 0 */
    CrossChromosomes(b.ctx, 2, 0, 1);
    std::set<uint32_t> mixes;
    for (uint32_t cut = 0; cut < 16; ++cut) mixes.insert(MixCodes(0x0F0F, 0xF0F0, cut, 16));
    CHECK(mixes.count(b.Get(true, 0, 2)) == 1);
}

TEST_CASE(integer_crossover_retries_until_the_code_fits) {
    ChromosomeDescriptor d{};
    d.isInteger = 1;
    d.intSpan = 5;
    d.intBits = 3;
    /* IndexDraw(4) = (4r) >> 15: r in [8192, 16384) cuts at 1, [16384, 24576) at 2. */
    NextDrawIs(8192);
    CHECK_EQ(CrossIntegerCodes(5, 2, d), 3); /* c1 = 3 fits at once */
    NextDrawIs(16384);
    CHECK_EQ(CrossIntegerCodes(2, 5, d), 1); /* c1 = 6 refused, c2 = 1 */
    /* Span 0: the only cut is 0, which gives b = 0. */
    d.intSpan = 0;
    d.intBits = 0;
    for (uint32_t r : {0u, 32767u}) {
        NextDrawIs(r);
        CHECK_EQ(CrossIntegerCodes(0, 0, d), 0);
    }
    /* Span 65535: every mix fits; a cut at 16 copies a. */
    d.intSpan = 65535;
    d.intBits = 16;
    NextDrawIs(32767); /* (17 x 32767) >> 15 = 16 */
    CHECK_EQ(CrossIntegerCodes(0xBEEF, 0x1234, d), 0xBEEF);
}

TEST_CASE(mutation_draws_every_bit_and_folds_integers) {
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);          /* 8-bit real */
    fx.Chromosome(0, 10.2f, -3.5f, true);  /* integer, span 13 */
    fx.Chromosome(3, 1.0f, -1.0f);         /* 32-bit real */
    fx.Chromosome(0, 1.5f, 0.5f, true);    /* integer, span 0 */
    fx.Set(&PopulationRecord::mutationProbability, 1.0f);
    Bred b(fx.p);
    b.Set(true, 0, 3, 0x5A);
    b.Set(true, 1, 3, 2);
    b.Set(true, 2, 3, 0x12345678);
    b.Set(true, 3, 3, 0);
    int16_t seed = 5;
    SetGenSeed(&seed);
    MutateChromosomes(b.ctx, 3);
    CHECK_EQ(b.Get(true, 0, 3), 0xA5);       /* the complement */
    CHECK_EQ(b.Get(true, 1, 3), 13);         /* 65533 mod 14 */
    CHECK_EQ(b.Get(true, 2, 3), 0xEDCBA987u);
    CHECK_EQ(b.Get(true, 3, 3), 0);          /* 65535 mod 1 */
    /* Exactly 8 + 16 + 32 + 16 draws, whatever the probability. */
    for (float p : {1.0f, 0.0f, 0.3f}) {
        b.ctx.settings.mutation = MakeChance(p);
        SetGenSeed(&seed);
        MutateChromosomes(b.ctx, 3);
        uint32_t after = randomState;
        SetGenSeed(&seed);
        for (int i = 0; i < 72; ++i) NextRandom();
        CHECK_EQ(randomState, after);
    }
}

TEST_CASE(pool_operators_work_element_by_element) {
    Fixture fx(4);
    fx.Pool(1000, 2);
    fx.Set(&PopulationRecord::crossoverProbability, 0.5f);
    Bred b(fx.p);
    const PoolDescriptor &d = b.ctx.view.curPools[0];
    auto element = [&](bool next, uint32_t i, uint32_t j) {
        return LoadCode((next ? b.ctx.view.nextBase : b.ctx.view.curBase) + d.dataOffset +
                            2u * (i * 1000u + j), 2);
    };
    CopyIndividual(b.ctx, 2, 2);
    int16_t seed = 21;
    SetGenSeed(&seed);
    CHECK_SEED(seed);
    CrossPools(b.ctx, 2, 0, 1);
    int kept = 0;
    for (uint32_t j = 0; j < 1000; ++j) kept += element(true, 2, j) == element(false, 2, j);
    CHECK(kept > 400 && kept < 600); /* about half the elements are crossed */
    b.ctx.settings.mutation = MakeChance(1.0f);
    MutatePools(b.ctx, 3);
    for (uint32_t j = 0; j < 1000; j += 97) CHECK_EQ(element(true, 3, j), 0xFFFFu & ~element(false, 3, j) );
}

TEST_CASE(mapped_crossover_keeps_permutations) {
    const uint16_t a[5] = {0, 1, 2, 3, 4}, bb[5] = {4, 3, 2, 1, 0};
    uint16_t c[5];
    std::memcpy(c, bb, sizeof c);
    MapSegment(a, c, 5, 1, 2);
    const uint16_t expected[5] = {4, 1, 2, 3, 0};
    CHECK(std::memcmp(c, expected, sizeof c) == 0);
    std::memcpy(c, bb, sizeof c);
    MapSegment(a, c, 5, 0, 4); /* the whole segment gives A */
    CHECK(std::memcmp(c, a, sizeof c) == 0);
    /* A symbol missing from the child is written in place; once there, the
     * next position finds it and exchanges with it. */
    const uint16_t free1[3] = {7, 7, 7}, free2[3] = {1, 2, 3};
    std::memcpy(c, free2, 6);
    MapSegment(free1, c, 3, 0, 1);
    const uint16_t mixed[3] = {2, 7, 3};
    CHECK(std::memcmp(c, mixed, 6) == 0);
}

TEST_CASE(enum_operators_on_permutations) {
    Fixture fx(6);
    fx.Enum(30, 30, 1);
    fx.Enum(2, 2, 0);
    fx.Set(&PopulationRecord::enumCrossoverProbability, 1.0f);
    fx.Set(&PopulationRecord::enumMutationProbability, 0.5f);
    int16_t seed = 4;
    SetGenSeed(&seed);
    CHECK_SEED(seed);
    Bred b(fx.p);
    for (int round = 0; round < 200; ++round) {
        b.ctx.settings.mappedEnumCrossover = true;
        CrossEnumChromosomes(b.ctx, 5, round % 5, (round * 3) % 5);
        MutateEnumChromosomes(b.ctx, 5);
        bool seen[30] = {false};
        for (int j = 0; j < 30; ++j) seen[b.Symbols(true, 0, 5)[j]] = true;
        bool all = true;
        for (bool s : seen) all = all && s;
        CHECK(all);
        /* One-point crossover of length 2 always cuts at 0: A[0], B[1]. */
        b.ctx.settings.mappedEnumCrossover = false;
        CrossEnumChromosomes(b.ctx, 4, 0, 1);
        CHECK_EQ(b.Symbols(true, 1, 4)[0], b.Symbols(false, 1, 0)[0]);
        CHECK_EQ(b.Symbols(true, 1, 4)[1], b.Symbols(false, 1, 1)[1]);
    }
    /* The same parent twice gives that parent, for both kinds. */
    for (int32_t kind : {0, 1}) {
        b.ctx.settings.mappedEnumCrossover = kind == 1;
        CrossEnumChromosomes(b.ctx, 5, 2, 2);
        CHECK(std::memcmp(b.Symbols(true, 0, 5), b.Symbols(false, 0, 2), 60) == 0);
    }
}

/* Run the diversity creep on one chromosome's value v many times and
 * collect the new values (integers exactly; reals as decoded). */
static std::set<float> Creep(float hi, float lo, bool integer, float amplitude, float v,
                             int16_t resolution = 3) {
    Fixture fx(4);
    fx.Chromosome(resolution, hi, lo, integer);
    fx.Set(&PopulationRecord::diversityProbability, 1.0f);
    fx.Set(&PopulationRecord::diversityAmplitude, amplitude);
    Bred b(fx.p);
    std::set<float> values;
    int16_t seed = 8;
    SetGenSeed(&seed);
    for (int t = 0; t < 300; ++t) {
        EncodeNextValue(b.ctx, 1, 0, v);
        DiversifyChromosomes(b.ctx, 1);
        values.insert(DecodeNextValue(b.ctx, 1, 0));
    }
    return values;
}

TEST_CASE(diversity_moves_integers_by_whole_units) {
    CHECK((Creep(10, 0, true, 0.05f, 5) == std::set<float>{4, 6}));
    CHECK((Creep(10, 0, true, 0.05f, 10) == std::set<float>{9, 10}));
    CHECK((Creep(10, 0, true, 0.05f, 0) == std::set<float>{0, 1}));
}

TEST_CASE(diversity_keeps_real_steps_within_the_amplitude) {
    for (float v : Creep(10, -10, false, 0.1f, 5)) CHECK(v >= 2.9999f && v <= 7.0001f);
    for (float v : Creep(10, -10, false, 0.1f, 0.05f)) CHECK(v >= -1e-5f && v <= 0.10001f);
    CHECK((Creep(10, 0, false, 0.1f, 0) == std::set<float>{0})); /* a real 0 never moves */
    /* Steps past the bound land on it, stored as the largest code. */
    std::set<float> top = Creep(1, 0, false, 0.5f, 0.9f, 1);
    CHECK(top.count(1.0f) == 1);
    for (float v : top) CHECK(v >= 0.39f && v <= 1.0f);
}

TEST_CASE(diversity_draws_one_more_only_when_it_fires) {
    Fixture fx(4);
    fx.Chromosome(2, 1.0f, 0.0f);
    fx.Chromosome(2, 1.0f, 0.0f);
    fx.Set(&PopulationRecord::diversityProbability, 0.0f);
    fx.Set(&PopulationRecord::diversityAmplitude, 0.5f);
    Bred b(fx.p);
    b.Set(true, 0, 1, 1000);
    b.Set(true, 1, 1, 2000);
    int16_t seed = 1; /* first draws 41, 18467: neither fires at p = 0 */
    SetGenSeed(&seed);
    DiversifyChromosomes(b.ctx, 1);
    CHECK_EQ(b.Get(true, 0, 1), 1000);
    CHECK_EQ(b.Get(true, 1, 1), 2000);
    CHECK_EQ(NextRandom(), 6334); /* two draws consumed */
}

TEST_CASE(encode_next_value_clamps) {
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);
    fx.Chromosome(2, 1.0f, 0.0f);
    fx.Chromosome(3, 1.0f, 0.0f);
    fx.Chromosome(0, 10.2f, -3.5f, true);
    Bred b(fx.p);
    const uint32_t top[4] = {255, 65535, 4294967295u, 13};
    for (uint32_t c = 0; c < 4; ++c) {
        EncodeNextValue(b.ctx, 0, c, 1e9f);
        CHECK_EQ(b.Get(true, c, 0), top[c]);
        EncodeNextValue(b.ctx, 0, c, -1e9f);
        CHECK_EQ(b.Get(true, c, 0), 0);
    }
}

TEST_CASE(restart_rebuilds_from_one_individual_and_restores_rates) {
    Fixture fx(5);
    fx.Chromosome(1, 1.0f, 0.0f);
    fx.Enum(6, 6, 1);
    fx.Pool(4, 1);
    fx.Set(&PopulationRecord::extinctionRate, 1.0f);
    const PopulationRecord &cur = CurrentRecord(fx.p);
    const float mutation = cur.mutationProbability, enumMutation = cur.enumMutationProbability;
    {
        Bred b(fx.p);
        RepopulateFromBest(b.ctx, 3);
        CHECK_EQ(b.Get(true, 0, 0), b.Get(false, 0, 3));
        for (uint32_t k = 1; k < 5; ++k) CHECK_EQ(b.Get(true, 0, k), 0xFFu ^ b.Get(false, 0, 3));
        CHECK(std::memcmp(b.Symbols(true, 0, 0), b.Symbols(false, 0, 3), 12) == 0);
        const PoolDescriptor &d = b.ctx.view.curPools[0];
        for (uint32_t k = 1; k < 5; ++k)
            for (uint32_t j = 0; j < 4; ++j)
                CHECK_EQ(b.ctx.view.nextBase[d.dataOffset + 4 * k + j],
                         0xFF ^ b.ctx.view.curBase[d.dataOffset + 4 * 3 + j]);
    }
    for (const PopulationRecord *r : {&CurrentRecord(fx.p), &NextRecord(fx.p)}) {
        CHECK_FLOAT_BITS(r->mutationProbability, mutation);
        CHECK_FLOAT_BITS(r->enumMutationProbability, enumMutation);
    }
}

TEST_CASE(copy_moves_every_gene_and_nothing_else) {
    Fixture fx(6);
    fx.Chromosome(3, 1.0f, 0.0f);
    fx.Enum(9, 4, 0);
    fx.Pool(3, 2);
    Bred b(fx.p);
    const uint32_t size = CurrentRecord(fx.p).blockSize;
    std::vector<unsigned char> before(b.ctx.view.nextBase, b.ctx.view.nextBase + size);
    CopyIndividual(b.ctx, 1, 4);
    const uint32_t genes = CurrentRecord(fx.p).rankOffset + 6 * 4;
    CHECK(std::memcmp(before.data(), b.ctx.view.nextBase, genes) == 0); /* fitness, tables untouched */
    CHECK_EQ(b.Get(true, 0, 4), b.Get(false, 0, 1));
    CHECK(std::memcmp(b.Symbols(true, 0, 4), b.Symbols(false, 0, 1), 8) == 0);
    int changed = 0;
    for (uint32_t i = genes; i < size; ++i) changed += before[i] != b.ctx.view.nextBase[i];
    CHECK(changed <= 4 + 8 + 6); /* only position 4's codes */
}

CHECK_MAIN()
