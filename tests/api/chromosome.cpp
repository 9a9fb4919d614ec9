/*
 * chromosome.cpp - scalar chromosomes through the exported interface:
 * the order of MakeChromosome's tests, the integer bounds, the closed range
 * of PutChromosome, the worked codes of each resolution, and a fill that is
 * within range and repeatable under one seed.  A refused call must leave
 * the chromosome count and every stored value as they were.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "calls.h"
#include "check.h"
#include "pump_probe.h"
#include "tesmo32.h"

static const float kNaN = std::numeric_limits<float>::quiet_NaN();
static const float kInf = std::numeric_limits<float>::infinity();

/* The value, or NaN when the read is refused. */
static float Read(int16_t p, int16_t i, int16_t c) {
    float v;
    return call::GetChromosome(p, i, c, &v) == StatusOk ? v : kNaN;
}
static uint16_t Count(int16_t p) {
    uint16_t g, n, c = 0xFFFF, q, e;
    GetPopulParam(&p, &g, &n, &c, &q, &e);
    return c;
}
static uint32_t Bits(float f) { return check::FloatBits(f); }
/* Every value of every chromosome of population p, as bits. */
static std::vector<uint32_t> Snapshot(int16_t p) {
    uint16_t g, n, c, q, e;
    GetPopulParam(&p, &g, &n, &c, &q, &e);
    std::vector<uint32_t> all;
    for (int16_t k = 0; k < (int16_t)c; ++k)
        for (int16_t i = 0; i < (int16_t)n; ++i) all.push_back(Bits(Read(p, i, k)));
    return all;
}

