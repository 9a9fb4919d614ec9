/*
 * settings.cpp - the five setters of the breeding settings, and the value
 * the generation step breeds with.
 *
 * A setter tests its arguments one at a time, in argument order, and stores
 * each into both records as soon as it passes, so a refusal of a later
 * argument keeps the earlier ones.  Each test and store is the setting's
 * own (StoreSetting, population/breeding_settings.h, where every setting's
 * rule and refusal are listed), the one a loaded image goes through too.
 * Setters work on the records alone and never lock.
 *
 * The generation step does not read the settings where it uses them: it
 * takes them from the record once, as one BreedSettings value, with the
 * firing limit of each probability worked out.
 */
#include "evolution/breeding.h"
#include "frame/frame.h"
#include "population/breeding_settings.h"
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

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL SetStrategy(int16_t *population, int16_t *strategy,
                                                   float *generationGap, float *scaling) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = StoreSetting<Setting::strategy>(p, *strategy)) return s;
    if (StatusCode s = StoreSetting<Setting::generationGap>(p, *generationGap)) return s;
    return StoreSetting<Setting::scalingMultiple>(p, *scaling);
}

extern "C" TESMO_API int16_t TESMO_CALL SetOperators(int16_t *population, int16_t *kind,
                                                    float *crossover, float *mutation) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = StoreSetting<Setting::crossoverKind>(p, *kind)) return s;
    if (StatusCode s = StoreSetting<Setting::crossoverProbability>(p, *crossover))
        return s;
    return StoreSetting<Setting::mutationProbability>(p, *mutation);
}

extern "C" TESMO_API int16_t TESMO_CALL SetEnumOperators(int16_t *population, int16_t *kind,
                                                        float *crossover, float *mutation) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = StoreSetting<Setting::enumOperatorKind>(p, *kind)) return s;
    if (StatusCode s = StoreSetting<Setting::enumCrossoverProbability>(p, *crossover))
        return s;
    return StoreSetting<Setting::enumMutationProbability>(p, *mutation);
}

extern "C" TESMO_API int16_t TESMO_CALL SetDiversity(int16_t *population, float *probability,
                                                    float *amplitude) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = StoreSetting<Setting::diversityProbability>(p, *probability))
        return s;
    return StoreSetting<Setting::diversityAmplitude>(p, *amplitude);
}

extern "C" TESMO_API int16_t TESMO_CALL SetExtinction(int16_t *population, int16_t *threshold,
                                                     float *rate) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    if (StatusCode s = StoreSetting<Setting::extinctionThreshold>(p, *threshold))
        return s;
    return StoreSetting<Setting::extinctionRate>(p, *rate);
}
