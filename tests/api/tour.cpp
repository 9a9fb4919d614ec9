/*
 * tour.cpp - the length of a closed tour (CalcOrderArrayPath): the small
 * worked tours, counts of zero and below, repeated and unsigned point
 * numbers, and the one rounding of a double-precision sum at the end.
 */
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "check.h"
#include "tesmo32.h"

/* Tour length over points (x[k], y[k]); the status is checked here, since
 * it is StatusOk whatever the arguments. */
static float Tour(std::vector<uint16_t> order, std::vector<float> x, std::vector<float> y) {
    int16_t n = (int16_t)order.size();
    float length = -1.0f;
    CHECK_EQ(CalcOrderArrayPath(&n, order.data(), x.data(), y.data(), &length), StatusOk);
    return length;
}

/* The tour summed the way the library defines it: legs and sum in double,
 * one rounding at the end. */
static float DoubleTour(const std::vector<uint16_t> &order, const std::vector<float> &x,
                        const std::vector<float> &y) {
    double sum = 0.0;
    for (size_t i = 0; i < order.size(); ++i) {
        uint16_t a = order[i], b = order[(i + 1) % order.size()];
        double dx = (double)x[b] - x[a], dy = (double)y[b] - y[a];
        sum += std::sqrt(dx * dx + dy * dy);
    }
    return (float)sum;
}

TEST_CASE(small_worked_tours) {
    /* One stop: the only leg leads back to itself. */
    CHECK_FLOAT_BITS(Tour({0}, {5.0f}, {7.0f}), 0.0f);
    /* There and back. */
    CHECK_FLOAT_BITS(Tour({0, 1}, {0.0f, 3.0f}, {0.0f, 4.0f}), 10.0f);
    const std::vector<float> sx = {0.0f, 1.0f, 1.0f, 0.0f}, sy = {0.0f, 0.0f, 1.0f, 1.0f};
    /* Around the unit square. */
    CHECK_FLOAT_BITS(Tour({0, 1, 2, 3}, sx, sy), 4.0f);
    CHECK_FLOAT_BITS(Tour({3, 2, 1, 0}, sx, sy), 4.0f);
    CHECK_FLOAT_BITS(Tour({2, 3, 0, 1}, sx, sy), 4.0f); /* any starting corner */
    /* Crossing order (0,0), (1,1), (1,0), (0,1): two sides and two diagonals. */
    const float crossing = (float)(2.0 + 2.0 * std::sqrt(2.0));
    CHECK_FLOAT_BITS(Tour({0, 2, 1, 3}, sx, sy), crossing);
    /* Points need not be numbered in visiting order nor all visited. */
    CHECK_FLOAT_BITS(Tour({4, 1}, {9.0f, -1.0f, 9.0f, 9.0f, 2.0f}, {9.0f, 2.0f, 9.0f, 9.0f, -2.0f}), 10.0f);
}

TEST_CASE(count_of_zero_or_less_gives_zero_and_reads_nothing) {
    for (int16_t n : {0, -1, -32768}) {
        float length = 123.0f;
        /* No array is read: null arrays are safe. */
        CHECK_EQ(CalcOrderArrayPath(&n, nullptr, nullptr, nullptr, &length), StatusOk);
        CHECK_FLOAT_BITS(length, 0.0f);
    }
}

TEST_CASE(repeated_points_add_zero_legs) {
    const std::vector<float> x = {0.0f, 3.0f, 3.0f}, y = {0.0f, 4.0f, 0.0f};
    const float triangle = Tour({0, 1, 2}, x, y);
    CHECK_FLOAT_BITS(triangle, 12.0f);
    CHECK_FLOAT_BITS(Tour({0, 0, 1, 1, 1, 2}, x, y), triangle);
    CHECK_FLOAT_BITS(Tour({0, 1, 2, 0}, x, y), triangle); /* closing leg of length zero */
    CHECK_FLOAT_BITS(Tour({1, 1, 1, 1}, x, y), 0.0f);
    /* Non-adjacent repeats are real legs: 0 -> 1 -> 0 -> 2 -> back to 0. */
    CHECK_FLOAT_BITS(Tour({0, 1, 0, 2}, x, y), 16.0f);
}

