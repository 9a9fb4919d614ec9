/*
 * scaling.cpp - fitness scaling, the wheel, parent selection, the elite
 * count and the elite ranking, on the worked cases where their rules show.
 */
#include <cmath>
#include <initializer_list>
#include <limits>

#include "check.h"
#include "unit/breeding_fixture.h"
#include "unit/draws.h"

using namespace tesmo;

/* Scale four fitness values with multiple c; returns the status and leaves
 * the scaled values in out. */
static StatusCode Scale4(const float (&f)[4], float c, float (&out)[4], float *total = nullptr) {
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);
    CurrentRecord(fx.p).scalingMultiple = c;
    Bred b(fx.p);
    for (int i = 0; i < 4; ++i) b.ctx.view.curFitness[i] = f[i];
    StatusCode s = ScaleFitness(b.ctx);
    for (int i = 0; i < 4; ++i) {
        out[i] = b.ctx.view.curFitness[i];
        /* Both arrays hold the same values after a scaling. */
        if (s == StatusOk) CHECK_FLOAT_BITS(b.ctx.view.nextFitness[i], out[i]);
    }
    if (total) CHECK_EQ(WheelTotal(b.ctx, total), StatusOk);
    return s;
}

TEST_CASE(standard_mapping_gives_best_the_multiple_of_the_mean) {
    float out[4], total;
    CHECK_EQ(Scale4({2, 3, 4, 7}, 2.0f, out, &total), StatusOk);
    CHECK_NEAR(out[0], 4.0 / 3.0, 1e-6);
    CHECK_NEAR(out[1], 8.0 / 3.0, 1e-6);
    CHECK_NEAR(out[2], 4.0, 1e-6);
    CHECK_NEAR(out[3], 8.0, 1e-6);
    CHECK_NEAR(total, 16.0, 1e-5);
}

TEST_CASE(fallback_mapping_gives_weakest_a_tenth_of_the_mean) {
    float out[4];
    CHECK_EQ(Scale4({0, 10, 10, 10}, 2.0f, out), StatusOk);
    CHECK_FLOAT_BITS(out[0], 0.75f);
    for (int i = 1; i < 4; ++i) CHECK_FLOAT_BITS(out[i], 9.75f);
}

TEST_CASE(negative_fitness_is_shifted_not_refused) {
    float out[4], total;
    CHECK_EQ(Scale4({-1, 0, 0, 5}, 2.0f, out, &total), StatusOk);
    CHECK_NEAR(out[0], 1.005, 1e-6);
    CHECK_NEAR(out[1], 1.5075, 1e-6);
    CHECK_NEAR(out[2], 1.5075, 1e-6);
    CHECK_NEAR(out[3], 4.02, 1e-6);
}

TEST_CASE(values_that_cannot_be_scaled_are_left_alone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][4] = {{1, 1, 1, 1}, {1, 2, inf, 3}, {1, 2, -inf, 3}, {nan, 1, 2, 3},
                              {1, 2, 3, nan}, {5, 5, 5, 5.0000001f}};
    for (const auto &f : cases) {
        CHECK_ROW(cases, f);
        float in[4] = {f[0], f[1], f[2], f[3]}, out[4];
        CHECK_EQ(Scale4(in, 2.0f, out), StatusCannotScale);
        for (int i = 0; i < 4; ++i) CHECK_FLOAT_BITS(out[i], in[i]);
    }
}

/* The scaling keeps the mean, so the wheel's total is about N times the
 * shifted mean: values near the top of the float range, or one huge
 * negative outlier whose shift lifts the rest, overflow it.  Such values
 * are refused before anything is written; large values whose total still
 * fits scale as before. */
TEST_CASE(a_total_past_the_float_range_cannot_be_scaled) {
    const float overflowing[][4] = {
        {1e38f, 2e38f, 3e38f, 3.4e38f}, /* four times a mean of 2.35e38 */
        {-3e38f, 1, 2, 3},              /* shifted by 3.03e38 */
        {2e38f, 3e38f, 3e38f, 3e38f},   /* the fallback mapping's best overflows alone */
    };
    for (const auto &f : overflowing) {
        CHECK_ROW(overflowing, f);
        float in[4] = {f[0], f[1], f[2], f[3]}, out[4];
        CHECK_EQ(Scale4(in, 2.0f, out), StatusCannotScale);
        for (int i = 0; i < 4; ++i) CHECK_FLOAT_BITS(out[i], in[i]);
    }
    float out[4], total;
    CHECK_EQ(Scale4({1e37f, 2e37f, 3e37f, 4e37f}, 2.0f, out, &total), StatusOk);
    CHECK_NEAR(total / 1e38, 1.0, 1e-6);
    CHECK_EQ(Scale4({-1e38f, 1, 2, 3}, 2.0f, out, &total), StatusOk);
    CHECK(std::isfinite(total));
}

/* The scaling never makes a value below 0, so WheelTotal's guard (18)
 * never fires after it (the argument is at WheelTotal).  Values picked from
 * the extremes: both ends of the float range, subnormals, signed zeros,
 * neighbours one ulp apart, one outlier far from the rest. */
