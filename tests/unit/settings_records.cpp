/*
 * settings_records.cpp - what the five setters store, read from both
 * records of the population: the defaults of MakePopulation, exact float
 * patterns, full-width kinds, the partial update of a refused call, that a
 * setter changes its own fields and nothing else, and that settings survive
 * generation steps and extinction restarts.
 */
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "calls.h"
#include "check.h"
#include "population/breeding_settings.h"
#include "population/record.h"
#include "tesmo32.h"

using tesmo::CurrentRecord;
using tesmo::NextRecord;
using tesmo::PopulationRecord;

static constexpr uint32_t B(float f) { return std::bit_cast<uint32_t>(f); }

/* The thirteen settings as the library lists them
 * (population/breeding_settings.h), read and written as raw bits of the
 * record's field: kinds as their full 32 bits, the threshold as its 16. */
using Field = tesmo::Setting;
using enum tesmo::Setting;
constexpr int FieldCount = tesmo::kSettingCount;

struct FieldWhere {
    const char *name;
    void *(*address)(PopulationRecord &r);
    size_t bytes;
};
static FieldWhere Where(Field f) {
    FieldWhere w{};
    tesmo::ForEachSetting([&](auto s) {
        using S = decltype(s);
        if (S::kId == f)
            w = {S::kName, [](PopulationRecord &r) -> void * { return &S::Field(r); },
                 sizeof S::Field(std::declval<PopulationRecord &>())};
    });
    return w;
}

static uint32_t Read(PopulationRecord &r, Field f) {
    uint32_t v = 0;
    std::memcpy(&v, Where(f).address(r), Where(f).bytes);
    return v;
}
static void Write(PopulationRecord &r, Field f, uint32_t v) {
    std::memcpy(Where(f).address(r), &v, Where(f).bytes);
}

/* Both records hold bits v in field f. */
static void CheckBoth(int16_t p, Field f, uint32_t v) {
    uint32_t cur = Read(CurrentRecord(p), f), next = Read(NextRecord(p), f);
    if (cur != v || next != v) std::printf("  field %s\n", Where(f).name);
    CHECK_EQ(cur, v);
    CHECK_EQ(next, v);
}

struct Change {
    Field field;
    uint32_t bits;
};

/* Run call on population p and check that it returns status and that both
 * records afterwards equal what they were before with exactly the listed
 * changes: no other field, setting or not, moves. */
static void CheckCall(int16_t p, int16_t (*call)(int16_t), int16_t status,
                      std::initializer_list<Change> changes) {
    PopulationRecord cur, next;
    std::memcpy(&cur, &CurrentRecord(p), sizeof cur);
    std::memcpy(&next, &NextRecord(p), sizeof next);
    for (const Change &c : changes) {
        CHECK_ROW(changes, c);
        Write(cur, c.field, c.bits);
        Write(next, c.field, c.bits);
    }
    CHECK_EQ(call(p), status);
    CHECK(std::memcmp(&cur, &CurrentRecord(p), sizeof cur) == 0);
    CHECK(std::memcmp(&next, &NextRecord(p), sizeof next) == 0);
    for (const Change &c : changes) {
        CHECK_ROW(changes, c);
        CheckBoth(p, c.field, c.bits);
    }
}

TEST_CASE(defaults_of_a_new_population_in_both_records) {
    const Change defaults[] = {
        {strategy, 1},
        {generationGap, B(1.0f)},
        {scalingMultiple, B(2.0f)},
        {crossoverKind, 1},
        {crossoverProbability, 0x3F4CCCCDu}, /* 0.8f */
        {mutationProbability, 0x3CA3D70Au},  /* 0.02f */
        {diversityProbability, 0},
        {diversityAmplitude, 0},
        {enumOperatorKind, 1},
        {enumCrossoverProbability, 0x3F333333u}, /* 0.7f */
        {enumMutationProbability, 0},
        {extinctionThreshold, 32767},
        {extinctionRate, 0},
    };
    static_assert(sizeof defaults / sizeof defaults[0] == FieldCount);
    /* A new population, and one made again in a slot whose settings had
     * all been changed. */
    for (int round = 0; round < 2; ++round) {
        CHECK_EQ(call::MakePopulation(3, 12), StatusOk);
        for (const Change &d : defaults) {
            CHECK_ROW(defaults, d);
            CheckBoth(3, d.field, d.bits);
        }
        CHECK_EQ(call::bits::SetStrategy(3, 0, B(0.5f), B(3.0f)), StatusOk);
        CHECK_EQ(call::bits::SetOperators(3, 1, B(0.1f), B(0.9f)), StatusOk);
        CHECK_EQ(call::bits::SetEnumOperators(3, 0, B(0.2f), B(0.3f)), StatusOk);
        CHECK_EQ(call::bits::SetDiversity(3, B(0.4f), B(0.6f)), StatusOk);
        CHECK_EQ(call::bits::SetExtinction(3, 5, B(0.7f)), StatusOk);
        CHECK_EQ(call::KillPopulation(3), StatusOk);
    }
}

