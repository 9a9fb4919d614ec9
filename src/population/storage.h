/*
 * storage.h - the two storage blocks of a population.
 *
 * Everything of a population that is not a setting lives in two blocks of
 * movable memory, one per record: the fitness array, the three descriptor
 * tables, the index array used by the elite ranking, then one data column
 * per declared gene in order of declaration.  Positions inside a block are
 * byte offsets, never addresses, because a block may move whenever it grows;
 * addresses exist only inside the lock bracket of one call, as the
 * PopulationView.  GrowStorage, LockPopulation and UnlockPopulation are the
 * only routes into storage.
 */
#ifndef TESMO_POPULATION_STORAGE_H
#define TESMO_POPULATION_STORAGE_H

#include <cstdint>

#include "population/descriptors.h"

namespace tesmo {

/* Largest block size: every offset must also fit the signed 32-bit
 * dataOffset of the descriptors. */
constexpr uint64_t kMaxBlockSize = 0x7FFFFFFFu;

/* The addresses of one locked population, valid until UnlockPopulation.
 * cur is the current block (the generation the host sees), next the block
 * Reproduce breeds into. */
struct PopulationView {
    unsigned char *curBase, *nextBase;
    float *curFitness, *nextFitness;
    int32_t *rank; /* index array of the current block */
    ChromosomeDescriptor *curChromosomes, *nextChromosomes;
    PoolDescriptor *curPools, *nextPools;
    EnumDescriptor *curEnums, *nextEnums;
};

/* Grow both blocks of population p by bytes zero bytes at the same offset,
 * creating them when the population has none.  On success stores the offset
 * of the new region and returns true; on failure returns false with both
 * blocks exactly as they were, in size and content.  A caller that writes
 * every byte of the new region in both blocks before anything can read it
 * (no message pump in between) passes zeroFill false to skip the zeros a
 * growth would write first: the result is the same, each page is touched
 * once.  A creation is always zero-filled. */
bool GrowStorage(int p, uint32_t bytes, uint32_t *offset, bool zeroFill = true);

/* Lock both blocks (current first) and return their addresses. */
PopulationView LockPopulation(int p);

/* Unlock the current block, then the next block. */
void UnlockPopulation(int p);

/* Release both blocks (current first).  Returns false when the platform
 * refused; *currentReleased says whether the current block went. */
bool ReleaseStorage(int p, bool *currentReleased);

/* The lock bracket of one call: locks on construction, unlocks on every
 * way out of the scope. */
class LockedPopulation {
public:
    explicit LockedPopulation(int p) : population_(p), view_(LockPopulation(p)) {}
    ~LockedPopulation() { UnlockPopulation(population_); }
    LockedPopulation(const LockedPopulation &) = delete;
    LockedPopulation &operator=(const LockedPopulation &) = delete;
    const PopulationView &view() const { return view_; }
    const PopulationView *operator->() const { return &view_; }
private:
    int population_;
    PopulationView view_;
};

} // namespace tesmo

#endif
