/*
 * settings.cpp - the five setters of the breeding settings, and the value
 * the generation step breeds with.
 *
 * A setter tests its arguments one at a time, in argument order, and stores
 * each into both records as soon as it passes, so a refusal of a later
 * argument keeps the earlier ones.  Float tests are single-precision
 * acceptance tests: -0.0 passes a bound closed at 0 and is stored as
 * received, an open bound refuses both zeros, and NaN and infinities pass
 * no test.  Setters work on the records alone and never lock.
 *
 * The generation step does not read the settings where it uses them: it
 * takes them from the record once, as one BreedSettings value, with the
 * firing limit of each probability worked out.
 */
#include "evolution/breeding.h"
#include "frame/frame.h"
#include "population/record.h"
#include "platform/call_guard.h"

namespace tesmo {

BreedSettings GenerationSettings(const PopulationRecord &rec) {
    BreedSettings s;
    s.crossover = MakeChance(rec.crossoverProbability);
    s.mutation = MakeChance(rec.mutationProbability);
    s.enumCrossover = MakeChance(rec.enumCrossoverProbability);
    s.enumMutation = MakeChance(rec.enumMutationProbability);
    s.mappedEnumCrossover = rec.enumOperatorKind == 1;
    s.diversityProbability = rec.diversityProbability;
    s.diversityAmplitude = rec.diversityAmplitude;
    s.scalingMultiple = rec.scalingMultiple;
    return s;
}

BreedSettings RestartSettings(const PopulationRecord &rec) {
    BreedSettings s = GenerationSettings(rec);
    s.mutation = MakeChance(rec.extinctionRate);
    s.enumMutation = s.mutation;
    return s;
}

/* 0 <= v <= 1 */
static bool ClosedUnit(float v) { return v >= 0.0f && v <= 1.0f; }
/* 0 < v <= 1 */
static bool OpenUnit(float v) { return v > 0.0f && v <= 1.0f; }

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL SetStrategy(int16_t *population, int16_t *strategy,
                                                   float *generationGap, float *scaling) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (*strategy != 0 && *strategy != 1) return StatusBadStrategy;
    WriteBoth(p, strategy, (int32_t)*strategy);
    if (!OpenUnit(*generationGap)) return StatusBadGenerationGap;
    WriteBoth(p, generationGap, *generationGap);
    if (!(*scaling > 1.0f && *scaling <= 100.0f)) return StatusBadScaling;
    WriteBoth(p, scalingMultiple, *scaling);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SetOperators(int16_t *population, int16_t *kind,
                                                    float *crossover, float *mutation) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (*kind != 1) return StatusBadCrossoverKind;
    WriteBoth(p, crossoverKind, (int32_t)*kind);
    if (!ClosedUnit(*crossover)) return StatusBadCrossoverProbability;
    WriteBoth(p, crossoverProbability, *crossover);
    if (!ClosedUnit(*mutation)) return StatusBadMutationProbability;
    WriteBoth(p, mutationProbability, *mutation);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SetEnumOperators(int16_t *population, int16_t *kind,
                                                        float *crossover, float *mutation) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (*kind != 0 && *kind != 1) return StatusBadEnumOperatorKind;
    WriteBoth(p, enumOperatorKind, (int32_t)*kind);
    if (!OpenUnit(*crossover)) return StatusBadEnumCrossoverProbability;
    WriteBoth(p, enumCrossoverProbability, *crossover);
    if (!ClosedUnit(*mutation)) return StatusBadEnumMutationProbability;
    WriteBoth(p, enumMutationProbability, *mutation);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SetDiversity(int16_t *population, float *probability,
                                                    float *amplitude) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (!ClosedUnit(*probability)) return StatusBadDiversityProbability;
    WriteBoth(p, diversityProbability, *probability);
    if (!ClosedUnit(*amplitude)) return StatusBadDiversityAmplitude;
    WriteBoth(p, diversityAmplitude, *amplitude);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL SetExtinction(int16_t *population, int16_t *threshold,
                                                     float *rate) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (*threshold < 0) return StatusBadExtinctionThreshold;
    WriteBoth(p, extinctionThreshold, (uint16_t)*threshold);
    if (!ClosedUnit(*rate)) return StatusBadExtinctionRate;
    WriteBoth(p, extinctionRate, *rate);
    return StatusOk;
}
