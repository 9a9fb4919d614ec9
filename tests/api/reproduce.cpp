/*
 * reproduce.cpp - the generation step through the exported interface:
 * statuses and what survives them, elites, stagnation and restarts, the
 * generation counter, invariants over many generations, and small problems
 * solved to their optimum.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Population {
    int16_t p;
    Population(int16_t size, int16_t number = 0) : p(number) { MakePopulation(&p, &size); }
    ~Population() { KillPopulation(&p); }

    int16_t Chromosome(int16_t resolution, float hi, float lo, int16_t integer = 0) {
        uint16_t g, n, c, q, e;
        GetPopulParam(&p, &g, &n, &c, &q, &e);
        int16_t number = (int16_t)c;
        return MakeChromosome(&p, &number, &resolution, &hi, &lo, &integer);
    }
    int16_t Enum(uint16_t values, int16_t length, int16_t kind) {
        uint16_t g, n, c, q, e;
        GetPopulParam(&p, &g, &n, &c, &q, &e);
        int16_t number = (int16_t)e;
        return MakeEnumChromosome(&p, &number, &values, &length, &kind);
    }
    int16_t Pool(int16_t count, int16_t resolution, float hi, float lo) {
        uint16_t g, n, c, q, e;
        GetPopulParam(&p, &g, &n, &c, &q, &e);
        int16_t number = (int16_t)q;
        return MakeChromosomePool(&p, &number, &count, &resolution, &hi, &lo);
    }
    float Value(int16_t i, int16_t c) {
        float v = -999;
        GetChromosome(&p, &i, &c, &v);
        return v;
    }
    void Fitness(int16_t i, float f) { PutFitness(&p, &i, &f); }
    float Fitness(int16_t i) {
        float f;
        GetFitness(&p, &i, &f);
        return f;
    }
    uint16_t Generation() {
        uint16_t g, n, c, q, e;
        GetPopulParam(&p, &g, &n, &c, &q, &e);
        return g;
    }
    int16_t Step() { return Reproduce(&p); }
    int16_t Extinction(int16_t threshold, float rate) { return SetExtinction(&p, &threshold, &rate); }
    int16_t Strategy(int16_t s, float gap, float scaling = 2.0f) {
        return SetStrategy(&p, &s, &gap, &scaling);
    }
};

} // namespace

TEST_CASE(statuses_and_what_survives_them) {
    Population pop(4);
    CHECK_EQ(pop.Step(), StatusNoChromosomes);
    CHECK_EQ(pop.Generation(), 0);
    CHECK_EQ(pop.Chromosome(2, 1.0f, 0.0f), StatusOk);
    /* All equal: cannot scale; nothing exchanged, fitness untouched. */
    for (int16_t i = 0; i < 4; ++i) pop.Fitness(i, 3.0f);
    const float before = pop.Value(2, 0);
    CHECK_EQ(pop.Step(), StatusCannotScale);
    CHECK_EQ(pop.Generation(), 0);
    CHECK_FLOAT_BITS(pop.Fitness(1), 3.0f);
    CHECK_FLOAT_BITS(pop.Value(2, 0), before);
    /* A NaN or an infinity cannot be scaled either. */
    pop.Fitness(0, std::nanf(""));
    CHECK_EQ(pop.Step(), StatusCannotScale);
    pop.Fitness(0, INFINITY);
    CHECK_EQ(pop.Step(), StatusCannotScale);
    /* Negative fitness is shifted, not refused; afterwards the array holds
     * the scaled values, all positive. */
    const float f[4] = {-5, -1, 0, 2};
    for (int16_t i = 0; i < 4; ++i) pop.Fitness(i, f[i]);
    CHECK_EQ(pop.Step(), StatusOk);
    CHECK_EQ(pop.Generation(), 1);
    for (int16_t i = 0; i < 4; ++i) CHECK(pop.Fitness(i) > 0.0f);
    /* A fresh MakeChromosome can still grow the blocks after every status. */
    CHECK_EQ(pop.Chromosome(1, 1.0f, 0.0f), StatusOk);
}

/* Fitness values whose scaled total overflows single precision are refused
 * with StatusCannotScale, like values that are all equal: before, every
 * parent fell past the end of the wheel onto the last individual. */