/* The worked cases of a refused call: the arguments before the refused one
 * are stored in both records, the refused one and those after it are not,
 * and a refusal of the first tested argument changes nothing. */
TEST_CASE(refused_call_keeps_the_arguments_before_the_refusal) {
    const uint32_t half = B(0.5f);
    struct Row {
        const char *what;
        int16_t (*call)(int16_t);
        int16_t status;
        std::initializer_list<Change> changes;
    };
    const Row rows[] = {
        {"strategy 0, gap 1.5", [](int16_t p) { return call::bits::SetStrategy(p, 0, B(1.5f), B(2.0f)); },
         StatusBadGenerationGap, {{strategy, 0}}},
        {"strategy 1, gap 0.5, scaling 1.0", [](int16_t p) { return call::bits::SetStrategy(p, 1, B(0.5f), B(1.0f)); },
         StatusBadScaling, {{strategy, 1}, {generationGap, half}}},
        {"strategy 2", [](int16_t p) { return call::bits::SetStrategy(p, 2, B(0.5f), B(3.0f)); }, StatusBadStrategy, {}},
        {"crossover kind 0", [](int16_t p) { return call::bits::SetOperators(p, 0, B(0.5f), B(0.5f)); },
         StatusBadCrossoverKind, {}},
        {"crossover kind 2", [](int16_t p) { return call::bits::SetOperators(p, 2, B(0.5f), B(0.5f)); },
         StatusBadCrossoverKind, {}},
        {"crossover 1.5", [](int16_t p) { return call::bits::SetOperators(p, 1, B(1.5f), B(0.5f)); },
         StatusBadCrossoverProbability, {{crossoverKind, 1}}},
        {"crossover 0.5, mutation 1.5", [](int16_t p) { return call::bits::SetOperators(p, 1, B(0.5f), B(1.5f)); },
         StatusBadMutationProbability, {{crossoverKind, 1}, {crossoverProbability, half}}},
        {"enum kind 0, crossover 0", [](int16_t p) { return call::bits::SetEnumOperators(p, 0, 0, B(0.5f)); },
         StatusBadEnumCrossoverProbability, {{enumOperatorKind, 0}}},
        {"enum kind 0, crossover -0", [](int16_t p) { return call::bits::SetEnumOperators(p, 0, 0x80000000u, B(0.5f)); },
         StatusBadEnumCrossoverProbability, {{enumOperatorKind, 0}}},
        {"enum kind -1", [](int16_t p) { return call::bits::SetEnumOperators(p, -1, B(0.5f), B(0.5f)); },
         StatusBadEnumOperatorKind, {}},
        {"enum crossover 0.5, mutation NaN",
         [](int16_t p) { return call::bits::SetEnumOperators(p, 0, B(0.5f), 0x7FC00000u); },
         StatusBadEnumMutationProbability, {{enumOperatorKind, 0}, {enumCrossoverProbability, half}}},
        {"diversity -0.5", [](int16_t p) { return call::bits::SetDiversity(p, B(-0.5f), B(0.5f)); },
         StatusBadDiversityProbability, {}},
        {"diversity 0.5, amplitude inf", [](int16_t p) { return call::bits::SetDiversity(p, B(0.5f), 0x7F800000u); },
         StatusBadDiversityAmplitude, {{diversityProbability, half}}},
        {"threshold -1", [](int16_t p) { return call::bits::SetExtinction(p, -1, B(0.5f)); },
         StatusBadExtinctionThreshold, {}},
        {"threshold 0, rate 1.5", [](int16_t p) { return call::bits::SetExtinction(p, 0, B(1.5f)); },
         StatusBadExtinctionRate, {{extinctionThreshold, 0}}},
        {"bad population", [](int16_t) { return call::bits::SetStrategy(4, 0, B(0.5f), B(3.0f)); }, StatusBadPopulation, {}},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r, r.what);
        /* Each case starts from the defaults. */
        CHECK_EQ(call::MakePopulation(2, 10), StatusOk);
        int before = check::Failures();
        CheckCall(2, r.call, r.status, r.changes);
        if (check::Failures() != before) std::printf("  case: %s\n", r.what);
        CHECK_EQ(call::KillPopulation(2), StatusOk);
    }
}

/* Accepted values are stored as the exact pattern received, into the full
 * field: each field is first filled with a pattern no setter writes. */
