/*
 * large_image.cpp - an image whose population cannot exist: well formed
 * (every field valid, the size and the CRC right) but of a shape whose
 * blocks would pass the library's largest block, 2^31 - 1 bytes.
 * LoadPopulation answers StatusBadImage for it, not StatusOutOfMemory,
 * since no amount of memory could hold it, and leaves the slot free and
 * the generator untouched.
 *
 * Such an image is itself close to 2 GB, since it holds every code of the
 * population.  It is mapped, not allocated: its columns are all zero and
 * never written, so they cost no memory, and its CRC is worked out without
 * reading them (the CRC register over a run of zero bytes is a linear map,
 * raised to the run's length by squaring).  The shape is one byte past the
 * limit: N = 1568 individuals (8 N + the 208000 bytes of descriptor tables
 * before the columns) and 35 pools of 32-bit codes holding 1369428 bytes
 * of codes per individual, so that the block is exactly 2^31 bytes.
 */
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "check.h"
#include "crc32.h"
#include "tesmo32.h"

namespace {

void Put(uint8_t *b, size_t at, int width, uint32_t v) {
    for (int k = 0; k < width; ++k) b[at + k] = (uint8_t)(v >> (8 * k));
}

/* The CRC register (before the final complement) after `bits` more zero
 * bits: each is the linear step r -> (r >> 1) ^ (poly if r & 1), here as
 * the images of the 32 unit vectors, squared for each bit of the count. */
uint32_t Apply(const uint32_t m[32], uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; v != 0; ++i, v >>= 1)
        if (v & 1u) r ^= m[i];
    return r;
}
uint32_t ZeroBits(uint32_t reg, uint64_t bits) {
    uint32_t m[32], sq[32];
    m[0] = 0xEDB88320u;
    for (int i = 1; i < 32; ++i) m[i] = 1u << (i - 1);
    for (; bits != 0; bits >>= 1) {
        if (bits & 1u) reg = Apply(m, reg);
        for (int i = 0; i < 32; ++i) sq[i] = Apply(m, m[i]);
        std::memcpy(m, sq, sizeof m);
    }
    return reg;
}
/* The CRC-32 of `head` bytes at p followed by `zeros` zero bytes. */
uint32_t CrcWithZeros(const uint8_t *p, size_t head, uint64_t zeros) {
    return ~ZeroBits(~check::Crc32(p, head), 8 * zeros);
}

TEST_CASE(the_zero_run_crc_is_the_crc) {
    std::vector<uint8_t> b(5000, 0);
    for (int i = 0; i < 100; ++i) b[i] = (uint8_t)(i * 37 + 1);
    for (size_t head : {100u, 2500u, 5000u})
        CHECK_EQ(CrcWithZeros(b.data(), head, b.size() - head), check::Crc32(b.data(), b.size()));
}

TEST_CASE(a_population_too_large_for_a_block_is_a_bad_image) {
    if (sizeof(void *) < 8) {
        std::printf("  a 2 GB mapping needs a 64-bit process; not run\n");
        return;
    }
    constexpr uint32_t n = 1568, pools = 35, width = 4, headerBytes = 76, recordBytes = 16;
    /* 34 pools of 10000 elements and one of 2357: 342357 codes of 4 bytes. */
    constexpr uint32_t lastPool = 342357 - 34 * 10000;
    constexpr uint64_t columns = (uint64_t)n * width * 342357;
    constexpr uint64_t fixed = 8ull * n + 180000 + 4000 + 24000; /* fitness, tables, index */
    static_assert(fixed + columns == 0x80000000ull, "one byte past the largest block");
    constexpr uint64_t size = headerBytes + recordBytes * pools + 8ull * n + columns + 4;
    static_assert(size <= 0x7FFFFFFF, "the image itself is a valid length");

    /* The header and settings of a real population of that size. */
    std::vector<uint8_t> small(80 + 8 * n);
    {
        int16_t p = 3, size16 = (int16_t)n;
        int32_t capacity = (int32_t)small.size();
        CHECK_EQ(MakePopulation(&p, &size16), StatusOk);
        CHECK_EQ(SavePopulation(&p, small.data(), &capacity), StatusOk);
        CHECK_EQ(KillPopulation(&p), StatusOk);
    }

    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    CHECK(map != MAP_FAILED);
    if (map == MAP_FAILED) return;
    uint8_t *b = (uint8_t *)map;
    std::memcpy(b, small.data(), headerBytes);
    Put(b, 12, 4, (uint32_t)size);
    Put(b, 22, 2, pools);
    for (uint32_t q = 0; q < pools; ++q) {
        uint8_t *rec = b + headerBytes + recordBytes * q;
        Put(rec, 0, 2, 3);                                 /* a pool */
        Put(rec, 2, 2, 3);                                 /* 32-bit codes */
        Put(rec, 4, 4, check::FloatBits(1.0f));            /* upper bound */
        Put(rec, 8, 4, check::FloatBits(0.0f));            /* lower bound */
        Put(rec, 12, 4, q + 1 < pools ? 10000 : lastPool); /* elements */
    }
    const size_t head = headerBytes + recordBytes * pools;
    Put(b, size - 4, 4, CrcWithZeros(b, head, size - 4 - head));

    int16_t slot = 9;
    int32_t length = (int32_t)size, before, after;
    GetGenState(&before);
    CHECK_EQ(LoadPopulation(&slot, b, &length), StatusBadImage);
    GetGenState(&after);
    CHECK_EQ(after, before);
    uint16_t g, size16, c, pc, e;
    CHECK_EQ(GetPopulParam(&slot, &g, &size16, &c, &pc, &e), StatusBadPopulation);
    munmap(map, size);
}

} // namespace

CHECK_MAIN()
