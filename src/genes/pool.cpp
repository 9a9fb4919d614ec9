/*
 * pool.cpp - chromosome pools: a vector of real values per individual.
 *
 * A pool is coded element by element like a real scalar chromosome, in one
 * column ordered by individual then element, so an individual's vector is
 * one contiguous run.  The fill does not pump messages: it is a tight loop
 * over N x elementCount codes, and a host needing responsiveness declares
 * smaller pools.  PutChromosomePool validates and stores element by
 * element, so a refused element leaves the ones before it stored.
 *
 * The fill runs on batched draws (FillRealCodes, random_batch.h) unless
 * the plain path is forced; the plain loop beside it is the oracle.  The
 * workload that shaped it: 2000 x 10000 32-bit codes, 80 million draws.
 */
#include "limits.h"
#include "assertions.h"
#include "frame/checks.h"
#include "frame/frame.h"
#include "genes/encoding.h"
#include "genes/fill.h"
#include "random/random.h"
#include "random/random_batch.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL MakeChromosomePool(int16_t *population, int16_t *pool,
                                                          int16_t *elementCount,
                                                          int16_t *resolution, float *upper,
                                                          float *lower) {
    TESMO_ENTER();
    int p = *population, q = *pool, count = *elementCount, res = *resolution;
    float hi = *upper, lo = *lower;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    PopulationRecord &rec = CurrentRecord(p);
    if (q != rec.poolCount || q >= kMaxPools) return StatusBadPool;
    if (!PoolLengthAccepted(count)) return StatusBadPoolLength;
    if (!RealRangeAccepted(hi, lo)) return StatusBadPoolRange;
    if (!ResolutionAccepted(res)) return StatusBadPoolResolution;

    const uint32_t n = rec.populationSize, w = CodeBytes(res);
    uint32_t offset;
    /* The fill below writes every code of the new column in both blocks. */
    if (!GrowStorage(p, n * (uint32_t)count * w, &offset, false)) return StatusOutOfMemory;

    PoolDescriptor d{count, hi, lo, res, (int32_t)offset};
    {
        LockedPopulation view(p);
        view->curPools[q] = d;
        view->nextPools[q] = d;
        unsigned char *cur = view->curBase + offset, *next = view->nextBase + offset;
        const uint32_t codes = n * (uint32_t)count;
        const fast::Path path = fast::ActivePath();
        if (path != fast::Path::Plain) {
            SeedRandom(fast::FillRealCodes(path, cur, next, codes, res, randomState));
        } else {
            for (uint32_t k = 0; k < codes; ++k) {
                uint32_t code = RandomRealCode(res);
                StoreCode(cur + k * w, w, code);
                StoreCode(next + k * w, w, code);
            }
        }
    }
    WriteBoth(p, poolCount, (uint16_t)(q + 1));
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetChromosomePool(int16_t *population, int16_t *individual,
                                                         int16_t *pool, float *values) {
    TESMO_ENTER();
    int p = *population, i = *individual, q = *pool;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckPool(p, q)) return s;
    LockedPopulation view(p);
    const PoolDescriptor &d = view->curPools[q];
    const uint32_t w = CodeBytes(d.resolution);
    const unsigned char *codes = view->curBase + d.dataOffset + (uint32_t)i * d.elementCount * w;
    for (int j = 0; j < d.elementCount; ++j)
        values[j] = DecodeReal(d.maxValue, d.minValue, d.resolution, LoadCode(codes + j * w, w));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutChromosomePool(int16_t *population, int16_t *individual,
                                                         int16_t *pool, float *values) {
    TESMO_ENTER();
    int p = *population, i = *individual, q = *pool;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckPool(p, q)) return s;
    LockedPopulation view(p);
    const PoolDescriptor &d = view->curPools[q];
    const uint32_t w = CodeBytes(d.resolution);
    unsigned char *codes = view->curBase + d.dataOffset + (uint32_t)i * d.elementCount * w;
    for (int j = 0; j < d.elementCount; ++j) {
        float v = values[j];
        if (!PoolValueFits(d, v)) return StatusPoolValueOutOfRange;
        StoreCode(codes + j * w, w, EncodeReal(d.maxValue, d.minValue, d.resolution, v));
    }
    return StatusOk;
}
