/*
 * exchange.cpp - the fitness of every individual in one call.
 *
 * The twins of GetFitness and PutFitness over the whole array, in
 * individual order.  Values pass as raw 32-bit patterns, as single values
 * do; a Put has nothing to refuse beyond the population.
 */
#include <cstring>

#include "frame/frame.h"
#include "population/record.h"
#include "population/storage.h"
#include "platform/call_guard.h"

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL GetAllFitness(int16_t *population, float *values) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckReadablePopulation(p)) return s;
    LockedPopulation view(p);
    std::memcpy(values, view->curFitness, 4u * CurrentRecord(p).populationSize);
    return StatusOk;
}

extern "C" TESMO_API int16_t TESMO_CALL PutAllFitness(int16_t *population, float *values) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    LockedPopulation view(p);
    std::memcpy(view->curFitness, values, 4u * CurrentRecord(p).populationSize);
    return StatusOk;
}
