/*
 * posix.cpp - the platform layer where there is no Windows API.
 *
 * Movable memory is emulated with a fixed table of blocks addressed by
 * handle (index + 1).  Like the Windows global heap it zero-fills what it
 * adds, and it refuses to resize or free a block while it is locked, so a
 * lock bracket that is left open shows up in tests on every platform.
 * The table holds 512 blocks: each of the 128 populations owns two, and a
 * growth never needs a second handle because a resize keeps its handle.
 *
 * The message pump calls the hook installed with SetMessageHook, once each
 * time the frame pumps (every pump point, or every k-th of them with
 * SetPumpInterval); without a hook it returns at once.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <sys/mman.h>

#include "tesmo32.h"
#include "limits.h"
#include "platform/platform.h"
#include "platform/seam.h"
#include "platform/startup.h"
#include "platform/call_guard.h"

namespace tesmo::platform {

namespace {

struct Block {
    unsigned char *bytes; /* nullptr: slot free */
    uint32_t size;
    uint32_t locks;
};

/* Two blocks per population, with room to spare. */
constexpr int kBlockCount = 4 * kPopulationSlots;
static_assert(kBlockCount >= 2 * kPopulationSlots);
Block blocks[kBlockCount];

void (*messageHook)(void *);
void *messageContext;

/* A large growth is mostly fresh pages, and faulting them in one small
 * page at a time costs more than writing them: ask for large pages over
 * the whole 2 MiB spans of the added bytes.  Only advice; nothing changes
 * if the system declines. */
void AdviseLargePages(unsigned char *from, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const uintptr_t span = (uintptr_t)2 << 20;
    const uintptr_t lo = ((uintptr_t)from + span - 1) & ~(span - 1);
    const uintptr_t hi = ((uintptr_t)from + bytes) & ~(span - 1);
    if (hi > lo) madvise((void *)lo, hi - lo, MADV_HUGEPAGE);
#else
    (void)from;
    (void)bytes;
#endif
}

Block *Find(BlockHandle h) {
    if (h == 0 || h > (BlockHandle)kBlockCount) return nullptr;
    Block *b = &blocks[h - 1];
    return b->bytes ? b : nullptr;
}

} // namespace

BlockHandle CreateBlock(uint32_t bytes) {
    WatchForExit();
    if (SeamRefusesGrowth()) return 0;
    for (int i = 0; i < kBlockCount; ++i) {
        if (blocks[i].bytes) continue;
        /* calloc(0) may return nullptr; a block always owns storage. */
        unsigned char *p = (unsigned char *)std::calloc(bytes ? bytes : 1, 1);
        if (!p) return 0;
        blocks[i] = Block{p, bytes, 0};
        return (BlockHandle)(i + 1);
    }
    return 0;
}

BlockHandle ResizeBlock(BlockHandle h, uint32_t bytes, bool zeroFill) {
    Block *b = Find(h);
    if (!b || b->locks) return 0;
    if (SeamRefusesGrowth()) return 0;
    unsigned char *p = (unsigned char *)std::realloc(b->bytes, bytes ? bytes : 1);
    if (!p) return 0;
    if (bytes > b->size) {
        AdviseLargePages(p + b->size, bytes - b->size);
        if (zeroFill) std::memset(p + b->size, 0, bytes - b->size);
    }
    b->bytes = p;
    b->size = bytes;
    return h;
}

void *LockBlock(BlockHandle h) {
    Block *b = Find(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->bytes;
}

void UnlockBlock(BlockHandle h) {
    Block *b = Find(h);
    if (b && b->locks) --b->locks;
}

bool FreeBlock(BlockHandle h) {
    Block *b = Find(h);
    if (!b || b->locks) return false;
    if (SeamRefusesFree()) return false;
    std::free(b->bytes);
    *b = Block{};
    return true;
}

void PumpMessages() {
    if (messageHook) messageHook(messageContext);
}

uint32_t TickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
    return (uint32_t)ms;
}

/* glibc's pthread_t is the address of the thread's control block: never 0. */
uintptr_t CurrentThread() { return (uintptr_t)pthread_self(); }

} // namespace tesmo::platform

/* SetMessageHook: the non-Windows stand-in for the thread's message queue. */
extern "C" TESMO_API int16_t TESMO_CALL SetMessageHook(void (*hook)(void *), void *context) {
    TESMO_ENTER();
    tesmo::platform::messageHook = hook;
    tesmo::platform::messageContext = context;
    return StatusOk;
}
