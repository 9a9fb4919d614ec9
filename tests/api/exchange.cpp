/*
 * exchange.cpp - the whole-population operations against their single
 * twins: a Get writes what N single Gets give, bit for bit, and exactly N
 * (x count) elements; a Put stores what N single Puts store, or refuses
 * with the status of the first single Put that would fail, in individual
 * order, and then changes nothing; a host loop run on them breeds the same
 * generations as one run on the single operations.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "check.h"
#include "tesmo32.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr uint16_t kGuard16 = 0xA5A5;

void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) KillPopulation(&p);
}

/* The genome both comparisons use: every scalar width, an integer
 * chromosome, a pool of every width and both enum kinds. */
constexpr int16_t kScalars = 4, kPools = 3, kEnums = 2;
const int16_t kPoolLengths[kPools] = {3, 1, 5};
const int16_t kEnumLengths[kEnums] = {7, 6};

int16_t MakeGenome(int16_t p, int16_t n, int16_t seed) {
    CHECK_EQ(SetGenSeed(&seed), StatusOk);
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    struct { int16_t res; float hi, lo; int16_t integer; } scalars[kScalars] = {
        {1, 1.0f, 0.0f, 0}, {2, 3.0f, -2.0f, 0}, {3, 5.12f, -5.12f, 0}, {2, 10.2f, -3.5f, 1}};
    for (int16_t c = 0; c < kScalars; ++c)
        CHECK_EQ(MakeChromosome(&p, &c, &scalars[c].res, &scalars[c].hi, &scalars[c].lo,
                                &scalars[c].integer), StatusOk);
    for (int16_t q = 0; q < kPools; ++q) {
        int16_t count = kPoolLengths[q], res = (int16_t)(q + 1);
        float hi = 2.0f, lo = -1.0f;
        CHECK_EQ(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), StatusOk);
    }
    for (int16_t e = 0; e < kEnums; ++e) {
        uint16_t values = e == 0 ? 7 : 9;
        int16_t length = kEnumLengths[e], kind = (int16_t)(e == 0);
        CHECK_EQ(MakeEnumChromosome(&p, &e, &values, &length, &kind), StatusOk);
    }
    return p;
}

/* Every readable value through the single Gets, as bits. */
std::vector<uint32_t> ReadSingle(int16_t p, int16_t n) {
    std::vector<uint32_t> out;
    float v[8];
    uint16_t s[8];
    for (int16_t i = 0; i < n; ++i) {
        CHECK_EQ(GetFitness(&p, &i, &v[0]), StatusOk);
        out.push_back(check::FloatBits(v[0]));
    }
    for (int16_t c = 0; c < kScalars; ++c)
        for (int16_t i = 0; i < n; ++i) {
            CHECK_EQ(GetChromosome(&p, &i, &c, &v[0]), StatusOk);
            out.push_back(check::FloatBits(v[0]));
        }
    for (int16_t q = 0; q < kPools; ++q)
        for (int16_t i = 0; i < n; ++i) {
            CHECK_EQ(GetChromosomePool(&p, &i, &q, v), StatusOk);
            for (int j = 0; j < kPoolLengths[q]; ++j) out.push_back(check::FloatBits(v[j]));
        }
    for (int16_t e = 0; e < kEnums; ++e)
        for (int16_t i = 0; i < n; ++i) {
            CHECK_EQ(GetEnumChromosome(&p, &i, &e, s), StatusOk);
            for (int j = 0; j < kEnumLengths[e]; ++j) out.push_back(s[j]);
        }
    return out;
}

/* The same through the whole-population Gets, checking that each writes
 * exactly its N x count elements (a guard on either side survives). */
std::vector<uint32_t> ReadWhole(int16_t p, int16_t n) {
    std::vector<uint32_t> out;
    auto floats = [&](int count, auto get) {
        std::vector<float> a(count + 2, check::BitsFloat(kGuard));
        CHECK_EQ(get(a.data() + 1), StatusOk);
        CHECK_EQ(check::FloatBits(a.front()), kGuard);
        CHECK_EQ(check::FloatBits(a.back()), kGuard);
        for (int k = 1; k <= count; ++k) out.push_back(check::FloatBits(a[k]));
    };
    floats(n, [&](float *a) { return GetAllFitness(&p, a); });
    for (int16_t c = 0; c < kScalars; ++c)
        floats(n, [&](float *a) { return GetAllChromosome(&p, &c, a); });
    for (int16_t q = 0; q < kPools; ++q)
        floats(n * kPoolLengths[q], [&](float *a) { return GetAllChromosomePool(&p, &q, a); });
    for (int16_t e = 0; e < kEnums; ++e) {
        const int count = n * kEnumLengths[e];
        std::vector<uint16_t> a(count + 2, kGuard16);
        CHECK_EQ(GetAllEnumChromosome(&p, &e, a.data() + 1), StatusOk);
        CHECK_EQ(a.front(), kGuard16);
        CHECK_EQ(a.back(), kGuard16);
        for (int k = 1; k <= count; ++k) out.push_back(a[k]);
    }
    return out;
}

