/*
 * call_guard.cpp - the word that names the thread inside the library.
 *
 * 0 means no thread is inside; any other value is CurrentThread() of the
 * thread whose outermost call is running.  Only that thread stores its own
 * number, and only it clears the word, so a failed exchange that finds the
 * caller's own number is a nested call of the same thread.
 */
#include <atomic>

#include "platform/call_guard.h"
#include "platform/platform.h"

namespace tesmo::platform {

namespace {
std::atomic<uintptr_t> owner{0};
} // namespace

Entry EnterCall() {
    const uintptr_t me = CurrentThread();
    uintptr_t inside = 0;
    if (owner.compare_exchange_strong(inside, me, std::memory_order_acquire,
                                      std::memory_order_relaxed))
        return Entry::Outermost;
    return inside == me ? Entry::Nested : Entry::Refused;
}

void LeaveCall() { owner.store(0, std::memory_order_release); }

} // namespace tesmo::platform
