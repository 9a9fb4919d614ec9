/*
 * settings.cpp - the five breeding setters through the exported interface:
 * every accepted and refused boundary of every argument, the order in which
 * the arguments are tested, and setters at every stage of a population's
 * life.  What a setter stores is read back from both records by the unit
 * test settings_records.
 */
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

/* Float arguments travel as bit patterns (call::bits), so NaN payloads
 * arrive intact. */
static constexpr uint32_t B(float f) { return std::bit_cast<uint32_t>(f); }

// These fill the arguments that are not under test. 0.5 and 1.0 lie in both unit ranges but not in
// (1,100], so a valid scaling multiple needs 2.0.
constexpr uint32_t kHalf = B(0.5f), kOne = B(1.0f), kTwo = B(2.0f);

/* Every float argument, called with v in its place and valid values
 * elsewhere, with the shape of its accepted range. */
enum Bound { ClosedUnit, OpenUnit, Scaling }; /* [0,1], (0,1], (1,100] */
// The lambdas in the table capture nothing, so they convert to the plain function pointer held
// here.
struct FloatArgument {
    const char *name;
    // Selects which of the three bool columns of FloatValue holds the expected answer.
    Bound bound;
    // The status expected when v is out of range. It belongs to this argument alone, so a refusal
    // blamed on a neighbouring argument also fails the check.
    int16_t refusal;
    // The lambda fixes the other arguments to accepted values, so on a live population the status
    // depends on v alone.
    int16_t (*call)(int16_t p, uint32_t v);
};
const FloatArgument kFloatArguments[] = {
    {"generation gap", OpenUnit, StatusBadGenerationGap,
     [](int16_t p, uint32_t v) { return call::bits::SetStrategy(p, 1, v, kTwo); }},
    {"scaling multiple", Scaling, StatusBadScaling,
     [](int16_t p, uint32_t v) { return call::bits::SetStrategy(p, 1, kOne, v); }},
    {"crossover probability", ClosedUnit, StatusBadCrossoverProbability,
     [](int16_t p, uint32_t v) { return call::bits::SetOperators(p, 1, v, kHalf); }},
    {"mutation probability", ClosedUnit, StatusBadMutationProbability,
     [](int16_t p, uint32_t v) { return call::bits::SetOperators(p, 1, kHalf, v); }},
    {"enum crossover probability", OpenUnit, StatusBadEnumCrossoverProbability,
     [](int16_t p, uint32_t v) { return call::bits::SetEnumOperators(p, 1, v, kHalf); }},
    {"enum mutation probability", ClosedUnit, StatusBadEnumMutationProbability,
     [](int16_t p, uint32_t v) { return call::bits::SetEnumOperators(p, 0, kHalf, v); }},
    {"diversity probability", ClosedUnit, StatusBadDiversityProbability,
     [](int16_t p, uint32_t v) { return call::bits::SetDiversity(p, v, kHalf); }},
    {"diversity amplitude", ClosedUnit, StatusBadDiversityAmplitude,
     [](int16_t p, uint32_t v) { return call::bits::SetDiversity(p, kHalf, v); }},
    {"extinction rate", ClosedUnit, StatusBadExtinctionRate,
     [](int16_t p, uint32_t v) { return call::bits::SetExtinction(p, 100, v); }},
};

/* Boundary values and whether each range accepts them. */
struct FloatValue {
    const char *name;
    // Kept as bits because a float literal cannot spell a chosen NaN payload, and == cannot tell
    // -0.0 from +0.0.
    uint32_t bits;
    // One column per Bound, in the order of the enum.
    bool closedUnit, openUnit, scaling;
};
const FloatValue kFloatValues[] = {
    {"+0.0", 0x00000000u, true, false, false},
    {"-0.0", 0x80000000u, true, false, false},
    {"smallest positive subnormal", 0x00000001u, true, true, false},
    {"largest subnormal", 0x007FFFFFu, true, true, false},
    {"smallest normal", 0x00800000u, true, true, false},
    {"smallest negative subnormal", 0x80000001u, false, false, false},
    {"-1.0", B(-1.0f), false, false, false},
    {"0.5", kHalf, true, true, false},
    {"float below 1.0", 0x3F7FFFFFu, true, true, false},
    {"1.0", kOne, true, true, false},
    {"float above 1.0", 0x3F800001u, false, false, true},
    {"2.0", kTwo, false, false, true},
    {"100.0", B(100.0f), false, false, true},
    {"float above 100.0", 0x42C80001u, false, false, false},
    {"largest float", 0x7F7FFFFFu, false, false, false},
    {"lowest float", 0xFF7FFFFFu, false, false, false},
    {"+infinity", 0x7F800000u, false, false, false},
    {"-infinity", 0xFF800000u, false, false, false},
    {"quiet NaN", 0x7FC00000u, false, false, false},
    {"negative quiet NaN", 0xFFC00000u, false, false, false},
    {"NaN with payload", 0x7FC12345u, false, false, false},
    {"signalling NaN", 0x7F800001u, false, false, false},
};

