/*
 * checks.h - the argument checks that follow the population's.
 *
 * An operation on one individual's gene tests the individual, then the
 * gene's number; its whole-population twin tests only the gene's number.
 * Both sets of operations call these, so they refuse the same arguments
 * with the same statuses in the same order.  Each assumes p passed
 * CheckReadablePopulation or CheckWritablePopulation.
 */
#ifndef TESMO_FRAME_CHECKS_H
#define TESMO_FRAME_CHECKS_H

#include "frame/frame.h"
#include "population/record.h"

namespace tesmo {

inline StatusCode CheckIndividual(int p, int i) {
    return i < 0 || i >= CurrentRecord(p).populationSize ? StatusBadIndividual : StatusOk;
}

inline StatusCode CheckChromosome(int p, int c) {
    return c < 0 || c >= CurrentRecord(p).chromosomeCount ? StatusBadChromosome : StatusOk;
}

inline StatusCode CheckPool(int p, int q) {
    return q < 0 || q >= CurrentRecord(p).poolCount ? StatusBadPool : StatusOk;
}

inline StatusCode CheckEnum(int p, int e) {
    return e < 0 || e >= CurrentRecord(p).enumCount ? StatusBadEnumChromosome : StatusOk;
}

} // namespace tesmo

#endif
