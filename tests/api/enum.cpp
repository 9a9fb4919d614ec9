/*
 * enum.cpp - enum chromosomes through the exported interface: the order of
 * MakeEnumChromosome's tests, the symbols a fill may hold (free for kind 0,
 * distinct for kind 1, also with value counts above 32768), values stored
 * as they are, and the value count and length reported back.
 */
#include <cstdint>
#include <vector>

#include "calls.h"
#include "check.h"
#include "pump_probe.h"
#include "tesmo32.h"

using Symbols = std::vector<uint16_t>;

/* The individual's length symbols, empty when the read is refused. */
static Symbols Read(int16_t p, int16_t i, int16_t e, int length) {
    // The library gets only a pointer, so length must be at least the declared length of
    // chromosome e.
    Symbols v(length);
    // An empty result equals no expected symbol list, so a refused read shows up in the caller's
    // comparison or size check.
    if (call::GetEnumChromosome(p, i, e, v.data()) != StatusOk) v.clear();
    return v;
}
static uint16_t Count(int16_t p) {
    // Only e is preset: if the call leaves it unwritten, 65535 comes back, which matches no count
    // expected here.
    uint16_t g, n, c, q, e = 0xFFFF;
    GetPopulParam(&p, &g, &n, &c, &q, &e);
    return e;
}
/* Every symbol of every individual of enum chromosome e. */
static Symbols ReadAll(int16_t p, int16_t e, int16_t n, int length) {
    // Symbol k of individual i lands at index i * length + k. A refused read adds nothing, so the
    // result comes out shorter than n * length.
    Symbols all;
    for (int16_t i = 0; i < n; ++i)
        for (uint16_t s : Read(p, i, e, length)) all.push_back(s);
    return all;
}

