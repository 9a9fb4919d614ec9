/*
 * crc32.h - the CRC-32 that seals population images and run files, written
 * out bit by bit for the tests, independent of the library's table, so a
 * test that reseals or checks a file does not trust the code it tests.
 */
#ifndef TESMO_TEST_CRC32_H
#define TESMO_TEST_CRC32_H

#include <cstddef>
#include <cstdint>

namespace check {

/* CRC-32 (reflected, polynomial 0xEDB88320) of n bytes at p. */
inline uint32_t Crc32(const uint8_t *p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace check

#endif
