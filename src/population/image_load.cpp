/*
 * image_load.cpp - LoadPopulation: a saved population back into a slot.
 *
 * The image comes from outside the library (a file, a spreadsheet cell,
 * a network), so every byte is checked before anything is built, and the
 * checks are those of the operations that could have made the state, made
 * by the same routines:
 *   - the frame: magic, version, total size equal to the length given,
 *     the CRC-32;
 *   - every count and setting within what MakePopulation (table.h) and the
 *     setters (breeding_settings.h) accept, and the stagnation tracking
 *     within what Reproduce can leave;
 *   - every gene record as its declaration would accept it (descriptors.h),
 *     and every integer code at most its span (breeding relies on it).
 *     Real and pool codes are any pattern of their width and enum symbols
 *     any 16-bit value, as PutEnumChromosome stores them unchecked;
 *   - a shape that fits a block: a population whose blocks would pass
 *     kMaxBlockSize cannot exist, so its image is bad (StatusBadImage), not
 *     a want of memory.
 * Only then is the population built, with the growths MakePopulation and
 * the declarations would make: the five fixed regions, then one growth for
 * every column at once.  A refused growth leaves the slot free.
 */
#include <cmath>
#include <cstring>

#include "limits.h"
#include "assertions.h"
#include "population/breeding_settings.h"
#include "population/descriptors.h"
#include "population/image.h"
#include "population/record.h"
#include "population/slot.h"
#include "population/storage.h"
#include "population/table.h"
#include "platform/call_guard.h"