TEST_CASE(declaration_refusals_in_order) {
    /* One chromosome is declared, so number 1 is the next; each row is
     * wrong in the field that must decide and often in later ones too. */
    CHECK_EQ(call::MakePopulation(0, 8), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    for (int16_t i = 0; i < 8; ++i) CHECK_EQ(call::PutChromosome(0, i, 0, i / 8.0f), StatusOk);
    const std::vector<uint32_t> before = Snapshot(0);
    struct Row { int16_t pop, number, res; float hi, lo; int16_t integer, status; };
    const Row rows[] = {
        {1, 1, 9, 0.0f, 1.0f, 0, StatusBadPopulation},   /* free slot */
        {-1, 1, 1, 1.0f, 0.0f, 0, StatusBadPopulation},
        {128, 1, 1, 1.0f, 0.0f, 0, StatusBadPopulation},
        {0, 0, 9, 0.0f, 1.0f, 0, StatusBadChromosome},   /* already declared */
        {0, 2, 1, 1.0f, 0.0f, 0, StatusBadChromosome},   /* skips one */
        {0, -1, 1, 1.0f, 0.0f, 0, StatusBadChromosome},
        {0, 2, 9, kNaN, kNaN, 0, StatusBadChromosome},   /* number before bounds */
        {0, 1, 9, 0.0f, 1.0f, 0, StatusBadRange},        /* out of order, before resolution */
        {0, 1, 1, 1.0f, 1.0f, 0, StatusBadRange},        /* equal bounds, real */
        {0, 1, 1, 1.0f, 1.0f, 1, StatusBadRange},        /* equal bounds, integer */
        {0, 1, 9, kNaN, 0.0f, 0, StatusBadRange},        /* a NaN or infinite bound */
        {0, 1, 9, 1.0f, kNaN, 0, StatusBadRange},
        {0, 1, 9, kNaN, kNaN, 0, StatusBadRange},
        {0, 1, 9, kInf, 0.0f, 0, StatusBadRange},
        {0, 1, 9, 1.0f, -kInf, 0, StatusBadRange},
        {0, 1, 1, kInf, -kInf, 0, StatusBadRange},
        {0, 1, 2, kNaN, 0.0f, 1, StatusBadRange},
        {0, 1, 2, 10.0f, -kInf, 1, StatusBadRange},
        {0, 1, 0, 0.99f, 0.0f, 1, StatusBadRange},       /* integer bounds under 1.0 apart */
        {0, 1, 2, 0.0f, -32769.0f, 1, StatusBadRange},   /* integer bound outside 16 bits */
        {0, 1, 2, 32768.0f, 0.0f, 1, StatusBadRange},
        {0, 1, 2, -32769.0f, -40000.0f, 1, StatusBadRange},
        {0, 1, 2, 40000.0f, 32767.5f, 1, StatusBadRange},
        {0, 1, 0, 1.0f, 0.0f, 0, StatusBadResolution},
        {0, 1, 4, 1.0f, 0.0f, 0, StatusBadResolution},
        {0, 1, -1, 1.0f, 0.0f, 0, StatusBadResolution},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeChromosome(r.pop, r.number, r.res, r.hi, r.lo, r.integer), r.status);
        CHECK_EQ(Count(0), 1);
    }
    CHECK(Snapshot(0) == before);
    CHECK_EQ(call::MakeChromosome(0, 1, 1, 1.0f, 0.0f, 0), StatusOk); /* the number is still free */
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(integer_chromosome_ignores_resolution) {
    /* Any resolution is accepted; the codes are 16-bit, so the widest
     * integer range holds every one of its 65536 integers exactly. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    const int16_t resolutions[] = {0, 7, -3, 1, 3};
    int16_t c = 0;
    for (int16_t res : resolutions) {
        CHECK_EQ(call::MakeChromosome(0, c, res, 32767.0f, -32768.0f, 1), StatusOk);
        for (float v : {32767.0f, -32768.0f, 12345.0f, -1.0f, 0.0f}) {
            CHECK_EQ(call::PutChromosome(0, 1, c, v), StatusOk);
            CHECK_FLOAT_BITS(Read(0, 1, c), v);
        }
        ++c;
    }
    CHECK_EQ(Count(0), 5);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(real_codes_round_to_nearest) {
    /* Put encodes to the nearest code, halves up; Get decodes that code,
     * so the value read back is the code's value, not the one put. */
    struct Row { int16_t res; float hi, lo, put, read; };
    const Row rows[] = {
        {1, 1.0f, 0.0f, 0.5f, 0.5019608f},       /* code 128 */
        {1, 1.0f, 0.0f, 1.0f, 1.0f},             /* code 255 */
        {1, 1.0f, 0.0f, 0.0f, 0.0f},             /* code 0 */
        {1, 255.0f, 0.0f, 0.49f, 0.0f},          /* over [0, 255] a code is its value */
        {1, 255.0f, 0.0f, 0.5f, 1.0f},           /* a half rounds up */
        {1, 255.0f, 0.0f, 1.49f, 1.0f},
        {1, 255.0f, 0.0f, 1.5f, 2.0f},
        {1, 255.0f, 0.0f, 254.5f, 255.0f},
        {2, 1.0f, -1.0f, 0.0f, 1.5259022e-05f},  /* code 32768 */
        {2, 1.0f, -1.0f, 1.0f, 1.0f},
        {2, 1.0f, -1.0f, -1.0f, -1.0f},
        {2, 65535.0f, 0.0f, 100.5f, 101.0f},
        {3, 1.0f, -1.0f, 1.0f, 1.0f},            /* code 4294967295 */
        {3, 1.0f, -1.0f, -1.0f, -1.0f},          /* code 0 */
        {3, 1.0f, -1.0f, 0.0f, 2.3283064e-10f},  /* code 2147483648 */
    };
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t c = 0;
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeChromosome(0, c, r.res, r.hi, r.lo, 0), StatusOk);
        CHECK_EQ(call::PutChromosome(0, 3, c, r.put), StatusOk);
        CHECK_FLOAT_BITS(Read(0, 3, c), r.read);
        ++c;
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(range_is_closed) {
    /* A value exactly at either end is accepted and read back; one float
     * step beyond is refused with nothing stored.  The ends of an integer
     * chromosome are its integers, not its declared bounds. */
    struct Row { int16_t res; float hi, lo; int16_t integer; float top, bottom; };
    const Row rows[] = {
        {1, 2.5f, -0.75f, 0, 2.5f, -0.75f},
        {2, 2.5f, -0.75f, 0, 2.5f, -0.75f},
        {3, 2.5f, -0.75f, 0, 2.5f, -0.75f},
        {3, 3.0e38f, -3.0e38f, 0, 3.0e38f, -3.0e38f},
        {2, 10.2f, -3.5f, 1, 10.0f, -3.0f},
    };
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t c = 0;
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeChromosome(0, c, r.res, r.hi, r.lo, r.integer), StatusOk);
        CHECK_EQ(call::PutChromosome(0, 2, c, r.top), StatusOk);
        CHECK_FLOAT_BITS(Read(0, 2, c), r.top);
        CHECK_EQ(call::PutChromosome(0, 2, c, std::nextafterf(r.top, kInf)), StatusValueOutOfRange);
        CHECK_FLOAT_BITS(Read(0, 2, c), r.top);
        CHECK_EQ(call::PutChromosome(0, 2, c, r.bottom), StatusOk);
        CHECK_FLOAT_BITS(Read(0, 2, c), r.bottom);
        CHECK_EQ(call::PutChromosome(0, 2, c, std::nextafterf(r.bottom, -kInf)), StatusValueOutOfRange);
        CHECK_FLOAT_BITS(Read(0, 2, c), r.bottom);
        ++c;
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(integer_values_truncate_toward_lower_end) {
    /* Bounds 10.2 and -3.5 hold the integers -3..10. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 2, 10.2f, -3.5f, 1), StatusOk);
    CHECK_EQ(call::PutChromosome(0, 0, 0, 5.0f), StatusOk);
    struct Row { float put; int16_t status; float read; };
    const Row rows[] = {
        {-3.2f, StatusValueOutOfRange, 5.0f}, /* within the declared bounds, below -3 */
        {10.2f, StatusValueOutOfRange, 5.0f},
        {10.0f, StatusOk, 10.0f},
        {7.9f, StatusOk, 7.0f},
        {-2.5f, StatusOk, -3.0f},
        {-3.0f, StatusOk, -3.0f},
        {0.999f, StatusOk, 0.0f},
        {-0.0f, StatusOk, 0.0f},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::PutChromosome(0, 0, 0, r.put), r.status);
        CHECK_FLOAT_BITS(Read(0, 0, 0), r.read);
        if (r.status == StatusValueOutOfRange) CHECK_EQ(call::PutChromosome(0, 0, 0, 5.0f), StatusOk);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(integer_fill_covers_the_integers_of_the_range) {
    const int16_t seed = 77;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    CHECK_EQ(call::MakePopulation(0, 400), StatusOk);
    struct Row { float hi, lo; int lowest, highest; };
    const Row rows[] = {
        {10.2f, -3.5f, -3, 10},
        {5.0f, 0.000001f, 0, 5},
        {1.5f, 0.5f, 1, 1},        /* exactly 1.0 apart: a single integer */
        {32767.0f, -32768.0f, -32768, 32767},
    };
    int16_t c = 0;
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeChromosome(0, c, 2, r.hi, r.lo, 1), StatusOk);
        std::vector<int> seen(r.highest - r.lowest + 1, 0);
        bool integral = true, inside = true;
        for (int16_t i = 0; i < 400; ++i) {
            float v = Read(0, i, c);
            integral = integral && v == std::floor(v);
            inside = inside && v >= (float)r.lowest && v <= (float)r.highest;
            if (integral && inside) seen[(int)v - r.lowest] = 1;
        }
        CHECK(integral);
        CHECK(inside);
        /* Small ranges are covered completely by 400 draws. */
        if (seen.size() <= 14) {
            int covered = 0;
            for (int s : seen) covered += s;
            CHECK_EQ(covered, (int)seen.size());
        }
        ++c;
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(nan_value_refused) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 3, 1.0f, -1.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 1, 1, 20.0f, -20.0f, 1), StatusOk);
    CHECK_EQ(call::PutChromosome(0, 1, 0, 0.25f), StatusOk);
    CHECK_EQ(call::PutChromosome(0, 1, 1, 7.0f), StatusOk);
    const float before0 = Read(0, 1, 0), before1 = Read(0, 1, 1);
    CHECK_EQ(call::PutChromosome(0, 1, 0, kNaN), StatusValueOutOfRange);
    CHECK_EQ(call::PutChromosome(0, 1, 1, kNaN), StatusValueOutOfRange);
    CHECK_EQ(call::PutChromosome(0, 1, 0, -kNaN), StatusValueOutOfRange);
    CHECK_FLOAT_BITS(Read(0, 1, 0), before0);
    CHECK_FLOAT_BITS(Read(0, 1, 1), before1);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(get_and_put_refusals_in_order) {
    /* Population, then individual, then chromosome, then (Put) the value;
     * a refused Get leaves its output alone, a refused Put stores nothing. */
    CHECK_EQ(call::MakePopulation(0, 6), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 2, 1.0f, 0.0f, 0), StatusOk);
    const std::vector<uint32_t> before = Snapshot(0);
    struct Row { int16_t pop, individual, chromosome; float value; int16_t status; };
    const Row rows[] = {
        {3, 6, 5, kNaN, StatusBadPopulation},
        {-1, 0, 0, 0.5f, StatusBadPopulation},
        {0, 6, 5, kNaN, StatusBadIndividual},
        {0, -1, 0, 0.5f, StatusBadIndividual},
        {0, 0, 1, kNaN, StatusBadChromosome},
        {0, 5, -1, 0.5f, StatusBadChromosome},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        float out = 42.0f;
        CHECK_EQ(call::GetChromosome(r.pop, r.individual, r.chromosome, &out), r.status);
        CHECK_FLOAT_BITS(out, 42.0f);
        CHECK_EQ(call::PutChromosome(r.pop, r.individual, r.chromosome, r.value), r.status);
    }
    CHECK_EQ(call::PutChromosome(0, 5, 0, 2.0f), StatusValueOutOfRange);
    CHECK(Snapshot(0) == before);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* Declares one of each kind in population p and returns its snapshot. */