TEST_CASE(an_overflowing_wheel_is_refused_and_changes_nothing) {
    const struct { int16_t n; float first, step; } cases[] = {
        {2000, 2e35f, 1e32f}, /* 2e35 .. 4e35: the total passes FLT_MAX */
        {12, -1e38f, 0.0f},   /* one outlier: its shift lifts the rest */
    };
    for (const auto &c : cases) {
        CHECK_ROW(cases, c);
        Population pop(c.n);
        CHECK_EQ(pop.Chromosome(3, 1.0f, 0.0f), StatusOk);
        for (int16_t i = 0; i < c.n; ++i)
            pop.Fitness(i, c.step == 0.0f ? (i == 0 ? c.first : (float)i) : c.first + c.step * i);
        const float value = pop.Value(c.n - 1, 0), fitness = pop.Fitness(c.n - 1);
        CHECK_EQ(pop.Step(), StatusCannotScale);
        CHECK_EQ(pop.Generation(), 0);
        CHECK_FLOAT_BITS(pop.Fitness(c.n - 1), fitness);
        CHECK_FLOAT_BITS(pop.Value(c.n - 1, 0), value);
        /* Within a few orders of magnitude the same population breeds. */
        for (int16_t i = 0; i < c.n; ++i) pop.Fitness(i, 1.0f + (float)i);
        CHECK_EQ(pop.Step(), StatusOk);
    }
}

/* A Reproduce refused by its scaling has made the diversity clone's draws
 * already; without the clone it has drawn nothing.  Seen through the codes
 * of a pool declared afterwards. */
TEST_CASE(a_refused_scaling_has_moved_the_generator_only_with_the_clone) {
    for (bool clone : {false, true}) {
        float after[2][8];
        for (int refused = 0; refused < 2; ++refused) {
            int16_t seed = 99;
            SetGenSeed(&seed);
            Population pop(8);
            CHECK_EQ(pop.Chromosome(3, 1.0f, 0.0f), StatusOk);
            float probability = clone ? 1.0f : 0.0f, amplitude = 0.5f;
            CHECK_EQ(SetDiversity(&pop.p, &probability, &amplitude), StatusOk);
            CHECK_EQ(pop.Strategy(1, 0.5f), StatusOk);
            for (int16_t i = 0; i < 8; ++i) pop.Fitness(i, 1.0f);
            if (refused) CHECK_EQ(pop.Step(), StatusCannotScale);
            int16_t q = 0, count = 8, res = 3;
            float hi = 1.0f, lo = 0.0f;
            CHECK_EQ(MakeChromosomePool(&pop.p, &q, &count, &res, &hi, &lo), StatusOk);
            int16_t i0 = 0;
            CHECK_EQ(GetChromosomePool(&pop.p, &i0, &q, after[refused]), StatusOk);
        }
        CHECK_EQ(std::memcmp(after[0], after[1], sizeof after[0]) != 0, clone);
    }
}

TEST_CASE(default_elite_is_the_first_best) {
    Population pop(20);
    pop.Chromosome(3, 100.0f, -100.0f);
    pop.Chromosome(0, 50.0f, 0.0f, 1);
    pop.Enum(9, 9, 1);
    for (int16_t i = 0; i < 20; ++i) pop.Fitness(i, (float)(i % 7));
    /* Individuals 6 and 13 share the best fitness; 6 is kept. */
    const float a = pop.Value(6, 0), b = pop.Value(6, 1);
    uint16_t symbols[9], kept[9];
    int16_t i6 = 6, i0 = 0, e = 0;
    GetEnumChromosome(&pop.p, &i6, &e, symbols);
    CHECK_EQ(pop.Step(), StatusOk);
    CHECK_FLOAT_BITS(pop.Value(0, 0), a);
    CHECK_FLOAT_BITS(pop.Value(0, 1), b);
    GetEnumChromosome(&pop.p, &i0, &e, kept);
    CHECK(std::memcmp(symbols, kept, sizeof kept) == 0);
}

TEST_CASE(smallest_gap_keeps_everyone_sorted) {
    Population pop(6);
    pop.Chromosome(2, 10.0f, 0.0f);
    CHECK_EQ(pop.Strategy(1, 1e-45f), StatusOk);
    const float f[6] = {3, 9, 1, 7, 5, 2};
    float values[6];
    for (int16_t i = 0; i < 6; ++i) {
        pop.Fitness(i, f[i]);
        values[i] = pop.Value(i, 0);
    }
    CHECK_EQ(pop.Step(), StatusOk);
    const int order[6] = {1, 3, 4, 0, 5, 2};
    for (int16_t k = 0; k < 6; ++k) CHECK_FLOAT_BITS(pop.Value(k, 0), values[order[k]]);
}

