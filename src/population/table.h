/*
 * table.h - making and unmaking a population, for the operations that
 * create one: MakePopulation, and LoadPopulation, which builds a saved
 * population in a free slot; and the release of every one at unload.
 */
#ifndef TESMO_POPULATION_TABLE_H
#define TESMO_POPULATION_TABLE_H

#include <array>
#include <cstdint>

#include "limits.h"
#include "population/descriptors.h"

namespace tesmo {

/* A population's number of individuals, 4..2000: MakePopulation's test and
 * the loader's. */
inline bool PopulationSizeAccepted(int64_t n) {
    return n >= kMinPopulationSize && n <= kMaxPopulationSize;
}

/* The fixed regions of each block of a population of n individuals, in
 * block order: the fitness array, the three descriptor tables at their
 * largest, the index array.  Every gene's column comes after them. */
constexpr std::array<uint32_t, 5> FixedRegions(uint32_t n) {
    return {4u * n, kChromosomeTableBytes, kPoolTableBytes, kEnumTableBytes, 4u * n};
}

/* Their total: the block of a population that has no gene yet. */
constexpr uint64_t FixedBlockBytes(uint32_t n) {
    uint64_t total = 0;
    for (uint32_t bytes : FixedRegions(n)) total += bytes;
    return total;
}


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
