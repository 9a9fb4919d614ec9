/*
 * encoding.cpp - codes and values of genes, inside the library: the
 * encoding and decoding rules, the integer bounds, the descriptors the
 * declarations write, and the random fill of every gene family replayed
 * draw for draw with a generator of the test's own.  Put writes the current
 * block only; a declaration writes both blocks alike.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "calls.h"
#include "check.h"
#include "population/descriptors.h"
#include "genes/encoding.h"
#include "random/random.h"
#include "population/record.h"
#include "population/storage.h"
#include "tesmo32.h"

using namespace tesmo;

// Resolutions 1, 2 and 3 stand for codes of one, two and four bytes, so hi must map to 255, 65535
// or 4294967295 and lo to 0. Over -1 to 1 in two bytes, 0.0 falls at 0.5 * 65535 = 32767.5 and
// takes code 32768. The last row spans 6.0e38, more than a float can hold, so it passes only if
// the range is computed in a wider type. The top 32-bit code likewise has no exact float.
TEST_CASE(real_encoding_takes_nearest_code) {
    struct Row { float hi, lo; int32_t res; float v; uint32_t code; };
    const Row rows[] = {
        {1.0f, 0.0f, 1, 0.5f, 128},
        {1.0f, 0.0f, 1, 1.0f, 255},
        {1.0f, 0.0f, 1, 0.0f, 0},
        {255.0f, 0.0f, 1, 0.5f, 1},     /* halves up */
        {255.0f, 0.0f, 1, 0.4999f, 0},
        {1.0f, -1.0f, 2, 0.0f, 32768},
        {1.0f, -1.0f, 2, 1.0f, 65535},
        {1.0f, -1.0f, 2, -1.0f, 0},
        {1.0f, -1.0f, 3, 1.0f, 4294967295u},
        {1.0f, -1.0f, 3, -1.0f, 0},
        {1.0f, -1.0f, 3, 0.0f, 2147483648u},
        {3.0e38f, -3.0e38f, 3, 3.0e38f, 4294967295u},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(EncodeReal(r.hi, r.lo, r.res, r.v), r.code);
    }
}

// Decoding is compared bit for bit, so a change in rounding or in the order of operations shows up
// here. A value need not survive a round trip: 0.0 over -1 to 1 encodes to 32768 in two bytes,
// which decodes to 2 * 32768 / 65535 - 1 = 1/65535, about 1.5259e-05.
TEST_CASE(real_decoding_multiplies_by_the_reciprocal) {
    struct Row { float hi, lo; int32_t res; uint32_t code; float v; };
    const Row rows[] = {
        {1.0f, 0.0f, 1, 128, 0.5019608f},
        {1.0f, 0.0f, 1, 255, 1.0f},
        {1.0f, -1.0f, 2, 32768, 1.5259022e-05f},
        {1.0f, -1.0f, 3, 4294967295u, 1.0f},
        {1.0f, -1.0f, 3, 0, -1.0f},
        {2.5f, -0.75f, 2, 0, -0.75f},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_FLOAT_BITS(DecodeReal(r.hi, r.lo, r.res, r.code), r.v);
    }
    /* The factors are the doubles nearest 1/255, 1/65535, 1/4294967295. */
    CHECK(kDecodeFactor[1] == 0.00392156862745098);
    CHECK(kDecodeFactor[2] == 1.5259021896696422e-05);
    CHECK(kDecodeFactor[3] == 2.3283064370807974e-10);
}

TEST_CASE(integer_rules) {
    /* The integer code is v - intMin truncated, so fractions go down. */
    CHECK_EQ(EncodeInteger(-3, 7.9f), 10);
    // The truncation comes after the subtraction: -2.5 - (-3) is 0.5, which gives code 0 and so
    // the value -3. Truncating -2.5 first would give -2 instead.
    CHECK_EQ(EncodeInteger(-3, -2.5f), 0);
    CHECK_EQ(EncodeInteger(-3, 10.0f), 13);
    // The widest range uses the whole 16-bit code: 32767 - (-32768) = 65535. The two decodings at
    // the end of this test check that both ends come back exactly.
    CHECK_EQ(EncodeInteger(-32768, 32767.0f), 65535);
    CHECK_FLOAT_BITS(DecodeInteger(-3, 10), 7.0f);
    CHECK_FLOAT_BITS(DecodeInteger(-32768, 65535), 32767.0f);
    CHECK_FLOAT_BITS(DecodeInteger(-32768, 0), -32768.0f);
}