namespace tesmo::image {

namespace {

/* What the checks found, for the build. */
struct Layout {
    uint32_t n, chromosomes, pools, enums, genes;
    uint32_t records, fitness, codes; /* offsets in the image */
    uint32_t columnBytes;
};

/* The width in bytes of one code, and the column's size, of a record. */
void ColumnOf(const unsigned char *rec, uint32_t n, uint32_t *width, uint64_t *bytes) {
    const uint32_t family = Get16(rec + kAtFamily), resolution = Get16(rec + kAtResolution);
    if (family == kEnum) {
        *width = 2;
        *bytes = 2ull * n * Get32(rec + kAtB);
    } else {
        *width = CodeBytes((int32_t)resolution);
        *bytes = (uint64_t)n * *width * (family == kPool ? Get32(rec + kAtC) : 1u);
    }
}

/* One gene record as its declaration accepts it (descriptors.h). */
bool GoodRecord(const unsigned char *rec) {
    const uint32_t family = Get16(rec + kAtFamily), resolution = Get16(rec + kAtResolution);
    const uint32_t a = Get32(rec + kAtA), b = Get32(rec + kAtB), c = Get32(rec + kAtC);
    switch (family) {
    case kRealChromosome:
        return ResolutionAccepted(resolution) &&
               RealRangeAccepted(GetFloat(rec + kAtA), GetFloat(rec + kAtB)) && c == 0;
    case kIntegerChromosome:
        return resolution == kIntegerResolution && IntegerRangeAccepted((int32_t)b, (int32_t)a) &&
               c == 0;
    case kPool:
        return ResolutionAccepted(resolution) &&
               RealRangeAccepted(GetFloat(rec + kAtA), GetFloat(rec + kAtB)) &&
               PoolLengthAccepted(c);
    case kEnum:
        return EnumKindAccepted(resolution) && EnumValueCountAccepted(a) && EnumLengthAccepted(b) &&
               c == 0;
    default:
        return false;
    }
}

/* Every setting as its setter accepts it (breeding_settings.h), and the
 * stagnation tracking as Reproduce can leave it. */
bool GoodSettings(const unsigned char *h) {
    bool good = true;
    ForEachSetting([&](auto s) {
        using S = decltype(s);
        good = good && S::Accepts(GetValue<typename S::Value>(h + S::kImageOffset));
    });
    const float lastBest = GetFloat(h + kAtLastBestFitness);
    return good &&
           /* Reproduce restarts, and zeroes the count, once it reaches the
            * threshold, which is at most kExtinctionOff. */
           Get16(h + kAtStagnationCount) < (uint32_t)kExtinctionOff &&
           /* The best of some generation, or 0.0 before the first. */
           !std::isnan(lastBest) && lastBest >= BestStart();
}

/* Every check of the image; fills the layout when all pass. */
bool CheckImage(const unsigned char *b, uint32_t length, Layout *out) {
    if (length < kHeaderBytes + kCrcBytes) return false;
    if (std::memcmp(b + kAtMagic, kMagic, 8) != 0 || Get16(b + kAtVersion) != kVersion ||
        Get16(b + kAtReserved) != 0 || Get32(b + kAtImageBytes) != length)
        return false;

    Layout l;
    l.n = Get16(b + kAtPopulationSize);
    l.chromosomes = Get16(b + kAtChromosomeCount);
    l.pools = Get16(b + kAtPoolCount);
    l.enums = Get16(b + kAtEnumCount);
    if (!PopulationSizeAccepted(l.n) || l.chromosomes > (uint32_t)kMaxChromosomes ||
        l.pools > (uint32_t)kMaxPools || l.enums > (uint32_t)kMaxEnums || !GoodSettings(b))
        return false;
    l.genes = l.chromosomes + l.pools + l.enums;
    l.records = kHeaderBytes;
    l.fitness = l.records + kGeneRecordBytes * l.genes;
    l.codes = l.fitness + 8 * l.n;
    if ((uint64_t)l.codes + kCrcBytes > length) return false;

    uint32_t seen[5] = {0, 0, 0, 0, 0};
    uint64_t columns = 0;
    for (uint32_t g = 0; g < l.genes; ++g) {
        const unsigned char *rec = b + l.records + kGeneRecordBytes * g;
        if (!GoodRecord(rec)) return false;
        ++seen[Get16(rec + kAtFamily)];
        uint32_t width;
        uint64_t bytes;
        ColumnOf(rec, l.n, &width, &bytes);
        columns += bytes;
    }
    if (seen[kRealChromosome] + seen[kIntegerChromosome] != l.chromosomes ||
        seen[kPool] != l.pools || seen[kEnum] != l.enums)
        return false;
    if ((uint64_t)l.codes + columns + kCrcBytes != length) return false;
    /* The blocks hold the fixed regions and every column, and no block
     * exceeds kMaxBlockSize: a population of this shape cannot exist,
     * however much memory there is (an image is the smaller of the two,
     * so this is a near-2 GB image). */
    if (FixedBlockBytes(l.n) + columns > kMaxBlockSize) return false;
    l.columnBytes = (uint32_t)columns;

    /* The CRC last among the frame's checks: what is above reads only the
     * header and the records, so an image refused for its shape is refused
     * without reading its columns. */
    if (Crc32(0, b, length - kCrcBytes) != Get32(b + length - kCrcBytes)) return false;

    /* Integer codes never exceed the span: crossover and mutation keep to
     * it only because every stored code does. */
    uint32_t at = l.codes;
    for (uint32_t g = 0; g < l.genes; ++g) {
        const unsigned char *rec = b + l.records + kGeneRecordBytes * g;
        uint32_t width;
        uint64_t bytes;
        ColumnOf(rec, l.n, &width, &bytes);
        if (Get16(rec + kAtFamily) == kIntegerChromosome) {
            const uint32_t span = Get32(rec + kAtA) - Get32(rec + kAtB);
            for (uint32_t i = 0; i < l.n; ++i)
                if (Get16(b + at + 2 * i) > span) return false;
        }
        at += (uint32_t)bytes;
    }
    *out = l;
    return true;
}

/* Fills the made population p from a checked image.  The next block gets
 * the same codes as the current one, as after a declaration. */
void Build(int p, const unsigned char *b, const Layout &l, uint32_t firstColumn) {
    {
        LockedPopulation view(p);
        const PopulationView &v = view.view();
        CopyCodes((unsigned char *)v.curFitness, b + l.fitness, 4 * l.n, 4);
        CopyCodes((unsigned char *)v.nextFitness, b + l.fitness + 4 * l.n, 4 * l.n, 4);

        uint32_t offset = firstColumn, in = l.codes, c = 0, q = 0, e = 0;
        for (uint32_t g = 0; g < l.genes; ++g) {
            const unsigned char *rec = b + l.records + kGeneRecordBytes * g;
            const uint32_t family = Get16(rec + kAtFamily), resolution = Get16(rec + kAtResolution);
            uint32_t width;
            uint64_t bytes64;
            ColumnOf(rec, l.n, &width, &bytes64);
            const uint32_t bytes = (uint32_t)bytes64;
            if (family == kRealChromosome || family == kIntegerChromosome) {
                ChromosomeDescriptor d{};
                d.resolution = (int32_t)resolution;
                d.dataOffset = (int32_t)offset;
                if (family == kIntegerChromosome) {
                    SetIntegerBounds(d, IntegerBoundsOf((int32_t)Get32(rec + kAtB),
                                                        (int32_t)Get32(rec + kAtA)));
                } else {
                    d.maxValue = GetFloat(rec + kAtA);
                    d.minValue = GetFloat(rec + kAtB);
                }
                v.curChromosomes[c] = v.nextChromosomes[c] = d;
                ++c;
            } else if (family == kPool) {
                PoolDescriptor d{(int32_t)Get32(rec + kAtC), GetFloat(rec + kAtA),
                                 GetFloat(rec + kAtB), (int32_t)resolution, (int32_t)offset};
                v.curPools[q] = v.nextPools[q] = d;
                ++q;
            } else {
                EnumDescriptor d{(uint16_t)Get32(rec + kAtA), (uint16_t)Get32(rec + kAtB),
                                 (int32_t)resolution, (int32_t)offset};
                v.curEnums[e] = v.nextEnums[e] = d;
                ++e;
            }
            CopyCodes(v.curBase + offset, b + in, bytes, width);
            std::memcpy(v.nextBase + offset, v.curBase + offset, bytes);
            offset += bytes;
            in += bytes;
        }
    }
    WriteBoth(p, generation, (uint16_t)Get16(b + kAtGeneration));
    WriteBoth(p, chromosomeCount, (uint16_t)l.chromosomes);
    WriteBoth(p, poolCount, (uint16_t)l.pools);
    WriteBoth(p, enumCount, (uint16_t)l.enums);
    WriteBoth(p, stagnationCount, (uint16_t)Get16(b + kAtStagnationCount));
    WriteBoth(p, lastBestFitness, GetFloat(b + kAtLastBestFitness));
    /* Through the setters' own store; every value passed their test above. */
    ForEachSetting([&](auto s) {
        using S = decltype(s);
        StoreSetting<S::kId>(p, GetValue<typename S::Value>(b + S::kImageOffset));
    });
}

} // namespace

} // namespace tesmo::image

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL LoadPopulation(int16_t *population, const uint8_t *buffer,
                                                      int32_t *length) {
    TESMO_ENTER();
    int p = *population;
    const int32_t bytes = *length;
    if (p < 0 || p >= kPopulationSlots || CurrentRecord(p).inUse) return StatusBadPopulation;
    image::Layout layout;
    if (bytes < 0 || !image::CheckImage(buffer, (uint32_t)bytes, &layout)) return StatusBadImage;
    if (!CreatePopulation(p, (int)layout.n)) return StatusOutOfMemory;
    uint32_t firstColumn = CurrentRecord(p).blockSize;
    if (layout.columnBytes != 0 && !GrowStorage(p, layout.columnBytes, &firstColumn)) {
        DiscardPopulation(p);
        return StatusOutOfMemory;
    }
    image::Build(p, buffer, layout, firstColumn);
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}
