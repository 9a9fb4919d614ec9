/*
 * decoded_range.cpp - every value the library hands out lies within the
 * declared range, so the host can put back what it read.  Bounds that
 * differ widely in magnitude round max - min in double precision, and the
 * decoded largest code used to land outside the range (bounds -0.0223 and
 * -2.46e-22 decoded it as 0, above the upper bound), which PutChromosome
 * then refused.  Found by the fuzzing harness.
 */
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "check.h"
#include "tesmo32.h"

namespace {

struct Population {
    int16_t p;
    explicit Population(int16_t size, int16_t number = 0) : p(number) { MakePopulation(&p, &size); }
    ~Population() { KillPopulation(&p); }
};

float Float(uint32_t u) { return check::BitsFloat(u); }

/* Puts v into every individual's chromosome c, reads it back, checks the
 * range and that the value read can be put back unchanged. */
void RoundTrip(int16_t p, int16_t c, float hi, float lo, float v) {
    for (int16_t i = 0; i < 4; ++i) {
        float got = NAN, again = NAN;
        CHECK_EQ(PutChromosome(&p, &i, &c, &v), StatusOk);
        CHECK_EQ(GetChromosome(&p, &i, &c, &got), StatusOk);
        CHECK(got >= lo && got <= hi);
        CHECK_EQ(PutChromosome(&p, &i, &c, &got), StatusOk);
        CHECK_EQ(GetChromosome(&p, &i, &c, &again), StatusOk);
        CHECK_FLOAT_BITS(again, got);
    }
}

} // namespace

TEST_CASE(upper_bound_of_a_tiny_negative_range_reads_back_in_range) {
    /* max - min rounds to -min, so the largest code decoded to exactly 0. */
    const float hi = -2.46319609e-22f, lo = -0.0223497599f;
    Population pop(4);
    for (int16_t res = 1; res <= 3; ++res) {
        int16_t c = (int16_t)(res - 1), zero = 0;
        float h = hi, l = lo;
        CHECK_EQ(MakeChromosome(&pop.p, &c, &res, &h, &l, &zero), StatusOk);
        RoundTrip(pop.p, c, hi, lo, hi);
        int16_t i = 0;
        float got = NAN;
        GetChromosome(&pop.p, &i, &c, &got);
        CHECK_FLOAT_BITS(got, hi); /* the largest code is the upper bound */
    }
}

TEST_CASE(every_fill_value_of_a_wide_range_is_in_range) {
    /* The random fill reaches codes near the top; none decodes outside. */
    const float his[] = {-2.46319609e-22f, -32769.0f, -6.65962079e-16f, 1e-30f};
    const float los[] = {-0.0223497599f, Float(0xECC03000u), -5.1687847e+26f, -1e30f};
    for (int k = 0; k < 4; ++k) {
        int16_t seed = (int16_t)(k + 1);
        SetGenSeed(&seed);
        Population pop(2000);
        for (int16_t res = 1; res <= 3; ++res) {
            int16_t c = (int16_t)(res - 1), zero = 0;
            float h = his[k], l = los[k];
            CHECK_EQ(MakeChromosome(&pop.p, &c, &res, &h, &l, &zero), StatusOk);
            int outside = 0;
            for (int16_t i = 0; i < 2000; ++i) {
                float v = NAN;
                GetChromosome(&pop.p, &i, &c, &v);
                outside += !(v >= l && v <= h);
            }
            CHECK_EQ(outside, 0);
        }
    }
}

TEST_CASE(pool_values_of_a_wide_range_read_back_in_range) {
    /* The fuzzer's case: a pool over [-1.86e27, -32769]. */
    const float hi = -32769.0f, lo = Float(0xECC03000u);
    Population pop(4);
    for (int16_t res = 1; res <= 3; ++res) {
        int16_t q = (int16_t)(res - 1), count = 3;
        float h = hi, l = lo;
        CHECK_EQ(MakeChromosomePool(&pop.p, &q, &count, &res, &h, &l), StatusOk);
        for (int16_t i = 0; i < 4; ++i) {
            float put[3] = {hi, lo, (float)((double)lo * 0.5)}, got[3], again[3];
            CHECK_EQ(PutChromosomePool(&pop.p, &i, &q, put), StatusOk);
            CHECK_EQ(GetChromosomePool(&pop.p, &i, &q, got), StatusOk);
            for (float v : got) CHECK(v >= lo && v <= hi);
            CHECK_FLOAT_BITS(got[0], hi);
            CHECK_EQ(PutChromosomePool(&pop.p, &i, &q, got), StatusOk);
            CHECK_EQ(GetChromosomePool(&pop.p, &i, &q, again), StatusOk);
            CHECK(std::memcmp(again, got, sizeof got) == 0);
        }
    }
}

TEST_CASE(random_bounds_round_trip) {
    /* Bounds from random bit patterns, values at random fractions and at
     * both ends: what is read is in range and can be put back. */
    uint32_t state = 20240611u;
    CHECK_SEED(state);
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    Population pop(4);
    int16_t declared = 0;
    for (int trial = 0; trial < 3000 && declared < 4000; ++trial) {
        float a = Float(next()), b = Float(next());
        if (!std::isfinite(a) || !std::isfinite(b) || a == b) continue;
        float hi = a > b ? a : b, lo = a > b ? b : a;
        int16_t res = (int16_t)(1 + next() % 3), zero = 0, c = declared;
        if (MakeChromosome(&pop.p, &c, &res, &hi, &lo, &zero) != StatusOk) continue;
        ++declared;
        const double f = (next() % 1001) / 1000.0;
        float mid = (float)((double)lo + ((double)hi - (double)lo) * f);
        if (!(mid >= lo && mid <= hi)) mid = lo;
        for (float v : {hi, lo, mid}) {
            for (int16_t i = 0; i < 4; ++i) {
                float got = NAN;
                PutChromosome(&pop.p, &i, &c, &v);
                GetChromosome(&pop.p, &i, &c, &got);
                if (!(got >= lo && got <= hi)) {
                    std::printf("  bounds %.9g..%.9g resolution %d value %.9g read %.9g\n",
                                (double)lo, (double)hi, res, (double)v, (double)got);
                    CHECK(got >= lo && got <= hi);
                }
                CHECK_EQ(PutChromosome(&pop.p, &i, &c, &got), StatusOk);
            }
        }
    }
    CHECK(declared > 1000);
}

CHECK_MAIN()