TEST_CASE(scaled_values_are_never_negative) {
    const float max = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
    const float picks[] = {0.0f, -0.0f, 1.0f, -1.0f, max, -max, tiny, -tiny, 1e30f, -1e30f,
                           1e-30f, -1e-30f, 1e10f, std::nextafter(1e10f, 2e10f), -1e10f,
                           std::nextafter(-1e10f, 0.0f), 0.1f, 3.0f, -1e6f, 100.0f, 1200.0f,
                           1e-20f, 2e-20f, -1e38f};
    const uint32_t kPicks = sizeof picks / sizeof picks[0];
    const uint32_t seed = 20261223;
    CHECK_SEED(seed);
    uint64_t s = seed;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 11);
    };
    int scaled = 0, refused = 0;
    for (int round = 0; round < 1000; ++round) {
        const int16_t n = (int16_t)(4 + next() % 37);
        Fixture fx(n);
        fx.Chromosome(1, 1.0f, 0.0f);
        const float multiples[] = {1.0000001f, 1.5f, 2.0f, 10.0f, 100.0f};
        CurrentRecord(fx.p).scalingMultiple = multiples[next() % 5];
        Bred b(fx.p);
        /* Mostly one or two values, so neighbours and outliers meet. */
        const float common = picks[next() % kPicks], other = picks[next() % kPicks];
        for (int i = 0; i < n; ++i) {
            const uint32_t r = next() % 8;
            b.ctx.view.curFitness[i] = r < 5 ? common : r < 7 ? other : picks[next() % kPicks];
        }
        if (ScaleFitness(b.ctx) != StatusOk) {
            ++refused;
            continue;
        }
        ++scaled;
        float total;
        CHECK_EQ(WheelTotal(b.ctx, &total), StatusOk);
        for (int i = 0; i < n; ++i) CHECK(b.ctx.view.curFitness[i] >= 0.0f);
    }
    std::printf("  %d scaled, %d refused\n", scaled, refused);
    CHECK(scaled > 300);
}

TEST_CASE(wheel_refuses_a_negative_scaled_value) {
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);
    Bred b(fx.p);
    const float f[4] = {1, -0.0f, 2, 3};
    for (int i = 0; i < 4; ++i) b.ctx.view.curFitness[i] = f[i];
    float total = 0;
    CHECK_EQ(WheelTotal(b.ctx, &total), StatusOk); /* -0.0 is not below zero */
    CHECK_FLOAT_BITS(total, 6.0f);
    b.ctx.view.curFitness[2] = -1e-30f;
    CHECK_EQ(WheelTotal(b.ctx, &total), StatusNegativeFitness);
}

TEST_CASE(selection_scans_with_a_strict_test) {
    Fixture fx(4);
    fx.Chromosome(1, 1.0f, 0.0f);
    Bred b(fx.p);
    for (int i = 0; i < 4; ++i) b.ctx.view.curFitness[i] = (float)(i + 1);
    const struct { uint32_t draw, parent; } cases[] = {
        {0, 0},     /* target 0: the first nonzero share */
        {3276, 0},  /* target just below 1 */
        {3277, 1},  /* target just above 1 */
        {32767, 3}, /* target = total: no sum exceeds it, the fallback N-1 */
    };
    for (const auto &c : cases) {
        CHECK_ROW(cases, c);
        NextDrawIs(c.draw);
        CHECK_EQ(SelectParent(b.ctx, 10.0f), c.parent);
    }
    /* A zero share is never picked by the scan. */
    b.ctx.view.curFitness[0] = 0.0f;
    NextDrawIs(0);
    CHECK_EQ(SelectParent(b.ctx, 9.0f), 1);
}

TEST_CASE(elite_count) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    CHECK_EQ(EliteCount(1.0f, 50), 1);     /* never below one */
    CHECK_EQ(EliteCount(0.3f, 100), 70);   /* 69.9999988 + 0.00001 truncates to 70 */
    CHECK_EQ(EliteCount(0.5f, 2000), 1000);
    CHECK_EQ(EliteCount(tiny, 2000), 2000);
}

TEST_CASE(ranking_keeps_the_order_the_exchanges_leave) {
    const struct { std::initializer_list<float> f; uint32_t elites; std::initializer_list<int> top; } cases[] = {
        {{2, 2, 9, 2}, 2, {2, 1}},
        {{3, 5, 5, 1, 4}, 3, {1, 2, 4}},
        {{1, 1, 1, 1}, 4, {0, 1, 2, 3}},
    };
    for (const auto &c : cases) {
        CHECK_ROW(cases, c);
        float s[8];
        int32_t index[8];
        uint32_t n = 0;
        for (float v : c.f) s[n++] = v;
        RankElites(s, index, n, c.elites);
        uint32_t k = 0;
        for (int expected : c.top) {
            CHECK_EQ(index[k], expected);
            if (k > 0) CHECK(s[k - 1] >= s[k]);
            ++k;
        }
    }
}

CHECK_MAIN()
