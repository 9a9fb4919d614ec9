/*
 * slot.h - the state of one population slot that every operation tests
 * first: in use or free, busy or not.
 *
 * An operation validates the population before any of its own arguments:
 * one that only reads needs the slot in use, one that changes it needs the
 * slot in use and not busy.  These read the records and the busy depth
 * only, so they sit here, below every layer that has an operation on a
 * population (population/ itself included).
 *
 * Busy marker.  MakeChromosome, MakeEnumChromosome and Reproduce run the
 * host's message handlers in the middle of their work.  While they do, the
 * population they work on is marked busy: a nested call that would change it
 * gets StatusPopulationBusy, a nested read is served (it sees the state
 * before the interrupted call), and other populations are not affected.
 */
#ifndef TESMO_POPULATION_SLOT_H
#define TESMO_POPULATION_SLOT_H

#include <cstdint>

#include "tesmo32.h"
#include "limits.h"

namespace tesmo {

/* The status every operation returns: StatusOk or a refusal of tesmo32.h. */
using StatusCode = int16_t;

/* True when p names a slot in 0..127 whose current record is in use. */
bool PopulationInUse(int p);

/* Marks population p busy for the life of the scope.  Scopes may nest
 * (a nested call on another population marks that one). */
class BusyScope {
public:
    explicit BusyScope(int p);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
private:
    int population_;
};

/* The first test of every operation that changes a population: the slot
 * must be in use and not busy.  Returns StatusOk or the refusal. */
StatusCode CheckWritablePopulation(int p);

/* The first test of every operation that only reads a population. */
inline StatusCode CheckReadablePopulation(int p) {
    return PopulationInUse(p) ? StatusOk : StatusBadPopulation;
}

} // namespace tesmo

#endif