TEST_CASE(stagnation_restarts_on_the_threshold) {
    Population pop(4);
    pop.Chromosome(1, 1.0f, 0.0f);
    CHECK_EQ(pop.Extinction(3, 0.0f), StatusOk);
    const float f[4] = {1, 10, 2, 3};
    /* Calls 1..3 breed (the array then holds scaled values); call 4 finds
     * the best unchanged for the third time and restarts, leaving the raw
     * values as the ranking left them. */
    for (int call = 1; call <= 5; ++call) {
        for (int16_t i = 0; i < 4; ++i) pop.Fitness(i, f[i]);
        const float best = pop.Value(1, 0);
        CHECK_EQ(pop.Step(), StatusOk);
        const bool restarted = pop.Fitness(0) == 10.0f && pop.Fitness(1) == 1.0f;
        CHECK_EQ(restarted, call == 4);
        if (restarted) CHECK_FLOAT_BITS(pop.Value(0, 0), best);
    }
    CHECK_EQ(pop.Generation(), 5); /* a restart counts as a generation */
}

TEST_CASE(threshold_zero_restarts_every_call) {
    Population pop(5);
    pop.Chromosome(2, 1.0f, 0.0f);
    pop.Extinction(0, 1.0f);
    for (int call = 0; call < 3; ++call) {
        for (int16_t i = 0; i < 5; ++i) pop.Fitness(i, (float)(5 - i));
        const float best = pop.Value(0, 0);
        CHECK_EQ(pop.Step(), StatusOk);
        CHECK_FLOAT_BITS(pop.Value(0, 0), best);
        /* Rate 1.0 flips every bit of every copy but position 0. */
        for (int16_t k = 1; k < 5; ++k) CHECK_NEAR(pop.Value(k, 0), 1.0f - best, 1e-6);
    }
    /* Equal fitness cannot be scaled, but a restart needs no scaling. */
    for (int16_t i = 0; i < 5; ++i) pop.Fitness(i, 1.0f);
    CHECK_EQ(pop.Step(), StatusOk);
}

TEST_CASE(strategy_zero_breeds_without_elite) {
    Population pop(8);
    pop.Chromosome(2, 1.0f, 0.0f);
    CHECK_EQ(pop.Strategy(0, 1.0f), StatusOk);
    float d = 1.0f, amp = 1.0f;
    CHECK_EQ(SetDiversity(&pop.p, &d, &amp), StatusOk); /* never a clone with strategy 0 */
    int16_t seed = 17;
    SetGenSeed(&seed);
    CHECK_SEED(seed);
    for (int g = 0; g < 20; ++g) {
        for (int16_t i = 0; i < 8; ++i) pop.Fitness(i, pop.Value(i, 0) + 0.001f * i);
        CHECK_EQ(pop.Step(), StatusOk);
    }
    CHECK_EQ(pop.Generation(), 20);
}

TEST_CASE(invariants_hold_over_many_generations) {
    Population pop(30);
    pop.Chromosome(0, 10.2f, -3.5f, 1); /* -3..10 */
    pop.Chromosome(0, 32767.0f, -32768.0f, 1);
    pop.Chromosome(1, 2.0f, -2.0f);
    pop.Chromosome(3, 1e30f, -1e30f);
    pop.Enum(12, 12, 1);
    pop.Enum(5, 9, 0);
    pop.Pool(7, 2, 0.5f, -0.25f);
    call::SetOperators(pop.p, 1, 0.9f, 0.2f);
    call::SetEnumOperators(pop.p, 1, 1.0f, 0.3f);
    call::SetDiversity(pop.p, 0.8f, 0.3f);
    pop.Extinction(15, 0.1f);
    const int16_t seed = 2024;
    call::SetGenSeed(seed);
    CHECK_SEED(seed);
    int failures = 0;
    for (int g = 0; g < 200; ++g) {
        for (int16_t i = 0; i < 30; ++i) {
            failures += !(pop.Value(i, 0) >= -3 && pop.Value(i, 0) <= 10 &&
                          pop.Value(i, 0) == std::floor(pop.Value(i, 0)));
            failures += !(pop.Value(i, 1) >= -32768 && pop.Value(i, 1) <= 32767);
            failures += !(pop.Value(i, 2) >= -2 && pop.Value(i, 2) <= 2);
            failures += !(pop.Value(i, 3) >= -1e30f && pop.Value(i, 3) <= 1e30f);
            uint16_t s[12];
            int16_t e = 0;
            GetEnumChromosome(&pop.p, &i, &e, s);
            unsigned seen = 0;
            for (uint16_t v : s) seen |= v < 12 ? 1u << v : 0;
            failures += seen != 0xFFF;
            float pool[7];
            int16_t q = 0;
            GetChromosomePool(&pop.p, &i, &q, pool);
            for (float v : pool) failures += !(v >= -0.25f && v <= 0.5f);
            /* Fitness from the first gene only, so the best stagnates at
             * times and the restart path runs too. */
            pop.Fitness(i, pop.Value(i, 0) + (float)(i % 3));
        }
        CHECK_EQ(pop.Step(), StatusOk);
    }
    CHECK_EQ(failures, 0);
}

