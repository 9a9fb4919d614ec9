/*
 * exchange.cpp - one gene of every individual in one call.
 *
 * A host evaluating a whole generation would otherwise make N calls per
 * gene, and each call pays for its frame (validation, the lock bracket),
 * which in a scripting host costs far more than the work.  These read or
 * write the gene of every individual through one host array in individual
 * order, with the decoding and encoding rules of the single operations, so
 * a Get equals N single Gets bit for bit.
 *
 * A Put is all or nothing: it tests every value first, in individual order,
 * and stores only when all pass, so a refusal leaves the population as it
 * was (the single pool Put keeps the prefix it stored; a whole-population
 * Put that did so would leave the host unable to tell which individuals
 * changed).  Enum symbols are stored unchecked, as PutEnumChromosome does.
 */
#include <cstring>

#include "frame/checks.h"
#include "frame/frame.h"
#include "genes/encoding.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL GetAllChromosome(int16_t *population, int16_t *chromosome,
                                                        float *values) {
    TESMO_ENTER();
    int p = *population, c = *chromosome;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckChromosome(p, c)) return s;
    LockedPopulation view(p);
    const ChromosomeDescriptor &d = view->curChromosomes[c];
    const uint32_t w = CodeBytes(d.resolution);
    const unsigned char *codes = view->curBase + d.dataOffset;
    for (int i = 0; i < r.populationSize; ++i) values[i] = DecodeChromosome(d, LoadCode(codes + i * w, w));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutAllChromosome(int16_t *population, int16_t *chromosome,
                                                        float *values) {
    TESMO_ENTER();
    int p = *population, c = *chromosome;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckChromosome(p, c)) return s;
    LockedPopulation view(p);
    const ChromosomeDescriptor &d = view->curChromosomes[c];
    const int n = r.populationSize;
    for (int i = 0; i < n; ++i)
        if (!ChromosomeValueFits(d, values[i])) return StatusValueOutOfRange;
    const uint32_t w = CodeBytes(d.resolution);
    unsigned char *codes = view->curBase + d.dataOffset;
    for (int i = 0; i < n; ++i) StoreCode(codes + i * w, w, EncodeChromosome(d, values[i]));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetAllChromosomePool(int16_t *population, int16_t *pool,
                                                            float *values) {
    TESMO_ENTER();
    int p = *population, q = *pool;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckPool(p, q)) return s;
    LockedPopulation view(p);
    const PoolDescriptor &d = view->curPools[q];
    const uint32_t w = CodeBytes(d.resolution);
    const uint32_t count = (uint32_t)r.populationSize * (uint32_t)d.elementCount;
    const unsigned char *codes = view->curBase + d.dataOffset;
    for (uint32_t k = 0; k < count; ++k)
        values[k] = DecodeReal(d.maxValue, d.minValue, d.resolution, LoadCode(codes + k * w, w));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutAllChromosomePool(int16_t *population, int16_t *pool,
                                                            float *values) {
    TESMO_ENTER();
    int p = *population, q = *pool;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckPool(p, q)) return s;
    LockedPopulation view(p);
    const PoolDescriptor &d = view->curPools[q];
    const uint32_t count = (uint32_t)r.populationSize * (uint32_t)d.elementCount;
    for (uint32_t k = 0; k < count; ++k)
        if (!PoolValueFits(d, values[k])) return StatusPoolValueOutOfRange;
    const uint32_t w = CodeBytes(d.resolution);
    unsigned char *codes = view->curBase + d.dataOffset;
    for (uint32_t k = 0; k < count; ++k)
        StoreCode(codes + k * w, w, EncodeReal(d.maxValue, d.minValue, d.resolution, values[k]));
    return StatusOk;
}

/* The enum column is ordered by individual, then position, exactly as the
 * host array is: one copy each way. */
extern "C" TESMO_API int16_t TESMO_CALL GetAllEnumChromosome(int16_t *population, int16_t *number,
                                                            uint16_t *symbols) {
    TESMO_ENTER();
    int p = *population, e = *number;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckEnum(p, e)) return s;
    LockedPopulation view(p);
    const EnumDescriptor &d = view->curEnums[e];
    std::memcpy(symbols, view->curBase + d.dataOffset, 2u * d.length * (uint32_t)r.populationSize);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutAllEnumChromosome(int16_t *population, int16_t *number,
                                                            uint16_t *symbols) {
    TESMO_ENTER();
    int p = *population, e = *number;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    const PopulationRecord &r = CurrentRecord(p);
    if (StatusCode s = CheckEnum(p, e)) return s;
    LockedPopulation view(p);
    const EnumDescriptor &d = view->curEnums[e];
    std::memcpy(view->curBase + d.dataOffset, symbols, 2u * d.length * (uint32_t)r.populationSize);
    return StatusOk;
}