void Fitness(int16_t p, int16_t n, int generation) {
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)((i * 7 + generation) % 13) + 0.5f * (float)i;
        CHECK_EQ(PutFitness(&p, &i, &f), StatusOk);
    }
}

} // namespace

TEST_CASE(gets_equal_single_gets_over_generations) {
    KillAll();
    const int16_t n = 9;
    int16_t p = MakeGenome(3, n, 1207);
    CHECK_SEED(1207);
    for (int generation = 0; generation < 6; ++generation) {
        CHECK(ReadWhole(p, n) == ReadSingle(p, n));
        Fitness(p, n, generation);
        CHECK(ReadWhole(p, n) == ReadSingle(p, n));
        CHECK_EQ(Reproduce(&p), StatusOk);
    }
    KillAll();
}

TEST_CASE(puts_store_what_single_puts_store) {
    /* Two populations of the same genome: one gets the values through the
     * whole-population Puts, the other through N single Puts. */
    KillAll();
    const int16_t n = 6;
    int16_t a = MakeGenome(0, n, 55), b = MakeGenome(1, n, 56);
    std::vector<float> fitness = {-0.0f, kInf, -kInf, check::BitsFloat(0x7FC01234u), 1e-45f, 3.5f};
    CHECK_EQ(PutAllFitness(&a, fitness.data()), StatusOk);
    for (int16_t i = 0; i < n; ++i) CHECK_EQ(PutFitness(&b, &i, &fitness[i]), StatusOk);

    const float scalar[kScalars][n] = {
        {0.0f, 0.5f, 1.0f, 0.25f, 0.999f, 0.1f},
        {-2.0f, 3.0f, 0.0f, 1.2345f, -1.5f, 2.9999f},
        {-5.12f, 5.12f, 0.0f, 1e-30f, -1e-30f, 4.0f},
        {-3.0f, 10.0f, 7.9f, -2.5f, 0.0f, 9.99f}};
    for (int16_t c = 0; c < kScalars; ++c) {
        std::vector<float> v(scalar[c], scalar[c] + n);
        CHECK_EQ(PutAllChromosome(&a, &c, v.data()), StatusOk);
        for (int16_t i = 0; i < n; ++i) CHECK_EQ(PutChromosome(&b, &i, &c, &v[i]), StatusOk);
    }
    for (int16_t q = 0; q < kPools; ++q) {
        std::vector<float> v(n * kPoolLengths[q]);
        for (size_t k = 0; k < v.size(); ++k) v[k] = -1.0f + 3.0f * (float)k / (float)v.size();
        v.back() = 2.0f;
        CHECK_EQ(PutAllChromosomePool(&a, &q, v.data()), StatusOk);
        for (int16_t i = 0; i < n; ++i)
            CHECK_EQ(PutChromosomePool(&b, &i, &q, &v[i * kPoolLengths[q]]), StatusOk);
    }
    for (int16_t e = 0; e < kEnums; ++e) {
        /* Symbols beyond the value count are stored as given, as singly. */
        std::vector<uint16_t> s(n * kEnumLengths[e]);
        for (size_t k = 0; k < s.size(); ++k) s[k] = (uint16_t)(k * 40503u);
        CHECK_EQ(PutAllEnumChromosome(&a, &e, s.data()), StatusOk);
        for (int16_t i = 0; i < n; ++i)
            CHECK_EQ(PutEnumChromosome(&b, &i, &e, &s[i * kEnumLengths[e]]), StatusOk);
    }
    CHECK(ReadSingle(a, n) == ReadSingle(b, n));
    KillAll();
}