TEST_CASE(declaration_refusals_in_order) {
    CHECK_EQ(call::MakePopulation(0, 5), StatusOk);
    // With number 0 declared, 1 is the only number the next declaration may use, so the rows below
    // with number 1 get past the number test.
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 4, 3, 1), StatusOk);
    const Symbols before = ReadAll(0, 0, 5, 3);
    struct Row { int16_t pop, number; uint16_t values; int16_t length, kind, status; };
    // The tests run in the order population, number, value count, length, kind. A row wrong in
    // several fields shows which comes first: {0, 1, 0, 1, 5} is wrong in value count, length and
    // kind, and the value count decides.
    const Row rows[] = {
        {1, 1, 0, 1, 5, StatusBadPopulation},
        {-1, 1, 4, 3, 0, StatusBadPopulation},
        {0, 0, 4, 3, 0, StatusBadEnumChromosome},   /* already declared */
        {0, 2, 4, 3, 0, StatusBadEnumChromosome},   /* declared before number 1 */
        {0, -1, 4, 3, 0, StatusBadEnumChromosome},
        {0, 2, 4, 1, 0, StatusBadEnumChromosome},   /* wrong in number and length */
        {0, 1, 0, 3, 0, StatusBadEnumRange},
        {0, 1, 1, 3, 0, StatusBadEnumRange},
        {0, 1, 0, 1, 5, StatusBadEnumRange},
        {0, 1, 4, 1, 0, StatusBadEnumLength},
        {0, 1, 4, 0, 0, StatusBadEnumLength},
        {0, 1, 4, 501, 0, StatusBadEnumLength},
        {0, 1, 4, -1, 1, StatusBadEnumLength},
        {0, 1, 4, 1, 5, StatusBadEnumLength},
        {0, 1, 4, 3, 2, StatusBadEnumKind},
        {0, 1, 4, 3, -1, StatusBadEnumKind},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeEnumChromosome(r.pop, r.number, r.values, r.length, r.kind), r.status);
        CHECK_EQ(Count(0), 1);
    }
    // Chromosome 0 keeps its filled symbols through all the refusals, not just its place in the
    // count.
    CHECK(ReadAll(0, 0, 5, 3) == before);
    CHECK_EQ(call::MakeEnumChromosome(0, 1, 2, 500, 0), StatusOk); /* the number is still free; 2 and 500 fit */
    // Each case frees its slot because the next one makes population 0 again, and a slot in use is
    // refused.
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(at_most_two_thousand_enum_chromosomes) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int refused = 0;
    // Refusals are summed and checked once after the loop. Numbers must be declared consecutively
    // from 0, so e serves as both counter and number.
    for (int16_t e = 0; e < 2000; ++e) refused += call::MakeEnumChromosome(0, e, 2, 2, 1) != StatusOk;
    CHECK_EQ(refused, 0);
    CHECK_EQ(call::MakeEnumChromosome(0, 2000, 2, 2, 1), StatusBadEnumChromosome);
    // A value count of 0 alone would give StatusBadEnumRange; here the limit on the number is
    // tested first.
    CHECK_EQ(call::MakeEnumChromosome(0, 2000, 0, 2, 1), StatusBadEnumChromosome);
    CHECK_EQ(Count(0), 2000);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(distinct_kind_holds_distinct_symbols) {
    /* Kind 1 walks a full cycle of the symbols: a length up to the value
     * count gives distinct symbols (a permutation when equal); a longer one
     * repeats the cycle, so each symbol occurs length/valueCount times,
     * rounded down or up.  Value counts above 32768 included. */
    const int16_t seed = 5;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    struct Row { uint16_t values; int16_t length; };
    const uint16_t minusOne = (uint16_t)(int16_t)-1; /* read as 65535 */
    const Row rows[] = {{2, 2}, {5, 5}, {10, 3}, {3, 7}, {7, 2}, {100, 100}, {4, 500},
                        {32768, 300}, {32769, 50}, {40000, 500}, {minusOne, 500}};
    const int16_t n = 30;
    CHECK_EQ(call::MakePopulation(0, n), StatusOk);
    int16_t e = 0;
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeEnumChromosome(0, e, r.values, r.length, 1), StatusOk);
        // The quotient rounded down and rounded up. For 3 values over 7 positions each symbol
        // occurs 2 or 3 times; for 10 over 3 it occurs 0 or 1 times; for 4 over 500 exactly 125
        // times.
        const int least = r.length / r.values, most = (r.length + r.values - 1) / r.values;
        int bad = 0, high = 0;
        for (int16_t i = 0; i < n; ++i) {
            const Symbols v = Read(0, i, e, r.length);
            std::vector<int> times(r.values, 0);
            for (uint16_t s : v) {
                // The bound is tested before indexing, since times has just r.values entries; a
                // symbol outside it is counted as bad instead.
                if (s < r.values) ++times[s];
                else ++bad;
                high += s >= 32768;
            }
            // A symbol that never occurs is passed over here, as that is normal when the length is
            // below the value count. The next loop counts it as bad once the length covers a full
            // cycle.
            for (int t : times) bad += (t != 0 && t < least) || t > most;
            if (least > 0)
                for (int t : times) bad += t == 0;
        }
        CHECK_EQ(bad, 0);
        /* Symbols from 32768 up are reachable, not only the lower half. */
        if (r.values >= 40000) CHECK(high > 0);
        ++e;
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(free_kind_stays_below_value_count) {
    /* The 16-bit pattern of -5 is the value count 65531. */
    const int16_t seed = -1;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    CHECK_EQ(call::MakePopulation(0, 40), StatusOk);
    const uint16_t big = (uint16_t)(int16_t)-5;
    CHECK_EQ(big, 65531);
    struct Row { uint16_t values; int16_t length; };
    const Row rows[] = {{big, 500}, {2, 500}, {3, 7}, {65535, 100}};
    int16_t e = 0;
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeEnumChromosome(0, e, r.values, r.length, 0), StatusOk);
        const Symbols all = ReadAll(0, e, 40, r.length);
        // Guards the checks below: a refused read would leave symbols out, and the bounds would
        // then be tested on too few of them.
        CHECK_EQ(all.size(), 40u * r.length);
        // Both start at the opposite extreme, so the first symbol read replaces them.
        uint16_t highest = 0, lowest = 0xFFFF;
        for (uint16_t s : all) {
            if (s > highest) highest = s;
            if (s < lowest) lowest = s;
        }
        CHECK(highest <= r.values - 1);
        // Count 2 gets 40 * 500 = 20000 draws and count 3 gets 40 * 7 = 280, enough to meet each
        // symbol. With 65531 or 65535 values the draws are too few to expect the extremes.
        if (r.values <= 3) { /* small counts show every symbol */
            CHECK_EQ(lowest, 0);
            CHECK_EQ(highest, r.values - 1);
        }
        ++e;
    }
    /* Free symbols repeat: 2 values over 500 positions. */
    const Symbols one = Read(0, 0, 1, 500);
    int zeros = 0;
    for (uint16_t s : one) zeros += s == 0;
    CHECK(zeros > 0 && zeros < 500);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(put_stores_values_as_they_are) {
    /* Not checked against the value count, nor for repeats in kind 1. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 3, 4, 1), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 1, 3, 4, 0), StatusOk);
    // With a value count of 3 the fill gives 0 to 2, so none of these four could come from it, and
    // 3 appears twice.
    const Symbols odd = {65535, 7, 3, 3};
    for (int16_t e = 0; e < 2; ++e) {
        CHECK_EQ(call::PutEnumChromosome(0, 2, e, odd), StatusOk);
        CHECK(Read(0, 2, e, 4) == odd);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(parameters_reported) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 12, 7, 1), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 1, 65535, 500, 0), StatusOk);
    uint16_t values = 0, length = 0;
    CHECK_EQ(call::GetEnumChromosomeParm(0, 0, &values, &length), StatusOk);
    CHECK_EQ(values, 12);
    CHECK_EQ(length, 7);
    CHECK_EQ(call::GetEnumChromosomeParm(0, 1, &values, &length), StatusOk);
    CHECK_EQ(values, 65535);
    CHECK_EQ(length, 500);
    struct Row { int16_t pop, number, status; };
    const Row rows[] = {{1, 0, StatusBadPopulation}, {0, 2, StatusBadEnumChromosome},
                        {0, -1, StatusBadEnumChromosome}};
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        // Reset for each row, so a write by any refused call is seen.
        values = 99;
        length = 99;
        CHECK_EQ(call::GetEnumChromosomeParm(r.pop, r.number, &values, &length), r.status);
        CHECK_EQ(values, 99);
        CHECK_EQ(length, 99);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(get_and_put_refusals_in_order) {
    CHECK_EQ(call::MakePopulation(0, 6), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 9, 3, 1), StatusOk);
    const Symbols before = ReadAll(0, 0, 6, 3);
    struct Row { int16_t pop, individual, number, status; };
    // The first row is wrong in all three fields and the population decides; {0, 6, 1} is wrong in
    // individual and number, and the individual decides.
    const Row rows[] = {
        {2, 6, 1, StatusBadPopulation},
        {0, 6, 1, StatusBadIndividual},
        {0, -1, 0, StatusBadIndividual},
        {0, 5, 1, StatusBadEnumChromosome},
        {0, 5, -1, StatusBadEnumChromosome},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        Symbols out = {42, 42, 42};
        CHECK_EQ(call::GetEnumChromosome(r.pop, r.individual, r.number, out.data()), r.status);
        CHECK(out == Symbols({42, 42, 42}));
        // Three equal symbols cannot come from a kind 1 fill of 9 values, so if one of these puts
        // were stored in this population, the comparison after the loop would differ.
        CHECK_EQ(call::PutEnumChromosome(r.pop, r.individual, r.number, {7, 7, 7}), r.status);
    }
    CHECK(ReadAll(0, 0, 6, 3) == before);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(neighbours_untouched_by_put) {
    CHECK_EQ(call::MakePopulation(0, 5), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 6, 3, 1), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 1, 6, 4, 0), StatusOk);
    const Symbols before0 = ReadAll(0, 0, 5, 3), before1 = ReadAll(0, 1, 5, 4);
    CHECK_EQ(call::PutEnumChromosome(0, 2, 0, {100, 200, 300}), StatusOk);
    Symbols expected = before0;
    // Individual 2 starts at index 2 * 3 = 6. The new symbols exceed the value count 6, so they
    // cannot match the filled ones by chance.
    expected[6] = 100, expected[7] = 200, expected[8] = 300;
    CHECK(ReadAll(0, 0, 5, 3) == expected);
    CHECK(ReadAll(0, 1, 5, 4) == before1);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

// Returns the three chromosomes' symbols one after another. The fills draw on the shared
// generator, so the order of these declarations is part of what a seed reproduces.
static Symbols DeclareMixture(int16_t p) {
    CHECK_EQ(call::MakePopulation(p, 25), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 8, 8, 1), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 1, 1000, 20, 0), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 2, 50000, 30, 1), StatusOk);
    Symbols all = ReadAll(p, 0, 25, 8);
    for (uint16_t s : ReadAll(p, 1, 25, 20)) all.push_back(s);
    for (uint16_t s : ReadAll(p, 2, 25, 30)) all.push_back(s);
    return all;
}

TEST_CASE(fill_repeatable) {
    const int16_t seed = 31000;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    const Symbols first = DeclareMixture(0);
    // 25 * 58 = 1450 symbols. Without this, refused reads could leave two empty lists that compare
    // equal below.
    CHECK_EQ(first.size(), 25u * (8 + 20 + 30));
    call::SetGenSeed(seed);
    // Population 0 still exists here, so the values depend on the seed and the calls, not on the
    // slot.
    CHECK(DeclareMixture(1) == first);
    call::SetGenSeed(seed + 1);
    CHECK(DeclareMixture(2) != first);
    /* Individuals of one permutation chromosome differ from one another. */
    int same = 0;
    // Compares the 24 others with individual 0. Some may match by chance; the check fails only if
    // all of them do.
    for (int16_t i = 1; i < 25; ++i) same += Read(0, i, 0, 8) == Read(0, 0, 0, 8);
    CHECK(same < 24);
    for (int16_t p = 0; p < 3; ++p) CHECK_EQ(call::KillPopulation(p), StatusOk);
}

#if !defined(_WIN32)
TEST_CASE(fill_pumps_once_per_individual) {
    /* Meanwhile the new chromosome is not counted, reads are served and
     * changes of the population refused. */
    static const pump_probe::Family kEnums = {
        [] { return Count(0); },
        [](int16_t e) {
            // Room for the three symbols of chromosome 0; a served read of a longer chromosome
            // would overrun it.
            uint16_t v[3];
            return call::GetEnumChromosome(0, 0, e, v);
        },
        [] { return call::PutEnumChromosome(0, 0, 0, {1, 2, 3}); },
        StatusBadEnumChromosome,
    };
    CHECK_EQ(call::MakePopulation(0, 7), StatusOk);
    // Must exist before the probed fill, because the probe's read and put need a chromosome that
    // is already declared.
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 3, 3, 1), StatusOk);
    // The expected 7 is the population size, one call of the handler per individual, whatever the
    // length of 10.
    pump_probe::CheckFillPumps(kEnums, 7, [] { return call::MakeEnumChromosome(0, 1, 20, 10, 0); });
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}
#endif

CHECK_MAIN()
