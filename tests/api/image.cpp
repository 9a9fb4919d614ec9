/*
 * image.cpp - population images: the layout, what SavePopulation and
 * GetPopulationImageSize answer, and every refusal of LoadPopulation.
 *
 * One small population declares one gene of each kind (a real and an
 * integer chromosome, a pool, an enum chromosome), so every field of the
 * documented layout sits at a known offset.  Each refusal case patches one
 * field, puts the CRC right again (so the check of that field, not of the
 * checksum, must refuse), and requires StatusBadImage with the slot still
 * free and the generator untouched.  Then the edge cases a loader must
 * accept: values at the ends of every range, and enum symbols that
 * PutEnumChromosome stored unchecked.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calls.h"
#include "check.h"
#include "crc32.h"
#include "tesmo32.h"

namespace {

using Bytes = std::vector<uint8_t>;


// Reads little-endian: the loop starts at the highest byte and shifts, so bytes 01 02 with width 2
// give 0x0201 = 513. The result is zero-extended, so a negative field of four bytes needs a cast
// to int32_t at the caller. Nothing is bounds-checked; at + width must lie inside b.
uint32_t Get(const Bytes &b, size_t at, int width) {
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k) v = v << 8 | b[at + k];
    return v;
}
// Inverse of Get: the lowest byte goes first and bits above the width are dropped. (uint32_t)-4
// with width 4 is written as FC FF FF FF.
void Set(Bytes &b, size_t at, int width, uint32_t v) {
    for (int k = 0; k < width; ++k) b[at + k] = (uint8_t)(v >> (8 * k));
}
// The checksum covers everything but the last four bytes, which hold it. Call this after the last
// patch, as any later change makes the checksum stale; b must hold at least four bytes, or the
// size subtraction wraps.
void Reseal(Bytes &b) { Set(b, b.size() - 4, 4, check::Crc32(b.data(), b.size() - 4)); }
uint32_t Bits(float f) { return check::FloatBits(f); }

// A variable and not a constant because the exported functions take every argument by address.
// Refused and Loads use slot 9 by default, so they can run beside this population.
int16_t P = 5;

/* Offsets of the sample population's image. */
enum : size_t {
    // The four gene records are 16 bytes each and follow one another: 76, 92, 108, 124, ending at
    // 140, where the two columns of four 4-byte fitness values begin.
    kReal = 76, kInteger = 92, kPool = 108, kEnum = 124, /* gene records */
    kFitness = 140, kNextFitness = 156,
    // Column sizes follow from the four individuals of MakeSample: 4 x 1 byte for the 8-bit real,
    // 4 x 2 for the integer, 4 x 2 x 2 for the pool, 4 x 5 x 2 for the enum symbols. So 172 + 4 +
    // 8 + 16 + 40 = 240, where the CRC sits. Changing a declaration in MakeSample moves these
    // offsets.
    kRealCodes = 172, kIntegerCodes = 176, kPoolCodes = 184, kEnumCodes = 200,
    kCrc = 240, kSize = 244
};