static std::vector<uint32_t> DeclareMixture(int16_t p) {
    CHECK_EQ(call::MakePopulation(p, 50), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 3.5f, -1.25f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 1, 2, 1.0e6f, -1.0e6f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 2, 3, 1.0e-3f, -1.0e-3f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 3, 0, 100.7f, -50.2f, 1), StatusOk);
    return Snapshot(p);
}

TEST_CASE(fill_within_range_and_repeatable) {
    const int16_t seed = -12345;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    const std::vector<uint32_t> first = DeclareMixture(0);
    const float hi[] = {3.5f, 1.0e6f, 1.0e-3f, 100.0f}, lo[] = {-1.25f, -1.0e6f, -1.0e-3f, -50.0f};
    for (int16_t c = 0; c < 4; ++c) {
        bool inside = true, varied = false;
        for (int16_t i = 0; i < 50; ++i) {
            float v = Read(0, i, c);
            inside = inside && v >= lo[c] && v <= hi[c];
            varied = varied || Bits(v) != Bits(Read(0, 0, c));
        }
        CHECK(inside);
        CHECK(varied);
    }
    call::SetGenSeed(seed);
    CHECK(DeclareMixture(1) == first); /* same seed, same calls: same values */
    call::SetGenSeed(seed + 1);
    CHECK(DeclareMixture(2) != first);
    for (int16_t p = 0; p < 3; ++p) CHECK_EQ(call::KillPopulation(p), StatusOk);
}