TEST_CASE(float_argument_boundaries) {
    CHECK_EQ(call::MakePopulation(0, 10), StatusOk);
    for (const FloatArgument &a : kFloatArguments)
        for (const FloatValue &v : kFloatValues) {
            // CHECK_ROW works out the index from the element's address, so the loop variables must
            // be references into the tables, not copies. It also names its object after the source
            // line, so the two uses must stay on separate lines.
            CHECK_ROW(kFloatArguments, a, a.name);
            CHECK_ROW(kFloatValues, v, v.name);
            // For example 1.0 is accepted as a crossover probability through closedUnit, but as a
            // scaling multiple the scaling column says false and StatusBadScaling is expected.
            bool accepted = a.bound == ClosedUnit ? v.closedUnit : a.bound == OpenUnit ? v.openUnit : v.scaling;
            int16_t expected = accepted ? (int16_t)StatusOk : a.refusal;
            int16_t got = a.call(0, v.bits);
            if (got != expected) std::printf("  %s = %s\n", a.name, v.name);
            CHECK_EQ(got, expected);
        }
    // The cases share one process, and the next two make population 0 again and expect StatusOk.
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* Every integer argument with its accepted values; the whole 16 bits are
 * judged (257 is not 1, 256 is not 0). */
TEST_CASE(integer_argument_boundaries) {
    struct Row {
        const char *name;
        int16_t (*call)(int16_t p, int16_t v);
        int16_t refusal;
        // An initializer_list does not own its elements. Brace initialisation of this aggregate
        // keeps the backing arrays alive as long as rows; giving Row a constructor would end that
        // and leave the lists dangling.
        std::initializer_list<int16_t> accepted, refused;
    };
    // Several refused values have a low byte that would be accepted by itself: 257 and -32767
    // (0x8001) end in 1, 256 and -32768 (0x8000) end in 0. The extinction threshold has no such
    // pairs, since its whole non-negative range is accepted.
    const Row rows[] = {
        {"strategy", [](int16_t p, int16_t v) { return call::bits::SetStrategy(p, v, kOne, kTwo); }, StatusBadStrategy,
         {0, 1}, {-1, 2, 256, 257, -32768, -32767, 32767}},
        {"crossover kind", [](int16_t p, int16_t v) { return call::bits::SetOperators(p, v, kHalf, kHalf); },
         StatusBadCrossoverKind, {1}, {0, -1, 2, 257, -32767, 32767}},
        {"enum operator kind", [](int16_t p, int16_t v) { return call::bits::SetEnumOperators(p, v, kHalf, kHalf); },
         StatusBadEnumOperatorKind, {0, 1}, {-1, 2, 256, 257, -32768, 32767}},
        {"extinction threshold", [](int16_t p, int16_t v) { return call::bits::SetExtinction(p, v, kHalf); },
         StatusBadExtinctionThreshold, {0, 1, 2, 32766, 32767}, {-1, -2, -32768}},
    };
    CHECK_EQ(call::MakePopulation(0, 10), StatusOk);
    for (const Row &r : rows) {
        CHECK_ROW(rows, r, r.name);
        for (bool accept : {true, false})
            for (int16_t v : accept ? r.accepted : r.refused) {
                int16_t expected = accept ? (int16_t)StatusOk : r.refusal, got = r.call(0, v);
                // CHECK_ROW names only the argument, so the offending value is printed here.
                if (got != expected) std::printf("  %s = %d\n", r.name, v);
                CHECK_EQ(got, expected);
            }
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* The population is tested first, then the arguments in order: the first
 * failing test decides, whatever follows it. */
TEST_CASE(first_failing_test_decides) {
    // 1.5 is outside both unit ranges but a valid scaling multiple, so rows that need a bad
    // scaling pass 1.0 instead. Zero is refused only where the range is open at 0. The constants
    // must be constexpr: that lets the lambdas read them without a capture, which would rule out
    // conversion to a function pointer.
    constexpr uint32_t nan = 0x7FC00000u, bad = B(1.5f), zero = 0;
    CHECK_EQ(call::MakePopulation(0, 10), StatusOk);
    struct Row {
        int16_t p, status;
        int16_t (*call)(int16_t p);
    };
    // Only population 0 exists here, so the other numbers are refused. For each setter the rows
    // then repair one argument at a time: SetStrategy first gets strategy 2, gap 0 and scaling
    // 1.0, all bad; then a valid strategy with gap 1.5; then only the scaling is wrong.
    const Row rows[] = {
        {1, StatusBadPopulation, [](int16_t p) { return call::bits::SetStrategy(p, 2, nan, nan); }},
        {-1, StatusBadPopulation, [](int16_t p) { return call::bits::SetOperators(p, 0, nan, nan); }},
        {128, StatusBadPopulation, [](int16_t p) { return call::bits::SetEnumOperators(p, 2, zero, nan); }},
        {1, StatusBadPopulation, [](int16_t p) { return call::bits::SetDiversity(p, nan, nan); }},
        {32767, StatusBadPopulation, [](int16_t p) { return call::bits::SetExtinction(p, -1, nan); }},
        {0, StatusBadStrategy, [](int16_t p) { return call::bits::SetStrategy(p, 2, zero, kOne); }},
        {0, StatusBadGenerationGap, [](int16_t p) { return call::bits::SetStrategy(p, 0, bad, kOne); }},
        {0, StatusBadScaling, [](int16_t p) { return call::bits::SetStrategy(p, 1, kHalf, kOne); }},
        {0, StatusBadCrossoverKind, [](int16_t p) { return call::bits::SetOperators(p, 2, bad, bad); }},
        {0, StatusBadCrossoverProbability, [](int16_t p) { return call::bits::SetOperators(p, 1, bad, bad); }},
        {0, StatusBadMutationProbability, [](int16_t p) { return call::bits::SetOperators(p, 1, kHalf, bad); }},
        {0, StatusBadEnumOperatorKind, [](int16_t p) { return call::bits::SetEnumOperators(p, 2, zero, bad); }},
        {0, StatusBadEnumCrossoverProbability, [](int16_t p) { return call::bits::SetEnumOperators(p, 0, zero, bad); }},
        {0, StatusBadEnumMutationProbability, [](int16_t p) { return call::bits::SetEnumOperators(p, 0, kOne, bad); }},
        {0, StatusBadDiversityProbability, [](int16_t p) { return call::bits::SetDiversity(p, bad, bad); }},
        {0, StatusBadDiversityAmplitude, [](int16_t p) { return call::bits::SetDiversity(p, zero, bad); }},
        {0, StatusBadExtinctionThreshold, [](int16_t p) { return call::bits::SetExtinction(p, -1, bad); }},
        {0, StatusBadExtinctionRate, [](int16_t p) { return call::bits::SetExtinction(p, 0, bad); }},
    };
    for (const Row &r : rows) {
        // No label is given, so a failure shows just the number, counted from 0: row 5 is the
        // first one on population 0.
        CHECK_ROW(rows, r);
        CHECK_EQ(r.call(r.p), r.status);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* Setters work on a population without genes, between declarations and
 * between generations, and never keep the population from growing. */
TEST_CASE(setters_at_every_stage) {
    // The statuses are joined with | and not ||, so all five setters run even when one is refused.
    // The language sets no order between them, and a failure shows the combined bits, not which
    // setter was refused.
    auto allSetters = [](int16_t p) {
        return call::bits::SetStrategy(p, 1, B(0.75f), B(1.5f)) | call::bits::SetOperators(p, 1, B(0.6f), B(0.1f)) |
               call::bits::SetEnumOperators(p, 0, B(0.9f), B(0.05f)) | call::bits::SetDiversity(p, B(0.3f), B(0.2f)) |
               call::bits::SetExtinction(p, 50, B(0.25f));
    };
    const int16_t p = 7, n = 20;
    CHECK_EQ(call::MakePopulation(p, n), StatusOk);
    CHECK_EQ(allSetters(p), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 2, 10.0f, -10.0f, 0), StatusOk);
    CHECK_EQ(allSetters(p), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 6, 6, 1), StatusOk);
    CHECK_EQ(allSetters(p), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, 0, 3, 2, 10.0f, -10.0f), StatusOk);
    for (int g = 0; g < 3; ++g) {
        // All 20 individuals get a value before Reproduce. i * i % 7 runs 0, 1, 4, 2, 2, 4, 1 and
        // repeats, so the values differ within a generation; equal ones could make Reproduce
        // return StatusCannotScale. Adding g lifts the whole set by one per generation.
        for (int16_t i = 0; i < n; ++i) CHECK_EQ(call::PutFitness(p, i, (float)(i * i % 7) + (float)g), StatusOk);
        CHECK_EQ(call::Reproduce(p), StatusOk);
        CHECK_EQ(allSetters(p), StatusOk);
    }
    // Gene 1 follows the gene 0 declared before any breeding, which shows that three generations
    // and repeated setter calls leave the population open to new genes.
    CHECK_EQ(call::MakeChromosome(p, 1, 2, 10.0f, -10.0f, 0), StatusOk);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

// The cases registered themselves during static initialisation; main runs them in file order and
// returns 1 if any failed.
CHECK_MAIN()
