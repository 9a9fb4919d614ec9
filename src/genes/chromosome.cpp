/*
 * chromosome.cpp - scalar chromosomes: declare, read, write.
 *
 * A declaration appends one column of N codes to both blocks and fills it
 * at random, the same code in both.  The fill pumps messages once per
 * individual (or every k-th, SetPumpInterval), so a host declaring
 * thousands of genes keeps its windows alive; meanwhile the population is
 * busy and the new chromosome is not yet counted, so a nested read sees the
 * population as it was.
 *
 * Draws of the fill, per individual: 8-bit one (r & 0xFF), integer one
 * (IndexDraw(intSpan + 1)), 16-bit real two, 32-bit real four.
 */
#include "limits.h"
#include "assertions.h"
#include "frame/checks.h"
#include "frame/frame.h"
#include "genes/encoding.h"
#include "genes/fill.h"
#include "random/random.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL MakeChromosome(int16_t *population, int16_t *chromosome,
                                                      int16_t *resolution, float *upper,
                                                      float *lower, int16_t *integer) {
    TESMO_ENTER();
    int p = *population, c = *chromosome, res = *resolution, isInteger = *integer != 0;
    float hi = *upper, lo = *lower;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    PopulationRecord &rec = CurrentRecord(p);
    if (c != rec.chromosomeCount || c >= kMaxChromosomes) return StatusBadChromosome;
    if (!RealRangeAccepted(hi, lo)) return StatusBadRange;
    if (isInteger) {
        if (hi > (float)kMaxIntegerBound || hi < (float)kMinIntegerBound ||
            lo > (float)kMaxIntegerBound || lo < (float)kMinIntegerBound ||
            (double)hi - (double)lo < 1.0)
            return StatusBadRange;
        res = kIntegerResolution;
    }
    if (!ResolutionAccepted(res)) return StatusBadResolution;

    const int n = rec.populationSize;
    const uint32_t w = CodeBytes(res);
    uint32_t offset;
    if (!GrowStorage(p, (uint32_t)n * w, &offset)) return StatusOutOfMemory;

    ChromosomeDescriptor d{};
    d.resolution = res;
    d.dataOffset = (int32_t)offset;
    if (isInteger) {
        SetIntegerBounds(d, DeriveIntegerBounds(hi, lo));
    } else {
        d.maxValue = hi;
        d.minValue = lo;
    }
    {
        BusyScope busy(p);
        LockedPopulation view(p);
        view->curChromosomes[c] = d;
        view->nextChromosomes[c] = d;
        unsigned char *cur = view->curBase + offset, *next = view->nextBase + offset;
        PumpPoints pump;
        for (int i = 0; i < n; ++i) {
            pump.Point();
            uint32_t code = isInteger ? IndexDraw((uint32_t)d.intSpan + 1) : RandomRealCode(res);
            StoreCode(cur + i * w, w, code);
            StoreCode(next + i * w, w, code);
        }
    }
    WriteBoth(p, chromosomeCount, (uint16_t)(c + 1));
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetChromosome(int16_t *population, int16_t *individual,
                                                     int16_t *chromosome, float *value) {
    TESMO_ENTER();
    int p = *population, i = *individual, c = *chromosome;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckChromosome(p, c)) return s;
    LockedPopulation view(p);
    const ChromosomeDescriptor &d = view->curChromosomes[c];
    uint32_t w = CodeBytes(d.resolution);
    *value = DecodeChromosome(d, LoadCode(view->curBase + d.dataOffset + i * w, w));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutChromosome(int16_t *population, int16_t *individual,
                                                     int16_t *chromosome, float *value) {
    TESMO_ENTER();
    int p = *population, i = *individual, c = *chromosome;
    float v = *value;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckChromosome(p, c)) return s;
    LockedPopulation view(p);
    const ChromosomeDescriptor &d = view->curChromosomes[c];
    uint32_t w = CodeBytes(d.resolution);
    if (!ChromosomeValueFits(d, v)) return StatusValueOutOfRange;
    StoreCode(view->curBase + d.dataOffset + i * w, w, EncodeChromosome(d, v));
    return StatusOk;
}
