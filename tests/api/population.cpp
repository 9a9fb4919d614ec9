/*
 * population.cpp - the population table through the exported interface:
 * slots, sizes, counters, record sizes, and the population check that
 * every operation naming a population makes first.
 */
#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

static int16_t Next() { int16_t p = 99; GetNextPopulation(&p); return p; }

/* Every operation that names a population, called with population p and
 * otherwise harmless arguments; returns how many answered something other
 * than StatusBadPopulation. */
static int CallsNotRefusing(int16_t p) {
    int16_t i;
    uint16_t g, n, cc, pc, ec, values[8] = {0}, length;
    float f, pool[8] = {0};
    std::vector<int16_t> statuses = call::EveryChange(p);
    for (int16_t read : {
             call::GetPopulParam(p, &g, &n, &cc, &pc, &ec),
             call::GetChromosome(p, 0, 0, &f),
             call::GetChromosomePool(p, 0, 0, pool),
             call::GetEnumChromosome(p, 0, 0, values),
             call::GetEnumChromosomeParm(p, 0, &length, &length),
             call::GetFitness(p, 0, &f),
             call::FindBest(p, &i, &f),
             call::CalcMeanFitness(p, &f),
         })
        statuses.push_back(read);
    int others = 0;
    for (int16_t s : statuses) others += s != StatusBadPopulation;
    return others;
}

TEST_CASE(bad_population_numbers_refused_by_every_operation) {
    for (int16_t p : {-1, 128, 32767, -32768, 0, 127}) CHECK_EQ(CallsNotRefusing(p), 0);
    CHECK_EQ(call::MakePopulation(-1, 10), StatusBadPopulation);
    CHECK_EQ(call::MakePopulation(128, 10), StatusBadPopulation);
}

TEST_CASE(sizes_and_slots) {
    CHECK_EQ(call::MakePopulation(0, 3), StatusBadPopulationSize);
    CHECK_EQ(call::MakePopulation(0, 2001), StatusBadPopulationSize);
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakePopulation(1, 2000), StatusOk);
    /* A slot in use wins over a bad size, and the population is untouched. */
    CHECK_EQ(call::MakePopulation(1, 3), StatusBadPopulation);
    int16_t p = 1;
    uint16_t g, n, c, q, e;
    CHECK_EQ(GetPopulParam(&p, &g, &n, &c, &q, &e), StatusOk);
    CHECK_EQ(g, 0);
    CHECK_EQ(n, 2000);
    CHECK_EQ(c + q + e, 0);
    CHECK_EQ(Next(), 2);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
    CHECK_EQ(Next(), 0);
    CHECK_EQ(call::KillPopulation(0), StatusBadPopulation);
    CHECK_EQ(CallsNotRefusing(0), 0); /* a killed slot is refused everywhere */
    CHECK_EQ(call::MakePopulation(0, 7), StatusOk);   /* and can be made again with any size */
    CHECK_EQ(call::KillPopulation(0), StatusOk);
    CHECK_EQ(call::KillPopulation(1), StatusOk);
}

TEST_CASE(highest_slot) {
    int16_t max = 55;
    CHECK_EQ(GetMaxPopulNum(&max), StatusNoPopulation);
    CHECK_EQ(max, 0);
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    max = 55;
    CHECK_EQ(GetMaxPopulNum(&max), StatusOk);
    CHECK_EQ(max, 0);
    CHECK_EQ(call::MakePopulation(90, 4), StatusOk);
    CHECK_EQ(GetMaxPopulNum(&max), StatusOk);
    CHECK_EQ(max, 90);
    CHECK_EQ(call::KillPopulation(90), StatusOk);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(all_slots_in_use) {
    for (int16_t p = 0; p < 128; ++p) CHECK_EQ(call::MakePopulation(p, 4), StatusOk);
    int16_t next = 5;
    CHECK_EQ(GetNextPopulation(&next), StatusUnavailable);
    CHECK_EQ(next, -1);
    int16_t max;
    CHECK_EQ(GetMaxPopulNum(&max), StatusOk);
    CHECK_EQ(max, 127);
    for (int16_t p = 0; p < 128; ++p) CHECK_EQ(call::KillPopulation(p), StatusOk);
    CHECK_EQ(Next(), 0);
}

TEST_CASE(record_sizes) {
    const int16_t expected[] = {0, 36, 12, 108, 27648};
    for (int16_t sel = -1; sel <= 5; ++sel) {
        int16_t size = 1234;
        int16_t s = GetSize(&sel, &size);
        if (sel >= 1 && sel <= 4) {
            CHECK_EQ(s, StatusOk);
            CHECK_EQ(size, expected[sel]);
        } else {
            CHECK_EQ(s, StatusUnavailable);
            CHECK_EQ(size, 1234);
        }
    }
}

TEST_CASE(seed_always_accepted) {
    for (int16_t seed : {-32768, -1, 0, 1, 32767}) CHECK_EQ(SetGenSeed(&seed), StatusOk);
}

CHECK_MAIN()
