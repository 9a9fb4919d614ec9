/*
 * enum.cpp - enum chromosomes: sequences of symbols 0..valueCount-1.
 *
 * Kind 0 draws every symbol freely.  Kind 1 walks the full-period sequence
 * x = (29x + 31) mod M, M the smallest power of two not below the value
 * count, skipping values at or above the count: every symbol then occurs
 * once per period, so an individual holds distinct symbols, a permutation
 * when the length equals the value count.  Either kind is then shuffled by
 * 2 x length exchanges.  Value counts above 32768 use M = 65536, which keeps
 * the full period.
 *
 * Draws per individual: the start value (both kinds), one per position for
 * kind 0, then for each exchange one for a and one or more for b.
 */
#include <cstring>

#include "limits.h"
#include "assertions.h"
#include "frame/checks.h"
#include "frame/frame.h"
#include "random/random.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

namespace tesmo {

static uint32_t SequenceModulus(uint32_t valueCount) {
    uint32_t m = 1;
    while (m < valueCount) m <<= 1; /* up to 65536 */
    return m;
}

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL MakeEnumChromosome(int16_t *population, int16_t *number,
                                                          uint16_t *valueCount, int16_t *length,
                                                          int16_t *kind) {
    TESMO_ENTER();
    int p = *population, e = *number, len = *length, k = *kind;
    uint32_t values = *valueCount;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    PopulationRecord &rec = CurrentRecord(p);
    if (e != rec.enumCount || e >= kMaxEnums) return StatusBadEnumChromosome;
    if (!EnumValueCountAccepted(values)) return StatusBadEnumRange;
    if (!EnumLengthAccepted(len)) return StatusBadEnumLength;
    if (!EnumKindAccepted(k)) return StatusBadEnumKind;

    const uint32_t n = rec.populationSize;
    uint32_t offset;
    if (!GrowStorage(p, 2u * (uint32_t)len * n, &offset)) return StatusOutOfMemory;

    EnumDescriptor d{(uint16_t)values, (uint16_t)len, k, (int32_t)offset};
    const uint32_t m = SequenceModulus(values);
    {
        BusyScope busy(p);
        LockedPopulation view(p);
        view->curEnums[e] = d;
        view->nextEnums[e] = d;
        /* An individual is built in a local buffer, then stored into both
         * blocks: columns may start at any byte offset. */
        unsigned char *cur = view->curBase + offset, *next = view->nextBase + offset;
        uint16_t s[kEnumBufferSymbols];
        PumpPoints pump;
        for (uint32_t i = 0; i < n; ++i) {
            pump.Point();
            uint32_t x = IndexDraw(values);
            for (int j = 0; j < len; ++j) {
                if (k == 0) {
                    s[j] = (uint16_t)IndexDraw(values);
                } else {
                    do x = (29u * x + 31u) & (m - 1);
                    while (x > values - 1);
                    s[j] = (uint16_t)x;
                }
            }
            for (int t = 0; t < 2 * len; ++t) {
                uint32_t a, b;
                DistinctPairDraw((uint32_t)len, &a, &b);
                uint16_t tmp = s[a];
                s[a] = s[b];
                s[b] = tmp;
            }
            std::memcpy(cur + 2u * i * (uint32_t)len, s, 2u * (uint32_t)len);
            std::memcpy(next + 2u * i * (uint32_t)len, s, 2u * (uint32_t)len);
        }
    }
    WriteBoth(p, enumCount, (uint16_t)(e + 1));
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetEnumChromosome(int16_t *population, int16_t *individual,
                                                         int16_t *number, uint16_t *values) {
    TESMO_ENTER();
    int p = *population, i = *individual, e = *number;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckEnum(p, e)) return s;
    LockedPopulation view(p);
    const EnumDescriptor &d = view->curEnums[e];
    const unsigned char *src = view->curBase + d.dataOffset + 2u * (uint32_t)i * d.length;
    std::memcpy(values, src, 2u * d.length);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutEnumChromosome(int16_t *population, int16_t *individual,
                                                         int16_t *number, uint16_t *values) {
    TESMO_ENTER();
    int p = *population, i = *individual, e = *number;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    if (StatusCode s = CheckEnum(p, e)) return s;
    LockedPopulation view(p);
    const EnumDescriptor &d = view->curEnums[e];
    unsigned char *dst = view->curBase + d.dataOffset + 2u * (uint32_t)i * d.length;
    std::memcpy(dst, values, 2u * d.length);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetEnumChromosomeParm(int16_t *population, int16_t *number,
                                                             uint16_t *valueCount,
                                                             uint16_t *length) {
    TESMO_ENTER();
    int p = *population, e = *number;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    if (StatusCode s = CheckEnum(p, e)) return s;
    LockedPopulation view(p);
    *valueCount = view->curEnums[e].valueCount;
    *length = view->curEnums[e].length;
    return StatusOk;
}
