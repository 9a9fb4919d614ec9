/*
 * random.cpp - the random source: raw sequences after seeding, and every
 * derived draw's exact form at the raw values where it changes.
 */
#include <initializer_list>

#include "check.h"
#include "random/random.h"
#include "unit/draws.h"
#include "tesmo32.h"

using namespace tesmo;

static void ExpectSequence(int16_t seed, std::initializer_list<int> expected) {
    SetGenSeed(&seed);
    for (int r : expected) CHECK_EQ(NextRandom(), r);
}

TEST_CASE(seeded_sequences) {
    ExpectSequence(1, {41, 18467, 6334, 26500, 19169});
    ExpectSequence(0, {38, 7719, 21238});
    ExpectSequence(-1, {35, 29739, 3374}); /* sign-extended to 0xFFFFFFFF */
    SeedRandom(0x0000FFFFu);               /* what a zero-extended -1 would give */
    CHECK_EQ(NextRandom(), 17440);
}

TEST_CASE(draw_at_chosen_raw_values) {
    for (uint32_t r : {0u, 1u, 16383u, 16384u, 32767u}) {
        SeedRandom(StateBeforeDraw(r));
        CHECK_EQ(NextRandom(), r);
    }
    SeedRandom(StateBeforeDraw(0));
    CHECK(UniformDraw() == 0.0);
    SeedRandom(StateBeforeDraw(32767));
    CHECK(UniformDraw() == 1.0);
    SeedRandom(StateBeforeDraw(16383));
    CHECK(!CoinDraw());
    SeedRandom(StateBeforeDraw(16384));
    CHECK(CoinDraw());
    SeedRandom(StateBeforeDraw(0));
    CHECK(SignedUnitDraw() == 1.0);
    SeedRandom(StateBeforeDraw(32767));
    CHECK(SignedUnitDraw() == -1.0);
}

TEST_CASE(chance_fires_on_ties_and_nan) {
    /* p = 0 fires exactly on a zero draw; p = 1 always; NaN always. */
    for (uint32_t r : {0u, 1u, 32767u}) {
        SeedRandom(StateBeforeDraw(r));
        CHECK_EQ(ChanceDraw(0.0), r == 0);
        SeedRandom(StateBeforeDraw(r));
        CHECK(ChanceDraw(1.0));
        SeedRandom(StateBeforeDraw(r));
        volatile double zero = 0.0;
        CHECK(ChanceDraw(zero / zero));
    }
}

TEST_CASE(index_and_bit_positions) {
    SeedRandom(12345);
    uint32_t before = randomState;
    CHECK_EQ(IndexDraw(1), 0);
    CHECK(randomState != before); /* still consumes a draw */
    for (uint32_t r : {0u, 4095u, 4096u, 32767u}) {
        for (uint32_t w : {8u, 16u, 32u}) {
            SeedRandom(StateBeforeDraw(r));
            uint32_t bit = BitPositionDraw(w);
            SeedRandom(StateBeforeDraw(r));
            CHECK_EQ(bit, IndexDraw(w));
            CHECK(bit < w);
        }
    }
    SeedRandom(StateBeforeDraw(32767));
    CHECK_EQ(IndexDraw(65536), 65534); /* n x r stays below 2^31 */
}

TEST_CASE(code_draws_consume_in_order) {
    /* A 32-bit code: low top bit, low 15 bits, high top bit, high 15 bits. */
    int16_t seed = 7;
    SetGenSeed(&seed);
    uint32_t r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom(), r4 = NextRandom();
    uint32_t low = (r1 >= 16384 ? 0x8000u : 0u) + r2, high = (r3 >= 16384 ? 0x8000u : 0u) + r4;
    SetGenSeed(&seed);
    CHECK_EQ(Code32Draw(), high * 65536u + low);
    SetGenSeed(&seed);
    CHECK_EQ(Code16Draw(), low);
    SetGenSeed(&seed);
    CHECK_EQ(ByteDraw(), r1 & 0xFF);
}

TEST_CASE(distinct_pair_redraws_until_different) {
    /* With n = 2 half the second draws repeat a; the pair always differs and
     * comes in the order drawn. */
    int16_t seed = 3;
    SetGenSeed(&seed);
    for (int t = 0; t < 1000; ++t) {
        uint32_t a, b;
        uint32_t state = randomState;
        DistinctPairDraw(2, &a, &b);
        CHECK(a != b && a < 2 && b < 2);
        randomState = state;
        CHECK_EQ(IndexDraw(2), a);
    }
}

CHECK_MAIN()