TEST_CASE(point_numbers_are_unsigned) {
    /* Point numbers from 32768 up are beyond the int16_t range. */
    std::vector<float> x(65536, 0.0f), y(65536, 0.0f);
    x[32768] = -3.0f;
    y[32768] = -4.0f;
    x[40000] = 3.0f;
    y[40000] = 4.0f;
    x[65535] = 6.0f;
    y[65535] = 8.0f;
    CHECK_FLOAT_BITS(Tour({40000, 32768}, x, y), 20.0f);
    CHECK_FLOAT_BITS(Tour({0, 65535}, x, y), 20.0f);
    CHECK_FLOAT_BITS(Tour({0, 40000, 65535}, x, y), 20.0f);
}

/* The legs 2^24, 1, 1, 1 and about 2^24 add up to 2^25 + 3 in double,
 * which rounds once to 2^25 + 4; a float running sum loses every 1.0 and
 * ends at 2^25. */
TEST_CASE(sum_is_rounded_once_at_the_end) {
    const float big = 16777216.0f;
    const std::vector<float> x = {0.0f, big, big, big, big}, y = {0.0f, 0.0f, 1.0f, 2.0f, 3.0f};
    const std::vector<uint16_t> order = {0, 1, 2, 3, 4};
    float floatSum = 0.0f;
    for (size_t i = 0; i < order.size(); ++i) {
        uint16_t a = order[i], b = order[(i + 1) % order.size()];
        floatSum += (float)std::sqrt((double)(x[b] - x[a]) * (x[b] - x[a]) + (double)(y[b] - y[a]) * (y[b] - y[a]));
    }
    CHECK_FLOAT_BITS(floatSum, 33554432.0f);
    const float length = Tour(order, x, y);
    CHECK_FLOAT_BITS(length, 33554436.0f);
    CHECK_FLOAT_BITS(length, DoubleTour(order, x, y));
}

/* Coordinate differences are taken in double: (1e30, 0) to (-1e30, 0)
 * is 2e30 away although squares of floats of that size overflow a float. */
TEST_CASE(legs_are_computed_in_double) {
    CHECK_FLOAT_BITS(Tour({0, 1}, {1e30f, -1e30f}, {0.0f, 0.0f}), (float)(4.0 * (double)1e30f));
    /* Tiny legs whose squares underflow a float still count. */
    const float tiny = 1e-30f;
    CHECK_FLOAT_BITS(Tour({0, 1}, {0.0f, tiny}, {0.0f, tiny}), (float)(2.0 * std::sqrt(2.0) * (double)tiny));
}

TEST_CASE(random_tours_match_the_double_sum) {
    const uint32_t seed = 771u;
    CHECK_SEED(seed);
    uint32_t state = seed;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int n : {3, 50, 500}) {
        std::vector<float> x(n), y(n);
        std::vector<uint16_t> order(n);
        for (int k = 0; k < n; ++k) {
            x[k] = (float)(next() >> 8) * 0x1p-12f - 2048.0f;
            y[k] = (float)(next() >> 8) * 0x1p-12f - 2048.0f;
            order[k] = (uint16_t)k;
        }
        for (int k = n - 1; k > 0; --k) std::swap(order[k], order[next() % (k + 1)]);
        const std::vector<float> x0 = x, y0 = y;
        const std::vector<uint16_t> order0 = order;
        int16_t count = (int16_t)n;
        float length;
        CHECK_EQ(CalcOrderArrayPath(&count, order.data(), x.data(), y.data(), &length), StatusOk);
        CHECK_FLOAT_BITS(length, DoubleTour(order, x, y));
        /* The inputs are only read. */
        CHECK(x == x0 && y == y0 && order == order0);
    }
}

CHECK_MAIN()
