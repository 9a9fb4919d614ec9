/*
 * threads.cpp - the library called from several threads (see
 * threads_scenario.h), with the threads of the C++ library and the
 * message hook holding a call in its pump.  The linux-sanitize leg runs it
 * under AddressSanitizer; the linux leg also builds it with
 * ThreadSanitizer against a library built the same way (posix.threads_tsan).
 */
#include <sched.h>

#include <thread>
#include <vector>

#include "check.h"
#include "threads_scenario.h"

namespace threads {

void RunThreads(int count, void (*body)(int index)) {
    std::vector<std::thread> running;
    for (int i = 0; i < count; ++i) running.emplace_back(body, i);
    for (std::thread &t : running) t.join();
}

void LetOthersRun() { sched_yield(); }

namespace {
void (*heldBody)();
void HoldOnce(void *) {
    SetMessageHook(nullptr, nullptr); /* a nested call: served */
    heldBody();
}
} // namespace

void HoldNextPump(void (*whileHeld)()) {
    heldBody = whileHeld;
    SetMessageHook(HoldOnce, nullptr);
}

} // namespace threads

THREADS_SCENARIO_TEST_CASES()

CHECK_MAIN()
