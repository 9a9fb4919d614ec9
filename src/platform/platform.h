/*
 * platform.h - the only door between the library and its host system.
 *
 * Four services: movable memory blocks, the message pump, a millisecond
 * tick and the calling thread's number (load-time start-up has its own
 * header, startup.h).  win32.cpp implements them over the real Windows API;
 * posix.cpp with a handle table of its own.  Nothing
 * else in the library includes a system header beyond the C library.
 *
 * Block contract, both implementations:
 *   - CreateBlock and ResizeBlock zero-fill every byte they add, except a
 *     ResizeBlock asked not to: its caller writes every added byte before
 *     anything reads one, so each fresh page is touched once;
 *   - a handle stays valid across ResizeBlock, though the bytes may move;
 *     ResizeBlock returns the handle to use from then on, 0 on failure with
 *     the block untouched;
 *   - an address from LockBlock is valid only until the matching UnlockBlock;
 *     locks nest;
 *   - FreeBlock returns false when the platform refuses.
 */
#ifndef TESMO_PLATFORM_H
#define TESMO_PLATFORM_H

#include <cstdint>

namespace tesmo::platform {

using BlockHandle = uintptr_t; /* 0 is "no block" */

BlockHandle CreateBlock(uint32_t bytes);
BlockHandle ResizeBlock(BlockHandle block, uint32_t bytes, bool zeroFill);
void *LockBlock(BlockHandle block);
void UnlockBlock(BlockHandle block);
bool FreeBlock(BlockHandle block);

/* Dispatch every pending message of the calling thread; never waits. */
void PumpMessages();

/* Milliseconds since an arbitrary start, low 32 bits. */
uint32_t TickCount();

/* A number for the calling thread, never 0, distinct from every other
 * thread's while both run (the thread guard, call_guard.h). */
uintptr_t CurrentThread();

/* Test seam for growth failures: the k-th CreateBlock or ResizeBlock from
 * now fails (k = 1 is the next one); 0 disarms.  Counting includes every
 * create and resize made through the library.  Not exported. */
void FailGrowthAt(uint32_t k);
/* How many creates and resizes have been made since the counter was armed
 * or reset by FailGrowthAt. */
uint32_t GrowthCount();

/* Test seam for releases: the k-th FreeBlock from now is refused. */
void FailFreeAt(uint32_t k);

} // namespace tesmo::platform

#endif