// Leaves slot P in use; each caller must kill it before the next test calls this again. The
// fitness values are 0, 1, 4 and 9, so a value found at the wrong individual's place shows.
void MakeSample() {
    CHECK_EQ(call::MakePopulation(P, 4), StatusOk);
    CHECK_EQ(call::MakeChromosome(P, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(P, 1, 2, 10.2f, -3.5f, 1), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(P, 0, 2, 2, 2.0f, -2.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(P, 0, 5, 5, 1), StatusOk);
    for (int16_t i = 0; i < 4; ++i) call::PutFitness(P, i, (float)(i * i));
}

Bytes Save(int16_t p) {
    int32_t size = 0;
    // The size is asked for first because the buffer must be large enough before SavePopulation is
    // called.
    CHECK_EQ(GetPopulationImageSize(&p, &size), StatusOk);
    Bytes b((size_t)size);
    // The capacity goes in as the room available and comes back as the image size. A separate
    // variable keeps the announced size for the comparison below.
    int32_t capacity = size;
    CHECK_EQ(SavePopulation(&p, b.data(), &capacity), StatusOk);
    CHECK_EQ(capacity, size);
    return b;
}

/* Load must refuse with StatusBadImage and leave slot q free and the
 * generator as it was. */
bool Refused(const Bytes &b, int16_t q = 9) {
    // The generator state is read on both sides of the load, so a refusal that had drawn even one
    // number and moved the state would be noticed.
    int32_t before, after, length = (int32_t)b.size();
    GetGenState(&before);
    const int16_t s = LoadPopulation(&q, b.data(), &length);
    GetGenState(&after);
    uint16_t g, n, c, pc, e;
    // A slot is recognised as free by GetPopulParam answering StatusBadPopulation. This must be
    // asked before the clean-up below, which would free the slot and hide a load that wrongly took
    // it.
    const bool free = GetPopulParam(&q, &g, &n, &c, &pc, &e) == StatusBadPopulation;
    // If the image was accepted after all, slot q is emptied so that the next case does not fail
    // merely because the slot is taken.
    if (s == StatusOk) KillPopulation(&q);
    return s == StatusBadImage && free && before == after;
}

// A load counts only if saving the loaded population gives back the same bytes, so a value that
// was accepted but normalised on the way in fails too. Slot q must be free beforehand and is free
// again afterwards.
bool Loads(const Bytes &b, int16_t q = 9) {
    int32_t length = (int32_t)b.size();
    const int16_t s = LoadPopulation(&q, b.data(), &length);
    if (s != StatusOk) return false;
    const bool same = Save(q) == b;
    KillPopulation(&q);
    return same;
}

} // namespace

TEST_CASE(the_layout_is_the_documented_one) {
    MakeSample();
    const Bytes b = Save(P);
    CHECK_EQ(b.size(), kSize);
    CHECK(std::memcmp(b.data(), "TESMOPOP", 8) == 0);
    CHECK_EQ(Get(b, 8, 2), 1);
    CHECK_EQ(Get(b, 12, 4), kSize);
    CHECK_EQ(Get(b, 16, 2), 4);                       /* N */
    CHECK_EQ(Get(b, 20, 2), 2);                       /* two scalar chromosomes */
    CHECK_EQ(Get(b, 22, 2), 1);
    CHECK_EQ(Get(b, 24, 2), 1);
    CHECK_EQ(Get(b, 28, 2), 32767);                   /* the defaults */
    CHECK_EQ(Get(b, 30, 2), 1);
    CHECK_EQ(Get(b, 36, 4), Bits(1.0f));
    CHECK_EQ(Get(b, 44, 4), Bits(0.8f));
    CHECK_EQ(Get(b, 52, 4), Bits(0.7f));
    // The first field of a record is its family: 1 real, 2 integer, 3 pool, 4 enum. The second is
    // the resolution or, for an enum, its kind.
    CHECK_EQ(Get(b, kReal, 2), 1);
    CHECK_EQ(Get(b, kReal + 2, 2), 1);
    CHECK_EQ(Get(b, kReal + 4, 4), Bits(1.0f));
    CHECK_EQ(Get(b, kInteger, 2), 2);
    // The declared bounds 10.2 and -3.5 are stored as the whole numbers inside them, 10 and -3.
    // The integer codes therefore run from 0 to 13.
    CHECK_EQ((int32_t)Get(b, kInteger + 4, 4), 10);   /* intMax */
    CHECK_EQ((int32_t)Get(b, kInteger + 8, 4), -3);   /* intMin */
    CHECK_EQ(Get(b, kPool, 2), 3);
    // The last field of a pool record is its element count, here 2; in real and enum records it
    // must be 0, as the refusal cases show.
    CHECK_EQ(Get(b, kPool + 12, 4), 2);
    CHECK_EQ(Get(b, kEnum, 2), 4);
    CHECK_EQ(Get(b, kEnum + 2, 2), 1);
    CHECK_EQ(Get(b, kEnum + 4, 4), 5);
    CHECK_EQ(Get(b, kEnum + 8, 4), 5);
    // Individual 3 is the fourth 4-byte entry, at 140 + 12, and holds 3 x 3 = 9.
    CHECK_EQ(Get(b, kFitness + 12, 4), Bits(9.0f));
    /* Codes as the interface decodes them. */
    int16_t i = 2, c = 1;
    float v;
    GetChromosome(&P, &i, &c, &v);
    // Individual 2's 2-byte code lies 4 bytes into the column. A code counts up from intMin, so
    // code 13 decodes to 10 and code 0 to -3.
    CHECK_EQ((int32_t)Get(b, kIntegerCodes + 4, 2) - 3, (int32_t)v);
    uint16_t symbols[5];
    int16_t e = 0;
    GetEnumChromosome(&P, &i, &e, symbols);
    // Each individual owns a row of five 2-byte symbols, so individual 2 starts 2 x 10 = 20 bytes
    // into the column.
    for (int j = 0; j < 5; ++j) CHECK_EQ(Get(b, kEnumCodes + 20 + 2 * j, 2), symbols[j]);
    CHECK_EQ(Get(b, kCrc, 4), check::Crc32(b.data(), kCrc));
    const char *nine = "123456789";
    // Tests the helper itself against the standard CRC-32 check value for these nine digits, since
    // Reseal and the comparison above rely on it.
    CHECK_EQ(check::Crc32((const uint8_t *)nine, 9), 0xCBF43926u);
    KillPopulation(&P);
}

TEST_CASE(save_and_size_statuses) {
    // Three numbers outside the slot range and one inside it that holds no population must all get
    // the same answer. The preset size, capacity and buffer show that a refused call writes
    // nothing.
    int16_t bad[] = {-1, 128, 32767, 7 /* free */};
    for (int16_t p : bad) {
        int32_t size = 1234, capacity = 1000;
        uint8_t buffer[4] = {1, 2, 3, 4};
        CHECK_EQ(GetPopulationImageSize(&p, &size), StatusBadPopulation);
        CHECK_EQ(SavePopulation(&p, buffer, &capacity), StatusBadPopulation);
        CHECK_EQ(size, 1234);
        CHECK_EQ(capacity, 1000);
        CHECK_EQ(buffer[0], 1);
    }
    MakeSample();
    // Too little room, down to one byte short, must report the size needed, 244, through the
    // capacity and leave the buffer alone. A caller can therefore learn the size from the failed
    // call and retry.
    for (int32_t room : {0, -5, (int32_t)kSize - 1}) {
        Bytes b(kSize + 8, 0xA5);
        int32_t capacity = room;
        CHECK_EQ(SavePopulation(&P, b.data(), &capacity), StatusBufferTooSmall);
        CHECK_EQ(capacity, kSize);
        CHECK(b == Bytes(kSize + 8, 0xA5));
    }
    // With 252 bytes of room the capacity must come back as 244, the bytes used, and not as the
    // room offered.
    Bytes b(kSize + 8, 0xA5);
    int32_t capacity = (int32_t)b.size();
    CHECK_EQ(SavePopulation(&P, b.data(), &capacity), StatusOk);
    CHECK_EQ(capacity, kSize);
    CHECK_EQ(b[kSize], 0xA5); /* nothing beyond the image */
    KillPopulation(&P);
}

TEST_CASE(load_refuses_a_slot_it_cannot_take) {
    MakeSample();
    const Bytes b = Save(P);
    int32_t length = (int32_t)b.size();
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (int16_t q : {(int16_t)-1, (int16_t)128, (int16_t)-32768}) CHECK_EQ(LoadPopulation(&q, b.data(), &length), StatusBadPopulation);
    /* The slot in use is left alone, even with a damaged image. */
    Bytes damaged = b;
    // The damage would earn StatusBadImage in a free slot. Getting StatusBadPopulation shows that
    // the slot is tested before the image is looked at.
    damaged[0] = 'X';
    CHECK_EQ(LoadPopulation(&P, damaged.data(), &length), StatusBadPopulation);
    CHECK(Save(P) == b);
    KillPopulation(&P);
}

TEST_CASE(damaged_and_cut_images_are_refused) {
    MakeSample();
    const Bytes b = Save(P);
    KillPopulation(&P);
    int refused = 0;
    // Tries every shorter length from 0 to 243, so a cut inside the header, a record, a column or
    // the checksum is covered.
    for (size_t n = 0; n < b.size(); ++n) refused += Refused(Bytes(b.begin(), b.begin() + n));
    CHECK_EQ(refused, b.size());
    refused = 0;
    // Flips bits 0, 3 and 6 of each byte, 3 x 244 = 732 images. They are not resealed: CRC-32
    // detects every single-bit change, so even a flip that leaves a field within its range must be
    // refused. The checksum's own bytes are included.
    for (size_t at = 0; at < b.size(); ++at)
        for (int bit = 0; bit < 8; bit += 3) {
            Bytes flipped = b;
            flipped[at] ^= (uint8_t)(1u << bit);
            refused += Refused(flipped);
        }
    CHECK_EQ(refused, 3 * b.size());
    Bytes longer = b;
    longer.push_back(0);
    CHECK(Refused(longer));
    // Refused takes the length from the vector's size and cannot express a negative one, so this
    // call is made directly.
    int32_t negative = -1;
    int16_t q = 9;
    CHECK_EQ(LoadPopulation(&q, b.data(), &negative), StatusBadImage);
    // The untouched image must still load; otherwise the refusals above could have had some other
    // cause.
    CHECK(Loads(b));
}

TEST_CASE(every_field_outside_its_range_is_refused) {
    MakeSample();
    const Bytes b = Save(P);
    KillPopulation(&P);
    const uint32_t nan = 0x7FC00000u, inf = 0x7F800000u, minusZero = 0x80000000u;
    // Many rows sit right next to an accepted value: code 14 is one above the span 10 - (-3) = 13,
    // and 1.0000001f is the next float above 1. For negative floats a larger bit pattern is a
    // lower value, so 0xFF7D87D8 lies just below the 0xFF7D87D7 that edge_values_load accepts.
    struct Patch { size_t at; int width; uint32_t value; const char *what; } cases[] = {
        {8, 2, 2, "version 2"},
        {10, 2, 1, "reserved field"},
        {12, 4, kSize + 1, "image size"},
        {16, 2, 3, "population size 3"},
        {16, 2, 2001, "population size 2001"},
        {16, 2, 5, "population size that does not match the columns"},
        {20, 2, 3, "a chromosome count the records do not have"},
        {22, 2, 0, "pool count 0 with a pool record"},
        {24, 2, 2, "enum count 2"},
        {20, 2, 5001, "5001 chromosomes"},
        {26, 2, 32767, "stagnation count 32767"},
        {28, 2, 32768, "extinction threshold 32768"},
        {30, 2, 2, "strategy 2"},
        {30, 2, 0xFFFF, "strategy -1"},
        {32, 2, 0, "crossover kind 0"},
        {34, 2, 2, "enum operator kind 2"},
        {36, 4, 0, "generation gap 0"},
        {36, 4, minusZero, "generation gap -0"},
        {36, 4, Bits(1.0000001f), "generation gap above 1"},
        {36, 4, nan, "generation gap NaN"},
        {40, 4, Bits(1.0f), "scaling multiple 1"},
        {40, 4, Bits(100.00001f), "scaling multiple above 100"},
        {40, 4, inf, "scaling multiple infinite"},
        {44, 4, Bits(-1e-45f), "crossover probability below 0"},
        {48, 4, Bits(1.0000001f), "mutation probability above 1"},
        {52, 4, 0, "enum crossover probability 0"},
        {56, 4, nan, "enum mutation probability NaN"},
        {60, 4, Bits(2.0f), "diversity probability 2"},
        {64, 4, Bits(-0.5f), "diversity amplitude negative"},
        {68, 4, inf, "extinction rate infinite"},
        {72, 4, nan, "last best fitness NaN"},
        {72, 4, Bits(-INFINITY), "last best fitness below the search's start"},
        {72, 4, 0xFF7D87D8u, "last best fitness just below the start"},
        {kReal, 2, 0, "family 0"},
        {kReal, 2, 5, "family 5"},
        {kReal + 2, 2, 0, "resolution 0"},
        {kReal + 2, 2, 4, "resolution 4"},
        {kReal + 4, 4, Bits(0.0f), "upper bound equal to the lower"},
        {kReal + 4, 4, inf, "upper bound infinite"},
        {kReal + 8, 4, nan, "lower bound NaN"},
        {kReal + 12, 4, 1, "a real chromosome's c field"},
        {kInteger + 2, 2, 1, "integer chromosome with resolution 1"},
        {kInteger + 4, 4, (uint32_t)-4, "intMax below intMin"},
        {kInteger + 4, 4, 32768, "intMax 32768"},
        {kInteger + 8, 4, (uint32_t)-32769, "intMin -32769"},
        {kInteger, 2, 1, "integer record read as a real one with integer bounds"},
        {kPool + 12, 4, 0, "pool of 0 elements"},
        {kPool + 12, 4, 10001, "pool of 10001 elements"},
        {kPool + 8, 4, Bits(2.0f), "pool bounds equal"},
        {kPool, 2, 4, "pool record as an enum record"},
        {kEnum + 2, 2, 2, "enum kind 2"},
        {kEnum + 4, 4, 1, "enum value count 1"},
        {kEnum + 4, 4, 65536, "enum value count 65536"},
        {kEnum + 8, 4, 1, "enum length 1"},
        {kEnum + 8, 4, 501, "enum length 501"},
        {kEnum + 12, 4, 7, "an enum record's c field"},
        {kIntegerCodes + 2, 2, 14, "integer code above the span 13"},
        {kIntegerCodes + 6, 2, 0xFFFF, "integer code 65535"},
    };
    int refused = 0;
    for (const Patch &c : cases) {
        // Each row starts from a fresh copy, so exactly one field is wrong at a time.
        Bytes patched = b;
        Set(patched, c.at, c.width, c.value);
        Reseal(patched);
        // Rows that get through are printed and the total is checked after the loop, so one run
        // names all of them.
        if (Refused(patched)) ++refused;
        else std::printf("  not refused: %s\n", c.what);
    }
    CHECK_EQ(refused, (int)(sizeof cases / sizeof cases[0]));
}

TEST_CASE(edge_values_load) {
    MakeSample();
    /* Symbols the library would never draw: outside the value count, and
     * repeated in a kind-1 chromosome. */
    uint16_t odd[5] = {65535, 65535, 7, 0, 5};
    int16_t i = 3, e = 0;
    CHECK_EQ(PutEnumChromosome(&P, &i, &e, odd), StatusOk);
    const Bytes b = Save(P);
    KillPopulation(&P);
    CHECK(Loads(b));
    {
        // Loads only compares images; this reads the odd symbols back through the interface from
        // another slot, to show that they arrive unchanged and not merely in the saved bytes.
        int16_t q = 100;
        int32_t length = (int32_t)b.size();
        CHECK_EQ(LoadPopulation(&q, b.data(), &length), StatusOk);
        uint16_t got[5];
        CHECK_EQ(GetEnumChromosome(&q, &i, &e, got), StatusOk);
        CHECK(std::memcmp(got, odd, sizeof odd) == 0);
        KillPopulation(&q);
    }
    const uint32_t minusZero = 0x80000000u;
    // The accepted side of the limits tested above, such as 32766 against 32767. Because Loads
    // compares the saved bytes, -0 and the NaN's payload must also survive bit for bit.
    struct Patch { size_t at; int width; uint32_t value; const char *what; } cases[] = {
        {26, 2, 32766, "stagnation count 32766"},
        {28, 2, 0, "extinction threshold 0"},
        {18, 2, 65535, "generation 65535"},
        {30, 2, 0, "strategy 0"},
        {36, 4, 1, "the smallest generation gap"},
        {40, 4, Bits(100.0f), "scaling multiple 100"},
        {40, 4, Bits(1.0000001f), "scaling multiple just above 1"},
        {44, 4, minusZero, "crossover probability -0"},
        {52, 4, Bits(1.0f), "enum crossover probability 1"},
        {72, 4, 0xFF7D87D7u, "last best fitness at the search's start"},
        {72, 4, Bits(INFINITY), "last best fitness infinite"},
        {72, 4, minusZero, "last best fitness -0"},
        {kFitness, 4, 0x7FC12345u, "a NaN fitness"},
        {kNextFitness + 4, 4, 0xFF800000u, "an infinite second fitness"},
        {kInteger + 4, 4, (uint32_t)-3, "a span of 0 (codes 0)"},
        {kIntegerCodes, 2, 13, "integer code at the span"},
        {kRealCodes + 1, 1, 255, "the largest 8-bit code"},
        {kPoolCodes + 2, 2, 0xFFFF, "the largest 16-bit pool code"},
        {kEnum + 4, 4, 65535, "value count 65535"},
        {kEnum + 2, 2, 0, "enum kind 0"},
    };
    for (const Patch &c : cases) {
        Bytes patched = b;
        Set(patched, c.at, c.width, c.value);
        // The sample's codes may be as high as 13, but with intMax = intMin = -3 only 0 is within
        // the span. The codes are cleared before the reseal, so that the checksum covers them too.
        if (c.at == kInteger + 4) /* intMax = intMin: every code must be 0 */
            for (int k = 0; k < 4; ++k) Set(patched, kIntegerCodes + 2 * k, 2, 0);
        Reseal(patched);
        if (!Loads(patched)) {
            std::printf("  refused: %s\n", c.what);
            CHECK(false);
        }
    }
}

TEST_CASE(a_loaded_population_is_a_copy) {
    MakeSample();
    const Bytes b = Save(P);
    int16_t q = 0;
    int32_t length = (int32_t)b.size();
    CHECK_EQ(LoadPopulation(&q, b.data(), &length), StatusOk);
    /* Changing either leaves the other alone. */
    float f = 99.0f, g;
    int16_t i = 1;
    // The original's fitness becomes 99 while the copy must keep the 1 x 1 = 1 that MakeSample
    // stored.
    CHECK_EQ(PutFitness(&P, &i, &f), StatusOk);
    CHECK_EQ(GetFitness(&q, &i, &g), StatusOk);
    CHECK_FLOAT_BITS(g, 1.0f);
    CHECK(Save(q) == b);
    int16_t next;
    // Slot 0 now belongs to the loaded population, so the next free one is 1; a load occupies its
    // slot just as MakePopulation does.
    CHECK_EQ(GetNextPopulation(&next), StatusOk);
    CHECK_EQ(next, 1);
    KillPopulation(&q);
    KillPopulation(&P);
    /* Genes declared after a load go on from the loaded counts. */
    CHECK_EQ(LoadPopulation(&q, b.data(), &length), StatusOk);
    // The image brings scalar chromosomes 0 and 1, so the next number to declare is 2.
    int16_t c = 2, res = 3;
    float hi = 1.0f, lo = -1.0f;
    int16_t no = 0;
    CHECK_EQ(MakeChromosome(&q, &c, &res, &hi, &lo, &no), StatusOk);
    int32_t size;
    CHECK_EQ(GetPopulationImageSize(&q, &size), StatusOk);
    // The new gene adds a 16-byte record and four 4-byte codes at resolution 3: 244 + 16 + 16 =
    // 276.
    CHECK_EQ(size, kSize + 16 + 4 * 4);
    KillPopulation(&q);
}

CHECK_MAIN()
