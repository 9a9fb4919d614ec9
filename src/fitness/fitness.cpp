/*
 * fitness.cpp - the fitness store of the current generation and its two
 * statistics.
 *
 * Fitness values are stored and returned as raw 32-bit patterns: the
 * library never judges a host's numbers here (negative zero, infinities and
 * NaN payloads survive); the generation step decides what it can breed from.
 * The mean is the single-precision running sum in ascending order divided
 * by N, bit for bit what plain float arithmetic in that order gives.
 */
#include <cstring>

#include "limits.h"
#include "frame/checks.h"
#include "frame/frame.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL PutFitness(int16_t *population, int16_t *individual,
                                                  float *fitness) {
    TESMO_ENTER();
    int p = *population, i = *individual;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    LockedPopulation view(p);
    std::memcpy(&view->curFitness[i], fitness, 4);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL GetFitness(int16_t *population, int16_t *individual,
                                                  float *fitness) {
    TESMO_ENTER();
    int p = *population, i = *individual;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    if (StatusCode s = CheckIndividual(p, i)) return s;
    LockedPopulation view(p);
    std::memcpy(fitness, &view->curFitness[i], 4);
    return StatusOk;
}

/* FindBest: an individual takes over unless the running best is greater
 * than or equal to it.  For numbers that is "strictly larger", so the
 * lowest index wins ties; a NaN takes over (nothing compares with it), and
 * the individual right after a NaN takes over from it. */
extern "C" TESMO_API int16_t TESMO_CALL FindBest(int16_t *population, int16_t *individual,
                                                float *fitness) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    LockedPopulation view(p);
    const int n = CurrentRecord(p).populationSize;
    float best = BestStart();
    int bestIndex = 0;
    for (int i = 0; i < n; ++i) {
        float f = view->curFitness[i];
        if (!(best >= f)) {
            best = f;
            bestIndex = i;
        }
    }
    *individual = (int16_t)bestIndex;
    std::memcpy(fitness, &best, 4);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL CalcMeanFitness(int16_t *population, float *mean) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    *mean = 0.0f;
    LockedPopulation view(p);
    const int n = CurrentRecord(p).populationSize;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum = view->curFitness[i] + sum;
    *mean = sum / (float)n;
    return StatusOk;
}
