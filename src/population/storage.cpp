/*
 * storage.cpp - growth and the lock bracket of the storage blocks.
 *
 * Growth is all or nothing across the pair: the next block is grown only
 * after the current one succeeded, and a refusal of the next block shrinks
 * the current one back, so a failed declaration leaves the population
 * exactly as it was and the same gene can be declared again.
 */
#include "population/storage.h"

#include "platform/platform.h"
#include "population/record.h"

namespace tesmo {

bool GrowStorage(int p, uint32_t bytes, uint32_t *offset, bool zeroFill) {
    PopulationRecord &cur = CurrentRecord(p), &next = NextRecord(p);
    if (cur.blockHandle == 0) {
        if (bytes > kMaxBlockSize) return false;
        platform::BlockHandle a = platform::CreateBlock(bytes);
        if (a == 0) return false;
        platform::BlockHandle b = platform::CreateBlock(bytes);
        if (b == 0) {
            platform::FreeBlock(a);
            return false;
        }
        cur.blockHandle = a;
        next.blockHandle = b;
        WriteBoth(p, blockSize, bytes);
        *offset = 0;
        return true;
    }
    uint32_t oldSize = cur.blockSize;
    uint64_t newSize = (uint64_t)oldSize + bytes;
    if (newSize > kMaxBlockSize) return false; /* would not fit a 32-bit offset */
    platform::BlockHandle a = platform::ResizeBlock(cur.blockHandle, (uint32_t)newSize, zeroFill);
    if (a == 0) return false;
    platform::BlockHandle b = platform::ResizeBlock(next.blockHandle, (uint32_t)newSize, zeroFill);
    if (b == 0) {
        /* Shrinking back keeps the old bytes; a refusal of the shrink
         * leaves a larger block whose tail nothing addresses. */
        platform::BlockHandle back = platform::ResizeBlock(a, oldSize, true);
        cur.blockHandle = back ? back : a;
        return false;
    }
    cur.blockHandle = a;
    next.blockHandle = b;
    WriteBoth(p, blockSize, (uint32_t)newSize);
    *offset = oldSize;
    return true;
}

PopulationView LockPopulation(int p) {
    PopulationRecord &cur = CurrentRecord(p), &next = NextRecord(p);
    cur.blockBase = (unsigned char *)platform::LockBlock(cur.blockHandle);
    next.blockBase = (unsigned char *)platform::LockBlock(next.blockHandle);
    PopulationView v;
    v.curBase = cur.blockBase;
    v.nextBase = next.blockBase;
    v.curFitness = (float *)(cur.blockBase + cur.fitnessOffset);
    v.nextFitness = (float *)(next.blockBase + next.fitnessOffset);
    v.rank = (int32_t *)(cur.blockBase + cur.rankOffset);
    v.curChromosomes = (ChromosomeDescriptor *)(cur.blockBase + cur.chromosomeTableOffset);
    v.nextChromosomes = (ChromosomeDescriptor *)(next.blockBase + next.chromosomeTableOffset);
    v.curPools = (PoolDescriptor *)(cur.blockBase + cur.poolTableOffset);
    v.nextPools = (PoolDescriptor *)(next.blockBase + next.poolTableOffset);
    v.curEnums = (EnumDescriptor *)(cur.blockBase + cur.enumTableOffset);
    v.nextEnums = (EnumDescriptor *)(next.blockBase + next.enumTableOffset);
    return v;
}

void UnlockPopulation(int p) {
    platform::UnlockBlock(CurrentRecord(p).blockHandle);
    platform::UnlockBlock(NextRecord(p).blockHandle);
}

bool ReleaseStorage(int p, bool *currentReleased) {
    PopulationRecord &cur = CurrentRecord(p), &next = NextRecord(p);
    *currentReleased = false;
    if (cur.blockHandle != 0) {
        if (!platform::FreeBlock(cur.blockHandle)) return false;
        cur.blockHandle = 0;
    }
    *currentReleased = true;
    if (next.blockHandle != 0) {
        if (!platform::FreeBlock(next.blockHandle)) return false;
        next.blockHandle = 0;
    }
    WriteBoth(p, blockSize, 0u);
    return true;
}

} // namespace tesmo