TEST_CASE(accepted_values_are_stored_bit_for_bit) {
    struct Row {
        const char *what;
        int16_t (*call)(int16_t);
        std::initializer_list<Change> stored;
    };
    const Row rows[] = {
        {"negative zeros", [](int16_t p) { return call::bits::SetOperators(p, 1, 0x80000000u, 0x80000000u); },
         {{crossoverKind, 1}, {crossoverProbability, 0x80000000u}, {mutationProbability, 0x80000000u}}},
        {"zeros of both signs", [](int16_t p) { return call::bits::SetDiversity(p, 0x80000000u, 0); },
         {{diversityProbability, 0x80000000u}, {diversityAmplitude, 0}}},
        {"negative zero rate, threshold 0", [](int16_t p) { return call::bits::SetExtinction(p, 0, 0x80000000u); },
         {{extinctionThreshold, 0}, {extinctionRate, 0x80000000u}}},
        {"smallest subnormals in open bounds",
         [](int16_t p) { return call::bits::SetStrategy(p, 0, 0x00000001u, 0x3F800001u); },
         {{strategy, 0}, {generationGap, 0x00000001u}, {scalingMultiple, 0x3F800001u}}},
        {"enum kind 1, subnormal crossover, -0 mutation",
         [](int16_t p) { return call::bits::SetEnumOperators(p, 1, 0x00000001u, 0x80000000u); },
         {{enumOperatorKind, 1}, {enumCrossoverProbability, 0x00000001u}, {enumMutationProbability, 0x80000000u}}},
        {"enum kind 0", [](int16_t p) { return call::bits::SetEnumOperators(p, 0, B(1.0f), B(1.0f)); },
         {{enumOperatorKind, 0}, {enumCrossoverProbability, B(1.0f)}, {enumMutationProbability, B(1.0f)}}},
        {"upper bounds", [](int16_t p) { return call::bits::SetStrategy(p, 1, B(1.0f), B(100.0f)); },
         {{strategy, 1}, {generationGap, B(1.0f)}, {scalingMultiple, B(100.0f)}}},
        {"inexact decimals", [](int16_t p) { return call::bits::SetDiversity(p, B(1.0f / 3.0f), B(0.1f)); },
         {{diversityProbability, B(1.0f / 3.0f)}, {diversityAmplitude, B(0.1f)}}},
        {"largest threshold", [](int16_t p) { return call::bits::SetExtinction(p, 32767, 0x3F7FFFFFu); },
         {{extinctionThreshold, 32767}, {extinctionRate, 0x3F7FFFFFu}}},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r, r.what);
        CHECK_EQ(call::MakePopulation(2, 10), StatusOk);
        for (int f = 0; f < FieldCount; ++f) {
            Write(CurrentRecord(2), (Field)f, 0xA5A5A5A5u);
            Write(NextRecord(2), (Field)f, 0xA5A5A5A5u);
        }
        int before = check::Failures();
        CheckCall(2, r.call, StatusOk, r.stored);
        if (check::Failures() != before) std::printf("  case: %s\n", r.what);
        CHECK_EQ(call::KillPopulation(2), StatusOk);
    }
}

/* A refused value never reaches either record, whatever it is. */
TEST_CASE(refused_values_are_not_stored) {
    const uint32_t refused[] = {0x80000001u, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                                0xFFC00001u, 0x7F800001u, 0x42C80001u /* above 100 */, B(-1.0f)};
    CHECK_EQ(call::MakePopulation(2, 10), StatusOk);
    static uint32_t v;
    for (uint32_t bits : refused) {
        v = bits;
        CheckCall(2, [](int16_t p) { return call::bits::SetOperators(p, 1, v, B(0.5f)); }, StatusBadCrossoverProbability, {});
        CheckCall(2, [](int16_t p) { return call::bits::SetDiversity(p, B(0.25f), v); }, StatusBadDiversityAmplitude,
                  {{diversityProbability, B(0.25f)}});
        CheckCall(2, [](int16_t p) { return call::bits::SetExtinction(p, 9, v); }, StatusBadExtinctionRate, {{extinctionThreshold, 9}});
        CheckCall(2, [](int16_t p) { return call::bits::SetEnumOperators(p, 1, v, B(0.5f)); },
                  StatusBadEnumCrossoverProbability, {{enumOperatorKind, 1}});
        CheckCall(2, [](int16_t p) { return call::bits::SetStrategy(p, 1, B(0.5f), v); }, StatusBadScaling,
                  {{strategy, 1}, {generationGap, B(0.5f)}});
    }
    CHECK_EQ(call::KillPopulation(2), StatusOk);
}

/* Setters work on the records alone: between declarations, each next
 * declaration still grows the blocks, which the platform refuses for a
 * block left locked. */
