/*
 * win32.cpp - the platform layer over the real Windows API.
 *
 * Storage blocks are movable global memory, so a host that declares genes
 * over a long session never fragments its heap with pinned blocks: a block
 * is pinned only between GlobalLock and GlobalUnlock within one call.
 * The pump drains the calling thread's queue, every window and every
 * message number, without translation, and returns when it is empty.
 * This file and startup_dll.cpp (DllMain) are the only ones of the library
 * that include <windows.h>.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#include "platform/seam.h"

namespace tesmo::platform {

BlockHandle CreateBlock(uint32_t bytes) {
    if (SeamRefusesGrowth()) return 0;
    return (BlockHandle)GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
}

BlockHandle ResizeBlock(BlockHandle block, uint32_t bytes, bool zeroFill) {
    if (SeamRefusesGrowth()) return 0;
    return (BlockHandle)GlobalReAlloc((HGLOBAL)block, bytes, zeroFill ? GMEM_ZEROINIT : 0);
}

void *LockBlock(BlockHandle block) { return GlobalLock((HGLOBAL)block); }

void UnlockBlock(BlockHandle block) { GlobalUnlock((HGLOBAL)block); }

bool FreeBlock(BlockHandle block) {
    if (SeamRefusesFree()) return false;
    /* GlobalFree answers NULL on success and the handle on failure. */
    return GlobalFree((HGLOBAL)block) == NULL;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

uint32_t TickCount() { return GetTickCount(); }

/* Thread identifiers are never 0. */
uintptr_t CurrentThread() { return (uintptr_t)GetCurrentThreadId(); }

} // namespace tesmo::platform
