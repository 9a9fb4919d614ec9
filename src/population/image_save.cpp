/*
 * image_save.cpp - GetPopulationImageSize and SavePopulation.
 *
 * Saving only reads: it is served while the population is busy, like any
 * read, and then shows the population as a read would (a gene being
 * declared is not counted yet).  The genes go out in order of declaration,
 * found by merging the three descriptor tables on their data offsets: each
 * table is already in that order, and the merge needs no scratch memory.
 */
#include <cstring>

#include "population/breeding_settings.h"
#include "population/descriptors.h"
#include "population/image.h"
#include "population/record.h"
#include "population/slot.h"
#include "population/storage.h"
#include "platform/call_guard.h"

namespace tesmo::image {

namespace {

/* One gene as the image sees it: its record and its column. */
struct Gene {
    uint16_t family, resolution; /* the record's fields (an enum's kind as its resolution) */
    uint32_t a, b, c;
    uint32_t dataOffset, columnBytes, codeBytes;
};

/* Walks the genes of a locked population in order of declaration. */
class GeneWalk {
public:
    GeneWalk(const PopulationRecord &r, const PopulationView &v) : r_(r), v_(v) {}

    bool Next(Gene *g) {
        const uint32_t none = 0xFFFFFFFFu;
        uint32_t oc = c_ < r_.chromosomeCount ? (uint32_t)v_.curChromosomes[c_].dataOffset : none;
        uint32_t op = q_ < r_.poolCount ? (uint32_t)v_.curPools[q_].dataOffset : none;
        uint32_t oe = e_ < r_.enumCount ? (uint32_t)v_.curEnums[e_].dataOffset : none;
        const uint32_t n = r_.populationSize;
        if (oc == none && op == none && oe == none) return false;
        if (oc < op && oc < oe) {
            const ChromosomeDescriptor &d = v_.curChromosomes[c_++];
            g->codeBytes = CodeBytes(d.resolution);
            g->columnBytes = n * g->codeBytes;
            g->resolution = (uint16_t)d.resolution;
            g->c = 0;
            if (d.isInteger) {
                g->family = kIntegerChromosome;
                g->a = (uint32_t)d.intMax;
                g->b = (uint32_t)d.intMin;
            } else {
                g->family = kRealChromosome;
                g->a = std::bit_cast<uint32_t>(d.maxValue);
                g->b = std::bit_cast<uint32_t>(d.minValue);
            }
            g->dataOffset = oc;
        } else if (op < oe) {
            const PoolDescriptor &d = v_.curPools[q_++];
            g->family = kPool;
            g->resolution = (uint16_t)d.resolution;
            g->a = std::bit_cast<uint32_t>(d.maxValue);
            g->b = std::bit_cast<uint32_t>(d.minValue);
            g->c = (uint32_t)d.elementCount;
            g->codeBytes = CodeBytes(d.resolution);
            g->columnBytes = n * g->c * g->codeBytes;
            g->dataOffset = op;
        } else {
            const EnumDescriptor &d = v_.curEnums[e_++];
            g->family = kEnum;
            g->resolution = (uint16_t)d.kind;
            g->a = d.valueCount;
            g->b = d.length;
            g->c = 0;
            g->codeBytes = 2;
            g->columnBytes = n * d.length * 2u;
            g->dataOffset = oe;
        }
        return true;
    }

private:
    const PopulationRecord &r_;
    const PopulationView &v_;
    uint32_t c_ = 0, q_ = 0, e_ = 0;
};

uint32_t ImageBytes(const PopulationRecord &r, const PopulationView &v) {
    uint64_t total = kHeaderBytes + 8ull * r.populationSize + kCrcBytes;
    GeneWalk walk(r, v);
    Gene g;
    while (walk.Next(&g)) total += kGeneRecordBytes + g.columnBytes;
    /* Below the block size, which is capped at 0x7FFFFFFF: the records are
     * smaller than the descriptor tables they stand for. */
    return (uint32_t)total;
}

/* The settings fill the header's bytes from the extinction threshold to
 * the last best fitness, each byte once. */
constexpr bool SettingsTileTheHeader() {
    constexpr uint32_t first = kAtStagnationCount + 2, end = kAtLastBestFitness;
    uint64_t used = 0;
    bool inside = true;
    ForEachSetting([&](auto s) {
        using S = decltype(s);
        for (uint32_t k = 0; k < sizeof(typename S::Value); ++k) {
            const uint32_t at = S::kImageOffset + k;
            if (at < first || at >= end || (used >> (at - first) & 1u)) inside = false;
            else used |= 1ull << (at - first);
        }
    });
    return inside && used == (1ull << (end - first)) - 1u;
}
static_assert(SettingsTileTheHeader());

void WriteImage(const PopulationRecord &r, const PopulationView &v, uint32_t total,
                unsigned char *out) {
    std::memcpy(out + kAtMagic, kMagic, 8);
    Put16(out + kAtVersion, kVersion);
    Put16(out + kAtReserved, 0);
    Put32(out + kAtImageBytes, total);
    Put16(out + kAtPopulationSize, r.populationSize);
    Put16(out + kAtGeneration, r.generation);
    Put16(out + kAtChromosomeCount, r.chromosomeCount);
    Put16(out + kAtPoolCount, r.poolCount);
    Put16(out + kAtEnumCount, r.enumCount);
    Put16(out + kAtStagnationCount, r.stagnationCount);
    PutFloat(out + kAtLastBestFitness, r.lastBestFitness);
    ForEachSetting([&](auto s) {
        using S = decltype(s);
        PutValue(out + S::kImageOffset, SettingValue<S>(r));
    });

    unsigned char *at = out + kHeaderBytes;
    {
        GeneWalk walk(r, v);
        Gene g;
        while (walk.Next(&g)) {
            Put16(at + kAtFamily, g.family);
            Put16(at + kAtResolution, g.resolution);
            Put32(at + kAtA, g.a);
            Put32(at + kAtB, g.b);
            Put32(at + kAtC, g.c);
            at += kGeneRecordBytes;
        }
    }
    const uint32_t n = r.populationSize;
    CopyCodes(at, (const unsigned char *)v.curFitness, 4 * n, 4);
    at += 4 * n;
    CopyCodes(at, (const unsigned char *)v.nextFitness, 4 * n, 4);
    at += 4 * n;
    {
        GeneWalk walk(r, v);
        Gene g;
        while (walk.Next(&g)) {
            CopyCodes(at, v.curBase + g.dataOffset, g.columnBytes, g.codeBytes);
            at += g.columnBytes;
        }
    }
    Put32(at, Crc32(0, out, total - kCrcBytes));
}

} // namespace

} // namespace tesmo::image

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL GetPopulationImageSize(int16_t *population,
                                                              int32_t *bytes) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    LockedPopulation view(p);
    *bytes = (int32_t)image::ImageBytes(CurrentRecord(p), view.view());
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SavePopulation(int16_t *population, uint8_t *buffer,
                                                      int32_t *capacity) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    LockedPopulation view(p);
    const uint32_t total = image::ImageBytes(CurrentRecord(p), view.view());
    const int32_t room = *capacity;
    *capacity = (int32_t)total;
    if (room < 0 || (uint32_t)room < total) return StatusBufferTooSmall;
    image::WriteImage(CurrentRecord(p), view.view(), total, buffer);
    return StatusOk;
}