TEST_CASE(refused_puts_change_nothing_and_answer_the_first_single_refusal) {
    KillAll();
    const int16_t n = 5;
    int16_t p = MakeGenome(2, n, 808);
    const std::vector<uint32_t> before = ReadSingle(p, n);
    int16_t free = 9, out = 128, minus = -1, count = kScalars, pools = kPools, enums = kEnums;
    int16_t zero = 0, integer = 3, pool = 2;
    std::vector<float> good(n * 5, 0.5f);
    std::vector<uint16_t> symbols(n * 7, 1);

    /* Population, then gene number: the frame's order. */
    CHECK_EQ(PutAllFitness(&free, good.data()), StatusBadPopulation);
    CHECK_EQ(PutAllFitness(&out, good.data()), StatusBadPopulation);
    CHECK_EQ(PutAllChromosome(&minus, &count, good.data()), StatusBadPopulation);
    CHECK_EQ(PutAllChromosome(&p, &count, good.data()), StatusBadChromosome);
    CHECK_EQ(PutAllChromosome(&p, &minus, good.data()), StatusBadChromosome);
    CHECK_EQ(PutAllChromosomePool(&p, &pools, good.data()), StatusBadPool);
    CHECK_EQ(PutAllChromosomePool(&p, &minus, good.data()), StatusBadPool);
    CHECK_EQ(PutAllEnumChromosome(&p, &enums, symbols.data()), StatusBadEnumChromosome);
    CHECK_EQ(PutAllEnumChromosome(&out, &zero, symbols.data()), StatusBadPopulation);

    /* A value the single Put refuses, at any individual, refuses the whole
     * array before anything is stored; the last individual shows that the
     * test runs before the first store. */
    const float badScalars[] = {1.0001f, -0.0001f, kNaN, kInf, -kInf};
    for (float bad : badScalars)
        for (int at : {0, 2, n - 1}) {
            std::vector<float> v(n, 0.5f);
            v[at] = bad;
            CHECK_EQ(PutAllChromosome(&p, &zero, v.data()), StatusValueOutOfRange);
        }
    /* The integer chromosome's range is [-3, 10], not its bounds -3.5..10.2. */
    std::vector<float> ints = {-3.0f, 10.0f, 0.0f, 10.1f, 1.0f};
    CHECK_EQ(PutAllChromosome(&p, &integer, ints.data()), StatusValueOutOfRange);
    ints[3] = -3.2f;
    CHECK_EQ(PutAllChromosome(&p, &integer, ints.data()), StatusValueOutOfRange);
    /* The pool refuses at its last element of the last individual too,
     * where the single Put would already have stored everything else. */
    for (int at : {0, 7, n * 5 - 1}) {
        std::vector<float> v(n * 5, 0.5f);
        v[at] = at == 7 ? kNaN : 2.0001f;
        CHECK_EQ(PutAllChromosomePool(&p, &pool, v.data()), StatusPoolValueOutOfRange);
    }
    CHECK(ReadSingle(p, n) == before);

    /* Gets that are refused write nothing. */
    std::vector<float> untouched(n * 5, 7.0f);
    CHECK_EQ(GetAllFitness(&free, untouched.data()), StatusBadPopulation);
    CHECK_EQ(GetAllChromosome(&p, &count, untouched.data()), StatusBadChromosome);
    CHECK_EQ(GetAllChromosomePool(&p, &pools, untouched.data()), StatusBadPool);
    for (float v : untouched) CHECK_FLOAT_BITS(v, 7.0f);
    std::vector<uint16_t> untouchedSymbols(n * 7, 77);
    CHECK_EQ(GetAllEnumChromosome(&p, &minus, untouchedSymbols.data()), StatusBadEnumChromosome);
    for (uint16_t s : untouchedSymbols) CHECK_EQ(s, 77);
    KillAll();
}

TEST_CASE(a_host_loop_on_whole_arrays_breeds_the_single_loop_generations) {
    /* The same seeded run twice: once reading every value and storing every
     * fitness with single calls, once with the whole-population calls;
     * every generation must match bit for bit. */
    const int16_t n = 12;
    std::vector<std::vector<uint32_t>> runs[2];
    for (int whole = 0; whole < 2; ++whole) {
        KillAll();
        int16_t p = MakeGenome(4, n, 31);
        for (int generation = 0; generation < 8; ++generation) {
            std::vector<float> fitness(n);
            std::vector<float> x(n);
            std::vector<uint16_t> tour(n * kEnumLengths[0]);
            int16_t c = 2, e = 0;
            if (whole) {
                CHECK_EQ(GetAllChromosome(&p, &c, x.data()), StatusOk);
                CHECK_EQ(GetAllEnumChromosome(&p, &e, tour.data()), StatusOk);
            } else {
                for (int16_t i = 0; i < n; ++i) {
                    CHECK_EQ(GetChromosome(&p, &i, &c, &x[i]), StatusOk);
                    CHECK_EQ(GetEnumChromosome(&p, &i, &e, &tour[i * kEnumLengths[0]]), StatusOk);
                }
            }
            for (int i = 0; i < n; ++i)
                fitness[i] = 30.0f - x[i] * x[i] + (float)tour[i * kEnumLengths[0]];
            if (whole) {
                CHECK_EQ(PutAllFitness(&p, fitness.data()), StatusOk);
            } else {
                for (int16_t i = 0; i < n; ++i) CHECK_EQ(PutFitness(&p, &i, &fitness[i]), StatusOk);
            }
            CHECK_EQ(Reproduce(&p), StatusOk);
            runs[whole].push_back(ReadSingle(p, n));
        }
    }
    CHECK(runs[0] == runs[1]);
    KillAll();
}

CHECK_MAIN()
