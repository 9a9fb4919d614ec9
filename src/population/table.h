/*
 * table.h - making and unmaking a population, for the operations that
 * create one: MakePopulation, and LoadPopulation, which builds a saved
 * population in a free slot; and the release of every one at unload.
 */
#ifndef TESMO_POPULATION_TABLE_H
#define TESMO_POPULATION_TABLE_H

namespace tesmo {

/* Claim the free slot p for n individuals (4..2000): reserve the fixed
 * regions of both blocks, set every setting to its default, and zero every
 * fitness.  False when a reservation is refused, with the slot left free
 * and holding no storage. */
bool CreatePopulation(int p, int n);

/* Release whatever storage slot p holds and mark it free; for a creation
 * that fails part-way, so the platform's answer does not matter. */
void DiscardPopulation(int p);

/* Release the blocks of every slot that holds any and mark every slot free:
 * the library is being unloaded from a process that goes on running. */
void ReleaseEveryPopulation();

} // namespace tesmo

#endif