TEST_CASE(setters_between_declarations) {
    int16_t p = 6, c = 0, res = 3, no = 0, e = 0, len = 4, kind = 0, q = 0, count = 5;
    uint16_t values = 9;
    float hi = 1.0f, lo = -1.0f;
    CHECK_EQ(call::MakePopulation(p, 16), StatusOk);
    CheckCall(p, [](int16_t pop) { return call::bits::SetStrategy(pop, 0, B(0.5f), B(4.0f)); }, StatusOk,
              {{strategy, 0}, {generationGap, B(0.5f)}, {scalingMultiple, B(4.0f)}});
    CHECK_EQ(MakeChromosome(&p, &c, &res, &hi, &lo, &no), StatusOk);
    CheckCall(p, [](int16_t pop) { return call::bits::SetOperators(pop, 1, B(0.25f), B(0.125f)); }, StatusOk,
              {{crossoverKind, 1}, {crossoverProbability, B(0.25f)}, {mutationProbability, B(0.125f)}});
    CHECK_EQ(MakeEnumChromosome(&p, &e, &values, &len, &kind), StatusOk);
    CheckCall(p, [](int16_t pop) { return call::bits::SetDiversity(pop, B(0.75f), B(0.0625f)); }, StatusOk,
              {{diversityProbability, B(0.75f)}, {diversityAmplitude, B(0.0625f)}});
    CHECK_EQ(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), StatusOk);
    CheckCall(p, [](int16_t pop) { return call::bits::SetExtinction(pop, 8, B(0.375f)); }, StatusOk,
              {{extinctionThreshold, 8}, {extinctionRate, B(0.375f)}});
    c = 1;
    CHECK_EQ(MakeChromosome(&p, &c, &res, &hi, &lo, &no), StatusOk);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

/* Both records keep every setting through generation steps, which exchange
 * the records, and through extinction restarts, which borrow the two
 * mutation probabilities for their duration. */
TEST_CASE(settings_survive_generations_and_restarts) {
    const int16_t p = 1, n = 12;
    CHECK_EQ(call::MakePopulation(p, n), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 2, 5.0f, -5.0f, 0), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 5, 5, 1), StatusOk);
    CHECK_EQ(call::bits::SetStrategy(p, 1, B(0.75f), B(1.5f)), StatusOk);
    CHECK_EQ(call::bits::SetOperators(p, 1, B(0.6f), B(0.02f)), StatusOk);
    CHECK_EQ(call::bits::SetEnumOperators(p, 0, B(0.9f), B(0.05f)), StatusOk);
    CHECK_EQ(call::bits::SetDiversity(p, B(0.3f), B(0.2f)), StatusOk);
    const Change set[] = {
        {strategy, 1},         {generationGap, B(0.75f)},     {scalingMultiple, B(1.5f)},   {crossoverKind, 1},
        {crossoverProbability, B(0.6f)},   {mutationProbability, B(0.02f)},     {diversityProbability, B(0.3f)}, {diversityAmplitude, B(0.2f)},
        {enumOperatorKind, 0},      {enumCrossoverProbability, B(0.9f)}, {enumMutationProbability, B(0.05f)},
    };
    /* Threshold 32767 first (ordinary steps), then 0 (a restart every step,
     * at rate 1.0). */
    for (int16_t threshold : {32767, 0}) {
        CHECK_EQ(call::bits::SetExtinction(p, threshold, B(1.0f)), StatusOk);
        for (int g = 0; g < 3; ++g) {
            for (int16_t i = 0; i < n; ++i) CHECK_EQ(call::PutFitness(p, i, (float)((i * 5 + g) % n)), StatusOk);
            CHECK_EQ(call::Reproduce(p), StatusOk);
            for (const Change &s : set) {
                CHECK_ROW(set, s);
                CheckBoth(p, s.field, s.bits);
            }
            CheckBoth(p, extinctionThreshold, (uint16_t)threshold);
            CheckBoth(p, extinctionRate, B(1.0f));
        }
    }
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

/* RecordsAgree, the invariant the assertion builds check after every
 * operation that writes a record: it sees one record's setting differ in
 * any bit, and never the two fields that name each record's own block. */
TEST_CASE(records_agree_sees_every_setting_and_not_the_blocks) {
    CHECK_EQ(call::MakePopulation(2, 10), StatusOk);
    CHECK(tesmo::RecordsAgree(2));
    CHECK(CurrentRecord(2).blockHandle != NextRecord(2).blockHandle);
    for (int f = 0; f < FieldCount; ++f) {
        const uint32_t kept = Read(NextRecord(2), (Field)f);
        Write(NextRecord(2), (Field)f, kept ^ 0x8000u);
        const bool differs = !tesmo::RecordsAgree(2);
        Write(NextRecord(2), (Field)f, kept);
        if (!differs || !tesmo::RecordsAgree(2)) std::printf("  field %s\n", Where((Field)f).name);
        CHECK(differs);
        CHECK(tesmo::RecordsAgree(2));
    }
    CHECK_EQ(call::KillPopulation(2), StatusOk);
}

CHECK_MAIN()
