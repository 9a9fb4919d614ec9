/*
 * settings.cpp - the five setters of the breeding settings, and the value
 * the generation step breeds with.
 *
 * A setter tests its arguments one at a time, in argument order, and stores
 * each into both records as soon as it passes, so a refusal of a later
 * argument keeps the earlier ones (StoreSettings).  Each test and store is
 * the setting's own (StoreSetting, population/breeding_settings.h, where
 * every setting's rule and refusal are listed), the one a loaded image
 * goes through too.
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

/* A setter after its thread guard: the population first, then each
 * argument in turn (StoreSettings). */
template <Setting... Ids>
static StatusCode Set(const int16_t *population,
                      const typename SettingOf<Ids>::Value *...values) {
    const int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    return StoreSettings<Ids...>(p, values...);
}

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL SetStrategy(int16_t *population, int16_t *strategy,
                                                   float *generationGap, float *scaling) {
    TESMO_ENTER();
    return Set<Setting::strategy, Setting::generationGap, Setting::scalingMultiple>(
        population, strategy, generationGap, scaling);
}

extern "C" TESMO_API int16_t TESMO_CALL SetOperators(int16_t *population, int16_t *kind,
                                                    float *crossover, float *mutation) {
    TESMO_ENTER();
    return Set<Setting::crossoverKind, Setting::crossoverProbability,
               Setting::mutationProbability>(population, kind, crossover, mutation);
}

extern "C" TESMO_API int16_t TESMO_CALL SetEnumOperators(int16_t *population, int16_t *kind,
                                                        float *crossover, float *mutation) {
    TESMO_ENTER();
    return Set<Setting::enumOperatorKind, Setting::enumCrossoverProbability,
               Setting::enumMutationProbability>(population, kind, crossover, mutation);
}

extern "C" TESMO_API int16_t TESMO_CALL SetDiversity(int16_t *population, float *probability,
                                                    float *amplitude) {
    TESMO_ENTER();
    return Set<Setting::diversityProbability, Setting::diversityAmplitude>(population,
                                                                           probability, amplitude);
}

extern "C" TESMO_API int16_t TESMO_CALL SetExtinction(int16_t *population, int16_t *threshold,
                                                     float *rate) {
    TESMO_ENTER();
    return Set<Setting::extinctionThreshold, Setting::extinctionRate>(population, threshold, rate);
}