// The bounds are the integers inside the real range: 10.2 and -3.5 give 10 and -3, a span of 13,
// which takes 4 bits. A low bound of 0.000001 still counts as 0, where a plain ceiling would give
// 1. intBits is the number of bits needed to write intSpan itself, so span 3 takes 2 bits, span 4
// takes 3, and a range holding one integer takes none. The last rows step over the edge between 15
// and 16 bits.
TEST_CASE(integer_bounds_derivation) {
    struct Row { float hi, lo; int32_t intMin, intMax, intSpan, intBits; };
    const Row rows[] = {
        {10.2f, -3.5f, -3, 10, 13, 4},
        {5.0f, 0.000001f, 0, 5, 5, 3},
        {1.5f, 0.5f, 1, 1, 0, 0},
        {32767.0f, -32768.0f, -32768, 32767, 65535, 16},
        {6.000001f, -2.000001f, -2, 6, 8, 4},   /* integers up to float noise keep */
        {2.0f, 0.99999f, 1, 2, 1, 1},
        {3.0f, 0.0f, 0, 3, 3, 2},
        {4.0f, 0.0f, 0, 4, 4, 3},
        {7.0f, 0.0f, 0, 7, 7, 3},
        {32767.0f, 1.0f, 1, 32767, 32766, 15},
        {32767.0f, 0.0f, 0, 32767, 32767, 15},
        {32767.0f, -1.0f, -1, 32767, 32768, 16},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        IntegerBounds b = DeriveIntegerBounds(r.hi, r.lo);
        CHECK_EQ(b.intMin, r.intMin);
        CHECK_EQ(b.intMax, r.intMax);
        CHECK_EQ(b.intSpan, r.intSpan);
        CHECK_EQ(b.intBits, r.intBits);
    }
}

