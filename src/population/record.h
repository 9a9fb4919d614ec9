/*
 * record.h - the population table and the control record of a population.
 *
 * There are two tables of 128 records, the current and the next.  Each
 * population has one record in each, at its slot number; each record owns
 * one storage block.  The current record's block holds the generation the
 * host reads and evaluates, the next record's block the one Reproduce
 * breeds; a successful Reproduce exchanges the two records whole.
 *
 * Invariants:
 *   - a slot is in use exactly when its current record's inUse is nonzero,
 *     and its next record says the same;
 *   - the two records agree in every field but blockHandle and blockBase,
 *     so every writer of a setting or counter writes both (WriteBoth);
 *   - both blocks have the same size and layout, so one offset serves both;
 *   - a free slot holds no storage (both handles 0).
 *
 * The interface reports the record as 108 bytes, its size with 32-bit
 * handles and addresses; this layout holds native handles and is not
 * reported.
 */
#ifndef TESMO_POPULATION_RECORD_H
#define TESMO_POPULATION_RECORD_H

#include <cstdint>

#include "limits.h"
#include "platform/platform.h"

namespace tesmo {

struct PopulationRecord {
    int32_t inUse;
    platform::BlockHandle blockHandle;
    unsigned char *blockBase; /* valid only while locked */
    uint32_t blockSize;
    uint16_t generation;
    uint16_t populationSize;
    float generationGap;
    float scalingMultiple;
    uint32_t fitnessOffset;
    uint32_t rankOffset;
    int32_t crossoverKind;
    int32_t strategy;
    float crossoverProbability;
    float mutationProbability;
    float diversityProbability;
    float diversityAmplitude;
    uint16_t chromosomeCount;
    uint32_t chromosomeTableOffset;
    uint16_t poolCount;
    uint32_t poolTableOffset;
    int32_t enumOperatorKind;
    float enumCrossoverProbability;
    float enumMutationProbability;
    uint16_t enumCount;
    uint32_t enumTableOffset;
    float lastBestFitness;
    uint16_t stagnationCount;
    uint16_t extinctionThreshold;
    float extinctionRate;
};

/* Sizes the interface reports (GetSize), fixed by the 32-bit layout. */
constexpr int16_t kReportedChromosomeDescriptorSize = 36;
constexpr int16_t kReportedEnumDescriptorSize = 12;
constexpr int16_t kReportedRecordSize = 108;
constexpr int16_t kReportedTablesSize = 2 * kPopulationSlots * kReportedRecordSize;
static_assert(2 * kPopulationSlots * kReportedRecordSize <= 32767);

/* Table 0 is the current table, table 1 the next. */
extern PopulationRecord populationTables[2][kPopulationSlots];

inline PopulationRecord &CurrentRecord(int p) { return populationTables[0][p]; }
inline PopulationRecord &NextRecord(int p) { return populationTables[1][p]; }

/* Assign one field in both records of population p. */
#define WriteBoth(p, field, value)                                             \
    do {                                                                       \
        auto v_ = (value);                                                     \
        ::tesmo::CurrentRecord(p).field = v_;                                  \
        ::tesmo::NextRecord(p).field = v_;                                     \
    } while (0)

/* Mark every slot of both tables free and holding no storage. */
void ClearPopulationTables();

/* Exchange the population's current and next record (end of Reproduce). */
void ExchangeRecords(int p);

} // namespace tesmo

#endif