TEST_CASE(generation_counter_wraps) {
    Population pop(4);
    pop.Chromosome(1, 1.0f, 0.0f);
    pop.Extinction(0, 0.0f); /* restarts: the cheapest step */
    for (long g = 0; g < 65536; ++g) pop.Step();
    CHECK_EQ(pop.Generation(), 0);
    pop.Step();
    CHECK_EQ(pop.Generation(), 1);
}

/* The call that wraps the counter to 0 sees generation 0 again, and
 * generation 0's rule holds for it: the last best is set, the stagnation
 * count neither counted nor reset.  So with an unchanging best, the first
 * restart after the wrap comes one call later than the count alone would
 * bring it.  Stored runs depend on this; the model below states it. */
TEST_CASE(the_wrapped_generation_applies_the_generation_zero_rule) {
    Population pop(4);
    pop.Chromosome(1, 1.0f, 0.0f);
    CHECK_EQ(pop.Extinction(3, 0.0f), StatusOk);
    const float f[4] = {1, 10, 2, 3};
    long mismatches = 0, restartsAfterWrap[2] = {0, 0};
    int count = 0, found = 0;
    for (long call = 0; call < 65536 + 12; ++call) {
        for (int16_t i = 0; i < 4; ++i) pop.Fitness(i, f[i]);
        CHECK_EQ(pop.Step(), StatusOk);
        const bool restarted = pop.Fitness(0) == 10.0f && pop.Fitness(1) == 1.0f;
        bool expected = false;
        if (call % 65536 != 0 && ++count >= 3) {
            expected = true;
            count = 0;
        }
        mismatches += restarted != expected;
        if (restarted && call >= 65536 && found < 2) restartsAfterWrap[found++] = call;
    }
    CHECK_EQ(mismatches, 0);
    /* 65535 restarted (count 0); 65536 wrapped; then 1, 2, 3 at 65539, not 65538. */
    CHECK_EQ(restartsAfterWrap[0], 65539);
    CHECK_EQ(restartsAfterWrap[1], 65542);
}

TEST_CASE(solves_a_sphere) {
    /* Maximise -(sum of squares) over 5 reals in [-5, 5]: optimum 0. */
    Population pop(60);
    for (int c = 0; c < 5; ++c) pop.Chromosome(2, 5.0f, -5.0f);
    float dp = 0.5f, amp = 0.05f;
    SetDiversity(&pop.p, &dp, &amp);
    int16_t seed = 99;
    SetGenSeed(&seed);
    CHECK_SEED(seed);
    float best = -1e30f;
    for (int g = 0; g < 300; ++g) {
        for (int16_t i = 0; i < 60; ++i) {
            float s = 0;
            for (int16_t c = 0; c < 5; ++c) s += pop.Value(i, c) * pop.Value(i, c);
            pop.Fitness(i, -s);
            if (-s > best) best = -s;
        }
        pop.Step();
    }
    CHECK(best > -0.01f);
}

TEST_CASE(solves_a_ten_city_circle) {
    float x[10], y[10];
    for (int k = 0; k < 10; ++k) {
        x[k] = (float)std::cos(2 * kPi * k / 10);
        y[k] = (float)std::sin(2 * kPi * k / 10);
    }
    const double optimum = 10 * 2 * std::sin(kPi / 10);
    Population pop(100);
    pop.Enum(10, 10, 1);
    call::SetEnumOperators(pop.p, 1, 0.9f, 0.05f);
    const int16_t seed = 5;
    call::SetGenSeed(seed);
    CHECK_SEED(seed);
    double shortest = 1e9;
    for (int g = 0; g < 300 && shortest > optimum + 1e-4; ++g) {
        for (int16_t i = 0; i < 100; ++i) {
            uint16_t order[10];
            int16_t e = 0, count = 10;
            float length;
            GetEnumChromosome(&pop.p, &i, &e, order);
            CalcOrderArrayPath(&count, order, x, y, &length);
            if (length < shortest) shortest = length;
            pop.Fitness(i, 1.0f / length);
        }
        pop.Step();
    }
    CHECK_NEAR(shortest, optimum, 1e-4);
}

CHECK_MAIN()