TEST_CASE(at_most_five_thousand_chromosomes) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t refused = 0;
    for (int16_t c = 0; c < 5000; ++c) refused += call::MakeChromosome(0, c, 1, 1.0f, 0.0f, 0) != StatusOk;
    CHECK_EQ(refused, 0);
    CHECK_EQ(Count(0), 5000);
    CHECK_EQ(call::MakeChromosome(0, 5000, 1, 1.0f, 0.0f, 0), StatusBadChromosome);
    CHECK_EQ(call::MakeChromosome(0, 5000, 1, 1.0f, 1.0f, 0), StatusBadChromosome);
    CHECK_EQ(Count(0), 5000);
    CHECK_EQ(call::PutChromosome(0, 3, 4999, 1.0f), StatusOk);
    CHECK_FLOAT_BITS(Read(0, 3, 4999), 1.0f);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

#if !defined(_WIN32)
/* During the fill the host's handler runs once per individual; the new
 * chromosome is not counted yet, reads are served and changes refused. */
const pump_probe::Family kScalars = {
    [] { return Count(0); },
    [](int16_t c) {
        float v;
        return call::GetChromosome(0, 0, c, &v);
    },
    [] { return call::PutChromosome(0, 0, 0, 0.5f); },
    StatusBadChromosome,
};

TEST_CASE(fill_pumps_once_per_individual) {
    CHECK_EQ(call::MakePopulation(0, 9), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    pump_probe::CheckFillPumps(kScalars, 9, [] { return call::MakeChromosome(0, 1, 3, 1.0f, 0.0f, 0); });
    /* Get and Put do not pump. */
    pump_probe::Probe probe{&kScalars};
    SetMessageHook(pump_probe::Hook, &probe);
    float v;
    CHECK_EQ(call::GetChromosome(0, 0, 1, &v), StatusOk);
    CHECK_EQ(call::PutChromosome(0, 0, 1, 0.5f), StatusOk);
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(probe.calls, 0);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}
#endif

CHECK_MAIN()
