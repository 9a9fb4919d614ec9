/*
 * image.h - the population image: a population as bytes the host keeps.
 *
 * SavePopulation writes everything of a population that a later call can
 * observe or that breeding reads, and LoadPopulation builds the same
 * population from it in any free slot.  The image holds no address, no
 * handle and no offset into a block, only the population's own numbers,
 * in fixed-width little-endian fields, so the same population gives the
 * same bytes on every target.  docs/format.md is the reference of the
 * layout; in short:
 *
 *   header        76 bytes: magic, version, total size, the counters, the
 *                 settings, the stagnation tracking
 *   gene records  16 bytes per gene, in order of declaration across the
 *                 three families
 *   fitness       N floats of the current block, then N of the next
 *   codes         each gene's column of the current generation, in the
 *                 order of the records, codes little-endian
 *   CRC-32        of every byte before it
 *
 * The next block's fitness array is in the image because a restart under
 * strategy 0 makes it the current one without writing it; the next
 * block's codes are not, since every successful Reproduce rewrites all of
 * them before they become current.  The random generator is not part of a
 * population: a run saves it once beside its populations (GetGenState).
 */
#ifndef TESMO_POPULATION_IMAGE_H
#define TESMO_POPULATION_IMAGE_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tesmo::image {

constexpr unsigned char kMagic[8] = {'T', 'E', 'S', 'M', 'O', 'P', 'O', 'P'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 76;
constexpr uint32_t kGeneRecordBytes = 16;
constexpr uint32_t kCrcBytes = 4;

/* Field offsets of the header: the frame, the counters and the stagnation
 * tracking.  The settings' offsets are in their list (breeding_settings.h). */
enum HeaderField : uint32_t {
    kAtMagic = 0, kAtVersion = 8, kAtReserved = 10, kAtImageBytes = 12,
    kAtPopulationSize = 16, kAtGeneration = 18, kAtChromosomeCount = 20,
    kAtPoolCount = 22, kAtEnumCount = 24, kAtStagnationCount = 26,
    kAtLastBestFitness = 72
};

/* Field offsets of a gene record, as docs/format.md names them: the family,
 * the resolution (an enum chromosome's kind), and a, b, c, whose meaning is
 * the family's:
 *   real chromosome, pool   a upper bound (f32), b lower bound (f32),
 *                           c a pool's element count (0 for a chromosome)
 *   integer chromosome      a intMax (i32), b intMin (i32), c 0
 *   enum chromosome         a value count, b length, c 0 */
enum GeneRecordField : uint32_t {
    kAtFamily = 0, kAtResolution = 2, kAtA = 4, kAtB = 8, kAtC = 12
};

/* The family tag of a gene record. */
enum GeneFamily : uint16_t {
    kRealChromosome = 1, kIntegerChromosome = 2, kPool = 3, kEnum = 4
};

/* ---- Little-endian fields ------------------------------------------------ */

inline void Put16(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
inline void Put32(unsigned char *p, uint32_t v) {
    Put16(p, v & 0xFFFFu);
    Put16(p + 2, v >> 16);
}
inline uint32_t Get16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t Get32(const unsigned char *p) { return Get16(p) | Get16(p + 2) << 16; }

/* A float as its 32-bit pattern, and back. */
inline void PutFloat(unsigned char *p, float f) { Put32(p, std::bit_cast<uint32_t>(f)); }
inline float GetFloat(const unsigned char *p) { return std::bit_cast<float>(Get32(p)); }

/* A setting's value as the image holds it (breeding_settings.h): an int16_t
 * in 16 bits, a float as its pattern. */
inline void PutValue(unsigned char *p, int16_t v) { Put16(p, (uint16_t)v); }
inline void PutValue(unsigned char *p, float v) { PutFloat(p, v); }
template <class V> V GetValue(const unsigned char *p) {
    if constexpr (std::is_same_v<V, float>) return GetFloat(p);
    else return (int16_t)Get16(p);
}

/* A column of codes of one width between a block (native order) and an
 * image (little-endian), either way: the same copy, swapping the bytes of
 * each code on a big-endian target. */
inline void CopyCodes(unsigned char *out, const unsigned char *in, uint32_t bytes,
                      uint32_t width) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, bytes);
    } else {
        for (uint32_t i = 0; i < bytes; i += width)
            for (uint32_t k = 0; k < width; ++k) out[i + k] = in[i + width - 1 - k];
    }
}

/* ---- CRC-32 ---------------------------------------------------------------
 * The common one (reflected polynomial 0xEDB88320, initial and final value
 * 0xFFFFFFFF), as zlib and PNG compute it, so any host can check an image. */

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
inline constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

/* Continue a CRC over n more bytes; start from 0 for a new one. */
inline uint32_t Crc32(uint32_t crc, const unsigned char *p, uint32_t n) {
    crc = ~crc;
    for (uint32_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

} // namespace tesmo::image

#endif
