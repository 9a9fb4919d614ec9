/*
 * fitness.cpp - the fitness store and its two statistics through the
 * exported interface: values kept bit for bit, the best individual with its
 * starting value and NaN rule, the single-precision mean, and refusals that
 * change and write nothing.
 *
 * Fitness values travel as raw bit patterns inside the helpers (never as a
 * float return value), so a signalling NaN reaches the library and comes
 * back without passing through a register that could quiet it.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

static int16_t Put(int16_t p, int16_t i, uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return PutFitness(&p, &i, &f);
}

/* The stored pattern of individual i, or `sentinel` when the call refuses. */
static uint32_t Get(int16_t p, int16_t i, int16_t *status = nullptr, uint32_t sentinel = 0xDEADBEEFu) {
    float f;
    std::memcpy(&f, &sentinel, 4);
    int16_t s = GetFitness(&p, &i, &f);
    if (status) *status = s;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

struct Best {
    int16_t status, individual;
    uint32_t bits;
};

static Best FindBestOf(int16_t p) {
    Best b{0, -99, 0xDEADBEEFu};
    float f;
    std::memcpy(&f, &b.bits, 4);
    b.status = FindBest(&p, &b.individual, &f);
    std::memcpy(&b.bits, &f, 4);
    return b;
}

static uint32_t MeanOf(int16_t p, int16_t *status = nullptr) {
    uint32_t bits = 0xDEADBEEFu;
    float f;
    std::memcpy(&f, &bits, 4);
    int16_t s = CalcMeanFitness(&p, &f);
    if (status) *status = s;
    std::memcpy(&bits, &f, 4);
    return bits;
}

/* Plain single-precision mean in ascending order: the library's rule. */
static uint32_t FloatMeanBits(const std::vector<uint32_t> &bits) {
    float sum = 0.0f;
    for (uint32_t b : bits) {
        float f;
        std::memcpy(&f, &b, 4);
        sum = f + sum;
    }
    float mean = sum / (float)bits.size();
    uint32_t out;
    std::memcpy(&out, &mean, 4);
    return out;
}

/* Population p of size values.size() holding exactly these patterns. */
static void Fill(int16_t p, const std::vector<uint32_t> &values) {
    CHECK_EQ(call::MakePopulation(p, (int16_t)values.size()), StatusOk);
    for (size_t i = 0; i < values.size(); ++i) CHECK_EQ(Put(p, (int16_t)i, values[i]), StatusOk);
}

constexpr uint32_t kZero = 0x00000000u, kNegZero = 0x80000000u;
constexpr uint32_t kInf = 0x7F800000u, kNegInf = 0xFF800000u;
constexpr uint32_t kQuietNaN = 0x7FC00000u, kSignallingNaN = 0x7F800001u;
constexpr uint32_t kBestStart = 0xFF7D87D7u; /* the float nearest -3.37e38 */
constexpr uint32_t kOne = 0x3F800000u, kTwo = 0x40000000u, kThree = 0x40400000u,
                   kFour = 0x40800000u, kFive = 0x40A00000u, kNine = 0x41100000u,
                   kHalf = 0x3F000000u, kQuarter = 0x3E800000u;

TEST_CASE(put_then_get_keeps_every_bit_pattern) {
    const std::vector<uint32_t> patterns = {
        kZero,       kNegZero,    kInf,        kNegInf,     kQuietNaN,
        0xFFC00000u, /* negative quiet NaN */
        0x7FC12345u, /* quiet NaN with a payload */
        kSignallingNaN, 0xFFA5A5A5u, /* signalling NaNs, both signs */
        0x00000001u, 0x80000001u, /* smallest subnormals */
        0x007FFFFFu, 0x807FFFFFu, /* largest subnormals */
        0x7F7FFFFFu, 0xFF7FFFFFu, /* largest finite magnitudes */
        kBestStart,  kOne,        0xBEAAAAABu /* -1/3 */};
    Fill(0, patterns);
    /* Read back after every store, so no store disturbed a neighbour. */
    for (size_t i = 0; i < patterns.size(); ++i) {
        int16_t s;
        CHECK_EQ(Get(0, (int16_t)i, &s), patterns[i]);
        CHECK_EQ(s, StatusOk);
    }
    /* Overwriting one entry changes that entry only. */
    CHECK_EQ(Put(0, 3, kHalf), StatusOk);
    for (size_t i = 0; i < patterns.size(); ++i)
        CHECK_EQ(Get(0, (int16_t)i), i == 3 ? kHalf : patterns[i]);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(fresh_population_reads_positive_zero_everywhere) {
    for (int16_t n : {4, 37, 2000}) {
        CHECK_EQ(call::MakePopulation(5, n), StatusOk);
        int nonzero = 0;
        for (int16_t i = 0; i < n; ++i) nonzero += Get(5, i) != kZero;
        CHECK_EQ(nonzero, 0);
        Best b = FindBestOf(5);
        CHECK_EQ(b.status, StatusOk);
        CHECK_EQ(b.individual, 0);
        CHECK_EQ(b.bits, kZero);
        int16_t s;
        CHECK_EQ(MeanOf(5, &s), kZero);
        CHECK_EQ(s, StatusOk);
        CHECK_EQ(call::KillPopulation(5), StatusOk);
    }
}

/* FindBest: start at -3.37e38 and individual 0; an individual takes over
 * unless the running best is greater than or equal to it, so ties go to the
 * lowest index, a NaN always takes over, and the individual right after a
 * NaN takes over from it, later ones only when larger. */
TEST_CASE(find_best_cases) {
    struct Case {
        const char *what;
        std::vector<uint32_t> values;
        int16_t individual;
        uint32_t bits;
    };
    const Case cases[] = {
        {"lowest index of the maximum", {kOne, kFive, kFive, kTwo}, 1, kFive},
        {"maximum last", {kOne, kTwo, kThree, kFour, kFive}, 4, kFive},
        {"signed zeros tie: the first one is kept, sign and all",
         {kNegZero, kZero, kZero, kNegZero}, 0, kNegZero},
        {"infinity wins", {kOne, kInf, kInf, kTwo}, 1, kInf},
        {"all negative infinity: the start value, not individual 0's",
         {kNegInf, kNegInf, kNegInf, kNegInf}, 0, kBestStart},
        {"all the most negative float", {0xFF7FFFFFu, 0xFF7FFFFFu, 0xFF7FFFFFu, 0xFF7FFFFFu}, 0, kBestStart},
        {"equal to the start value: no take-over", {kNegInf, kBestStart, kBestStart, kNegInf}, 0, kBestStart},
        {"one step below the start value", {kNegInf, 0xFF7D87D8u, kNegInf, kNegInf}, 0, kBestStart},
        {"one step above the start value", {kNegInf, 0xFF7D87D6u, kNegInf, 0xFF7D87D6u}, 1, 0xFF7D87D6u},
        {"after a NaN the next one takes over, later ones only when larger",
         {kThree, kQuietNaN, kTwo, kOne}, 2, kTwo},
        {"a larger value before the NaN is forgotten", {kNine, kQuietNaN, kHalf, kQuarter, kOne}, 4, kOne},
        {"NaN first", {kQuietNaN, kOne, kHalf, kQuarter}, 1, kOne},
        {"two NaNs in a row, then a smaller value", {kOne, kQuietNaN, 0xFFC00000u, kZero}, 3, kZero},
        {"NaN last is reported with its payload", {kOne, kTwo, kThree, 0x7FC0BEEFu}, 3, 0x7FC0BEEFu},
        {"a signalling NaN last keeps its bits", {kOne, kTwo, kThree, kSignallingNaN}, 3, kSignallingNaN},
        {"after a NaN even negative infinity takes over", {kOne, kQuietNaN, kNegInf, kNegInf}, 2, kNegInf},
    };
    for (const Case &c : cases) {
        CHECK_ROW(cases, c, c.what);
        Fill(9, c.values);
        Best b = FindBestOf(9);
        if (b.status != StatusOk || b.individual != c.individual || b.bits != c.bits)
            std::printf("  case: %s\n", c.what);
        CHECK_EQ(b.status, StatusOk);
        CHECK_EQ(b.individual, c.individual);
        CHECK_EQ(b.bits, c.bits);
        /* FindBest only reads. */
        for (size_t i = 0; i < c.values.size(); ++i) CHECK_EQ(Get(9, (int16_t)i), c.values[i]);
        CHECK_EQ(call::KillPopulation(9), StatusOk);
    }
}

TEST_CASE(best_of_a_full_population_can_be_the_last_individual) {
    CHECK_EQ(call::MakePopulation(2, 2000), StatusOk);
    for (int16_t p = 2, i = 0; i < 2000; ++i) {
        float f = (float)i * 0.5f - 300.0f;
        CHECK_EQ(PutFitness(&p, &i, &f), StatusOk);
    }
    Best b = FindBestOf(2);
    CHECK_EQ(b.individual, 1999);
    CHECK_FLOAT_BITS(check::BitsFloat(b.bits), 699.5f);
    CHECK_EQ(call::KillPopulation(2), StatusOk);
}

/* The mean is the float running sum, fitness[i] + S in ascending order,
 * divided by N in single precision: compared bit for bit against that loop,
 * and against values where exact or reordered summation gives other bits. */
TEST_CASE(mean_is_the_single_precision_running_sum) {
    const uint32_t k2p24 = 0x4B800000u; /* 2^24: adding 1.0 to it is lost */
    struct Case {
        std::vector<uint32_t> values;
        float expected;
    };
    const Case cases[] = {
        /* 2^24 + 1 rounds back to 2^24 every time: 2^24 / 8, not 2097152.875. */
        {{k2p24, kOne, kOne, kOne, kOne, kOne, kOne, kOne}, 2097152.0f},
        /* The ones first add up to 7 before 2^24 joins: 16777224 / 8. */
        {{kOne, kOne, kOne, kOne, kOne, kOne, kOne, k2p24}, 2097153.0f},
        {{kOne, kTwo, kThree, kFour}, 2.5f},
        /* All negative zeros: the sum starts at +0.0, so the mean is +0.0. */
        {{kNegZero, kNegZero, kNegZero, kNegZero}, 0.0f},
        {{kOne, kInf, kTwo, kThree}, check::BitsFloat(kInf)},
        {{0x7F7FFFFFu, 0x7F7FFFFFu, 0xFF7FFFFFu, 0xFF7FFFFFu}, check::BitsFloat(kInf)},
        /* A third of a float sum: the division rounds in single precision. */
        {{kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kZero}, 11.0f / 12.0f},
    };
    for (const Case &c : cases) {
        CHECK_ROW(cases, c);
        Fill(3, c.values);
        int16_t s;
        uint32_t mean = MeanOf(3, &s);
        CHECK_EQ(s, StatusOk);
        CHECK_EQ(mean, FloatMeanBits(c.values));
        CHECK_FLOAT_BITS(check::BitsFloat(mean), c.expected);
        CHECK_EQ(call::KillPopulation(3), StatusOk);
    }
}

TEST_CASE(mean_of_random_values_matches_float_summation) {
    const uint32_t seed = 20240611u;
    CHECK_SEED(seed);
    uint32_t state = seed;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int16_t n : {4, 999, 2000}) {
        std::vector<uint32_t> values(n);
        for (uint32_t &v : values) {
            /* Finite values over many magnitudes and both signs. */
            float f = (float)((int32_t)next() >> 8) * 0x1p-16f;
            f = std::ldexp(f, (int)(next() % 40) - 20);
            std::memcpy(&v, &f, 4);
        }
        Fill(4, values);
        CHECK_EQ(MeanOf(4), FloatMeanBits(values));
        CHECK_EQ(call::KillPopulation(4), StatusOk);
    }
}

TEST_CASE(bad_individual_refused_and_nothing_changes) {
    const std::vector<uint32_t> values = {kOne, kTwo, kThree, kFour, kFive};
    Fill(6, values);
    for (int16_t i : {-1, 5, 6, 32767, -32768}) {
        CHECK_EQ(Put(6, i, kNine), StatusBadIndividual);
        int16_t s;
        CHECK_EQ(Get(6, i, &s), 0xDEADBEEFu); /* output untouched */
        CHECK_EQ(s, StatusBadIndividual);
    }
    for (size_t i = 0; i < values.size(); ++i) CHECK_EQ(Get(6, (int16_t)i), values[i]);
    CHECK_EQ(call::KillPopulation(6), StatusOk);
}

TEST_CASE(bad_population_refused_by_all_four_with_outputs_untouched) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk); /* slot 0 in use, slot 1 free */
    for (int16_t p : {-1, 128, -32768, 32767, 1}) {
        CHECK_EQ(Put(p, 0, kOne), StatusBadPopulation);
        int16_t s;
        CHECK_EQ(Get(p, 0, &s), 0xDEADBEEFu);
        CHECK_EQ(s, StatusBadPopulation);
        Best b = FindBestOf(p);
        CHECK_EQ(b.status, StatusBadPopulation);
        CHECK_EQ(b.individual, -99);
        CHECK_EQ(b.bits, 0xDEADBEEFu);
        CHECK_EQ(MeanOf(p, &s), 0xDEADBEEFu);
        CHECK_EQ(s, StatusBadPopulation);
    }
    /* The population is tested before the individual. */
    CHECK_EQ(Put(1, -1, kOne), StatusBadPopulation);
    CHECK_EQ(Get(0, 0), kZero); /* slot 0 never saw the refused stores */
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* Two populations keep separate fitness arrays. */
TEST_CASE(populations_do_not_share_fitness) {
    Fill(10, {kOne, kTwo, kThree, kFour});
    Fill(11, {kNine, kNine, kNine, kNine});
    Best b = FindBestOf(10);
    CHECK_EQ(b.individual, 3);
    CHECK_EQ(b.bits, kFour);
    CHECK_EQ(MeanOf(11), kNine);
    CHECK_EQ(call::KillPopulation(10), StatusOk);
    CHECK_EQ(call::KillPopulation(11), StatusOk);
}

CHECK_MAIN()