TEST_CASE(descriptors_written_alike_in_both_blocks) {
    CHECK_EQ(call::MakePopulation(0, 5), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 3, 3.0e38f, -0.0f, 0), StatusOk);
    // Resolution 7 is passed together with the integer flag. The descriptor below must then hold
    // resolution 2, because integer codes take two bytes whatever resolution the caller gave.
    CHECK_EQ(call::MakeChromosome(0, 1, 7, 10.2f, -3.5f, 1), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 4, 2, 1.5f, -2.5f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 65535, 6, 1), StatusOk);
    {
        // The view lives in its own block so that it is gone before KillPopulation runs on the
        // same population.
        LockedPopulation v(0);
        const ChromosomeDescriptor &real = v->curChromosomes[0], &whole = v->curChromosomes[1];
        CHECK_EQ(check::FloatBits(real.maxValue), check::FloatBits(3.0e38f));
        CHECK_EQ(check::FloatBits(real.minValue), 0x80000000u); /* negative zero, bit for bit */
        CHECK_EQ(real.resolution, 3);
        CHECK_EQ(real.isInteger, 0);
        // The fields are joined with OR, so a single nonzero one fails the check. A real
        // chromosome leaves its integer fields zero, and an integer one leaves its real bounds
        // zero, compared as bits so that even a negative zero would fail.
        CHECK_EQ(real.intMin | real.intMax | real.intBits | real.intSpan, 0);
        CHECK_EQ(whole.resolution, 2);
        CHECK_EQ(whole.isInteger, 1);
        CHECK_EQ(check::FloatBits(whole.maxValue) | check::FloatBits(whole.minValue), 0);
        CHECK_EQ(whole.intMin, -3);
        CHECK_EQ(whole.intMax, 10);
        CHECK_EQ(whole.intSpan, 13);
        CHECK_EQ(whole.intBits, 4);
        const PoolDescriptor &pool = v->curPools[0];
        CHECK_EQ(pool.elementCount, 4);
        CHECK_FLOAT_BITS(pool.maxValue, 1.5f);
        CHECK_FLOAT_BITS(pool.minValue, -2.5f);
        CHECK_EQ(pool.resolution, 2);
        const EnumDescriptor &e = v->curEnums[0];
        CHECK_EQ(e.valueCount, 65535);
        CHECK_EQ(e.length, 6);
        CHECK_EQ(e.kind, 1);
        // Comparing the raw bytes covers the data offsets too, so a column lies at the same offset
        // in both blocks. CheckColumn relies on this when it applies one offset to both.
        CHECK(std::memcmp(v->curChromosomes, v->nextChromosomes,
                          2 * sizeof(ChromosomeDescriptor)) == 0);
        CHECK(std::memcmp(v->curPools, v->nextPools, sizeof(PoolDescriptor)) == 0);
        CHECK(std::memcmp(v->curEnums, v->nextEnums, sizeof(EnumDescriptor)) == 0);
        /* The entries past the declared ones stay zero. */
        const ChromosomeDescriptor zero{};
        CHECK(std::memcmp(&v->curChromosomes[2], &zero, sizeof zero) == 0);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* ---------------------------------------------------------------------------
 * The fill replayed.  Reference is the generator written out from its
 * formula; each Expect* function consumes its draws in the order the
 * declaration must, and yields the codes of every individual.
 * ------------------------------------------------------------------------- */

struct Reference {
    uint32_t state;
    // A draw is bits 16 to 30 of the new state, so it lies in 0 to 32767. The state itself wraps
    // modulo 2^32 through unsigned arithmetic.
    uint32_t Raw() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
    // Scales a draw to 0 to n - 1: with n = 10, a draw of 16384 gives 163840 >> 15 = 5. The
    // largest n used here is 65536, and 65536 * 32767 still fits in 32 bits.
    uint32_t Index(uint32_t n) { return (n * Raw()) >> 15; }
    // Takes two draws, in separate statements because C++ leaves the evaluation order of the
    // operands of + open. The top bit is set from a first draw of 16384 upwards, as 16383 / 32767
    // is still below 0.5.
    uint32_t Half() { /* top bit when the uniform draw exceeds 0.5, then 15 bits */
        uint32_t top = Raw() * (1.0 / 32767.0) > 0.5 ? 0x8000u : 0u;
        return top + Raw();
    }
    // Uses one draw for an 8-bit code, two for 16 bits and four for 32 bits. The low half is drawn
    // before the high one; swapping them would give other codes from the same draws.
    uint32_t RealCode(int res) {
        if (res == 1) return Raw() & 0xFFu;
        if (res == 2) return Half();
        uint32_t low = Half();
        uint32_t high = Half();
        return high * 65536u + low;
    }
};

static std::vector<uint32_t> ExpectReal(Reference &g, int n, int res) {
    std::vector<uint32_t> codes;
    for (int k = 0; k < n; ++k) codes.push_back(g.RealCode(res));
    return codes;
}

// Both bounds belong to the range, so there are span + 1 possible codes: a span of 13 gives codes
// 0 to 13. Each individual takes one draw.
static std::vector<uint32_t> ExpectInteger(Reference &g, int n, uint32_t span) {
    std::vector<uint32_t> codes;
    for (int i = 0; i < n; ++i) codes.push_back(g.Index(span + 1));
    return codes;
}

static std::vector<uint32_t> ExpectEnum(Reference &g, int n, uint32_t values, int length,
                                        int kind) {
    uint32_t m = 1;
    while (m < values) m <<= 1; /* the smallest power of two not below the count */
    std::vector<uint32_t> all;
    for (int i = 0; i < n; ++i) {
        std::vector<uint32_t> s(length);
        // Kind 0 never uses this value as a symbol, but the draw still has to be consumed, or
        // everything replayed after it would be shifted by one.
        uint32_t x = g.Index(values); /* the start draw, both kinds */
        for (int j = 0; j < length; ++j) {
            if (kind == 0) {
                s[j] = g.Index(values);
            } else {
                // With m a power of two, this step runs through all values below m before
                // repeating, and those not below the count are skipped. For 10 values m is 16:
                // from x = 3 it goes to 118 % 16 = 6, then to 13, which is skipped, then to 8. The
                // symbols are therefore distinct until the length exceeds the count, as in the row
                // with 7 symbols of 3 values, where the cycle starts over.
                do x = (29u * x + 31u) % m;
                while (x >= values);
                s[j] = x;
            }
        }
        // Both kinds are then shuffled by 2 * length swaps of two different positions. Each
        // rejected b costs a further draw, so the number of draws varies. A length of 1 would
        // never leave the inner loop; the lengths used here are 2 or more.
        for (int t = 0; t < 2 * length; ++t) {
            uint32_t a = g.Index(length), b;
            do b = g.Index(length);
            while (b == a);
            uint32_t tmp = s[a];
            s[a] = s[b];
            s[b] = tmp;
        }
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

/* The codes of a column in one block. */
static std::vector<uint32_t> Column(const unsigned char *base, int32_t offset, int count,
                                    uint32_t w) {
    std::vector<uint32_t> codes;
    for (int k = 0; k < count; ++k) codes.push_back(LoadCode(base + offset + k * w, w));
    return codes;
}

/* Checks that both blocks hold exactly the expected codes. */
static void CheckColumn(int16_t p, int32_t offset, uint32_t w,
                        const std::vector<uint32_t> &expected) {
    LockedPopulation v(p);
    CHECK(Column(v->curBase, offset, (int)expected.size(), w) == expected);
    CHECK(Column(v->nextBase, offset, (int)expected.size(), w) == expected);
}

// This and the two functions below return the offset by value, as the locked view ends with the
// call. Offsets are read again after each declaration rather than kept.
static int32_t ChromosomeOffset(int16_t p, int c) {
    LockedPopulation v(p);
    return v->curChromosomes[c].dataOffset;
}
static int32_t PoolOffset(int16_t p, int q) {
    LockedPopulation v(p);
    return v->curPools[q].dataOffset;
}
static int32_t EnumOffset(int16_t p, int e) {
    LockedPopulation v(p);
    return v->curEnums[e].dataOffset;
}

/* The value the decoding rule gives, written out in the test. */
static float Decoded(float hi, float lo, int res, uint32_t code) {
    const double k = res == 1 ? 1.0 / 255.0 : res == 2 ? 1.0 / 65535.0 : 1.0 / 4294967295.0;
    return (float)(((double)hi - (double)lo) * (double)code * k + (double)lo);
}

// One Reference follows the library's generator through all declarations of a seed, so the Expect
// calls must come in the same order as the Make calls. A missing or extra draw in one column
// spoils the later ones as well.
TEST_CASE(fill_follows_the_draws) {
    const int16_t n = 37; /* odd, so 16 and 32-bit columns start at odd offsets */
    for (int16_t seed : {1, -1, 30000}) {
        CHECK_SEED(seed);
        call::SetGenSeed(seed);
        // The seed is widened with its sign before it becomes unsigned, so -1 starts the state at
        // 0xFFFFFFFF and not at 0xFFFF.
        Reference g{(uint32_t)(int32_t)seed};
        CHECK_EQ(call::MakePopulation(0, n), StatusOk);

        /* Scalar chromosomes: three real widths and two integer ranges. */
        struct Scalar { int16_t res; float hi, lo; int16_t integer; };
        // The integer rows carry resolutions 1 and 0, yet their columns are read as two bytes
        // wide. The last row has a span of 65535 and so draws from 65536 codes, the largest range
        // Index meets.
        const Scalar scalars[] = {{1, 3.5f, -1.25f, 0},     {2, 1.0e6f, -1.0e6f, 0},
                                  {3, 1.0f, -1.0f, 0},      {1, 10.2f, -3.5f, 1},
                                  {0, 32767.0f, -32768.0f, 1}};
        for (int16_t c = 0; c < 5; ++c) {
            const Scalar &s = scalars[c];
            CHECK_EQ(call::MakeChromosome(0, c, s.res, s.hi, s.lo, s.integer), StatusOk);
            IntegerBounds b = DeriveIntegerBounds(s.hi, s.lo);
            const std::vector<uint32_t> codes =
                s.integer ? ExpectInteger(g, n, b.intSpan) : ExpectReal(g, n, s.res);
            CheckColumn(0, ChromosomeOffset(0, c), s.integer ? 2 : CodeBytes(s.res), codes);
            int wrong = 0;
            for (int16_t i = 0; i < n; ++i) {
                float v = 0;
                int16_t p = 0, ind = i, cc = c;
                CHECK_EQ(GetChromosome(&p, &ind, &cc, &v), StatusOk);
                const float want = s.integer ? (float)((int32_t)codes[i] + b.intMin)
                                             : Decoded(s.hi, s.lo, s.res, codes[i]);
                wrong += check::FloatBits(v) != check::FloatBits(want);
            }
            CHECK_EQ(wrong, 0);
        }

        /* Pools of each width: codes drawn individual by individual,
         * element by element, as for real chromosomes. */
        struct PoolRow { int16_t count, res; float hi, lo; };
        const PoolRow pools[] = {{3, 2, 2.0f, -2.0f}, {2, 3, 5.0f, 4.0f}, {5, 1, 1.0f, 0.0f}};
        for (int16_t q = 0; q < 3; ++q) {
            const PoolRow &r = pools[q];
            CHECK_EQ(call::MakeChromosomePool(0, q, r.count, r.res, r.hi, r.lo), StatusOk);
            // Elements of one individual lie side by side, so element j of individual i is code i
            // * count + j.
            const std::vector<uint32_t> codes = ExpectReal(g, n * r.count, r.res);
            CheckColumn(0, PoolOffset(0, q), CodeBytes(r.res), codes);
            int wrong = 0;
            for (int16_t i = 0; i < n; ++i) {
                float v[5];
                int16_t p = 0, ind = i, qq = q;
                CHECK_EQ(GetChromosomePool(&p, &ind, &qq, v), StatusOk);
                for (int j = 0; j < r.count; ++j)
                    wrong += check::FloatBits(v[j]) !=
                             check::FloatBits(Decoded(r.hi, r.lo, r.res, codes[i * r.count + j]));
            }
            CHECK_EQ(wrong, 0);
        }

        /* Enum chromosomes of both kinds, including counts above 32768. */
        struct EnumRow { uint16_t values; int16_t length, kind; };
        const EnumRow enums[] = {{1000, 9, 0}, {10, 10, 1}, {3, 7, 1}, {40000, 20, 1},
                                 {65535, 12, 1}, {65531, 8, 0}, {2, 2, 1}};
        for (int16_t e = 0; e < 7; ++e) {
            const EnumRow &r = enums[e];
            CHECK_EQ(call::MakeEnumChromosome(0, e, r.values, r.length, r.kind), StatusOk);
            const std::vector<uint32_t> symbols = ExpectEnum(g, n, r.values, r.length, r.kind);
            CheckColumn(0, EnumOffset(0, e), 2, symbols);
            int wrong = 0;
            for (int16_t i = 0; i < n; ++i) {
                // Sized for the longest row above, 20 symbols; a longer row needs a larger buffer
                // here, as does a pool of more than 5 elements above.
                uint16_t v[20];
                int16_t p = 0, ind = i, ee = e;
                CHECK_EQ(GetEnumChromosome(&p, &ind, &ee, v), StatusOk);
                for (int j = 0; j < r.length; ++j) wrong += v[j] != symbols[i * r.length + j];
            }
            CHECK_EQ(wrong, 0);
        }
        /* Nothing drew more or fewer values than replayed. */
        CHECK_EQ(randomState, g.state);
        CHECK_EQ(call::KillPopulation(0), StatusOk);
    }
}

TEST_CASE(put_writes_the_current_block_only) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 3, 1.0f, -1.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 2, 2, 1.0f, -1.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 5, 3, 0), StatusOk);
    // Read after the declarations, since these add their columns to the block, so that the copy of
    // the next block covers all of them.
    const uint32_t size = CurrentRecord(0).blockSize;
    std::vector<unsigned char> next(size);
    {
        LockedPopulation v(0);
        std::memcpy(next.data(), v->nextBase, size);
    }
    int16_t p = 0, i = 1, g = 0;
    float one = 1.0f, pair[2] = {-1.0f, 1.0f};
    uint16_t symbols[3] = {4, 4, 4};
    CHECK_EQ(PutChromosome(&p, &i, &g, &one), StatusOk);
    CHECK_EQ(PutChromosomePool(&p, &i, &g, pair), StatusOk);
    CHECK_EQ(PutEnumChromosome(&p, &i, &g, symbols), StatusOk);
    {
        LockedPopulation v(0);
        CHECK(std::memcmp(next.data(), v->nextBase, size) == 0);
        // The offsets address individual 1: it starts 4 bytes into the 32-bit column, 4 bytes into
        // the pool of two 16-bit elements, whose second element is at 6, and 6 bytes into the
        // column of three 16-bit symbols. The values put are the ends of each range, so the
        // expected codes are 0 and the highest code, or 4 for five symbols.
        CHECK_EQ(LoadCode(v->curBase + v->curChromosomes[0].dataOffset + 4, 4), 4294967295u);
        CHECK_EQ(LoadCode(v->curBase + v->curPools[0].dataOffset + 4, 2), 0);
        CHECK_EQ(LoadCode(v->curBase + v->curPools[0].dataOffset + 6, 2), 65535);
        CHECK_EQ(LoadCode(v->curBase + v->curEnums[0].dataOffset + 6, 2), 4);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

CHECK_MAIN()
