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
 *     RecordsAgree states it, asserted after every operation that writes
 *     a record (TESMO_ASSERT, assertions.h);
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
#include <cstring>

#include "limits.h"
#include "platform/platform.h"

namespace tesmo {

/* X(type, field, shared): every field of the control record, in order.
 * shared is 1 for a field the two records of a population must agree in,
 * 0 for the two that name each record's own block. */
#define TESMO_RECORD_FIELDS(X)                                                                     \
    X(int32_t, inUse, 1)                                                                           \
    X(platform::BlockHandle, blockHandle, 0)                                                       \
    X(unsigned char *, blockBase, 0) /* valid only while locked */                                 \
    X(uint32_t, blockSize, 1)                                                                      \
    X(uint16_t, generation, 1)                                                                     \
    X(uint16_t, populationSize, 1)                                                                 \
    X(float, generationGap, 1)                                                                     \
    X(float, scalingMultiple, 1)                                                                   \
    X(uint32_t, fitnessOffset, 1)                                                                  \
    X(uint32_t, rankOffset, 1)                                                                     \
    X(int32_t, crossoverKind, 1)                                                                   \
    X(int32_t, strategy, 1)                                                                        \
    X(float, crossoverProbability, 1)                                                              \
    X(float, mutationProbability, 1)                                                               \
    X(float, diversityProbability, 1)                                                              \
    X(float, diversityAmplitude, 1)                                                                \
    X(uint16_t, chromosomeCount, 1)                                                                \
    X(uint32_t, chromosomeTableOffset, 1)                                                          \
    X(uint16_t, poolCount, 1)                                                                      \
    X(uint32_t, poolTableOffset, 1)                                                                \
    X(int32_t, enumOperatorKind, 1)                                                                \
    X(float, enumCrossoverProbability, 1)                                                          \
    X(float, enumMutationProbability, 1)                                                           \
    X(uint16_t, enumCount, 1)                                                                      \
    X(uint32_t, enumTableOffset, 1)                                                                \
    X(float, lastBestFitness, 1)                                                                   \
    X(uint16_t, stagnationCount, 1)                                                                \
    X(uint16_t, extinctionThreshold, 1)                                                            \
    X(float, extinctionRate, 1)

struct PopulationRecord {
#define TESMO_RECORD_FIELD(type, field, shared) type field;
    TESMO_RECORD_FIELDS(TESMO_RECORD_FIELD)
#undef TESMO_RECORD_FIELD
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

/* The invariant above: the two records of population p agree, bit for
 * bit, in every shared field.  Asserted (TESMO_ASSERT) at the end of every
 * operation that writes a record. */
inline bool RecordsAgree(int p) {
    const PopulationRecord &a = CurrentRecord(p), &b = NextRecord(p);
    bool agree = true;
#define TESMO_RECORD_AGREE(type, field, shared)                                                    \
    agree = agree && (!(shared) || std::memcmp(&a.field, &b.field, sizeof(type)) == 0);
    TESMO_RECORD_FIELDS(TESMO_RECORD_AGREE)
#undef TESMO_RECORD_AGREE
    return agree;
}

/* Mark every slot of both tables free and holding no storage. */
void ClearPopulationTables();

/* Exchange the population's current and next record (end of Reproduce). */
void ExchangeRecords(int p);

} // namespace tesmo

#endif
