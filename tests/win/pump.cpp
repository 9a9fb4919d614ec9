/*
 * pump.cpp - the message pump against a real Windows message queue: a
 * message-only window whose posted messages must be dispatched during the
 * long operations, with nested calls from its window procedure refused for
 * changes of the busy population and served for reads.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "message_window.h"
#include "tesmo32.h"

namespace {

struct Observed {
    int16_t busy = 0;
    bool inside = false;   /* set by the test around the library call */
    int dispatched = 0;    /* messages seen inside the call */
    int refused = 0;
    int served = 0;
    uint16_t countSeen = 0xFFFF;
} seen;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_APP) return DefWindowProcA(hwnd, msg, w, l);
    if (!seen.inside) return 0;
    ++seen.dispatched;
    const int16_t p = seen.busy;
    seen.refused += call::PutFitness(p, 0, 0.5f) == StatusPopulationBusy;
    seen.refused += call::SetOperators(p, 1, 0.5f, 0.5f) == StatusPopulationBusy;
    seen.refused += call::Reproduce(p) == StatusPopulationBusy;
    seen.refused += call::KillPopulation(p) == StatusPopulationBusy;
    uint16_t g, n, c, q, e;
    float f;
    seen.served += call::GetPopulParam(p, &g, &n, &c, &q, &e) == StatusOk;
    seen.served += call::GetFitness(p, 0, &f) == StatusOk;
    seen.countSeen = (uint16_t)(c + e);
    return 0;
}

HWND MessageWindow() {
    static HWND hwnd = nullptr;
    if (hwnd) return hwnd;
    hwnd = check::MakeMessageWindow("TesmoPumpTest", WindowProc);
    return hwnd;
}

void PostSome(int count) {
    for (int k = 0; k < count; ++k) PostMessageA(MessageWindow(), WM_APP, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 0, 0); /* a thread message too */
}

bool QueueEmpty() {
    MSG msg;
    return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

} // namespace

TEST_CASE(window_exists) { CHECK(MessageWindow() != nullptr); }

TEST_CASE(declarations_dispatch_posted_messages) {
    const int16_t p = 0;
    CHECK_EQ(call::MakePopulation(p, 8), StatusOk);
    seen = Observed{};
    PostSome(3);
    seen.inside = true;
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 3);
    CHECK_EQ(seen.refused, 3 * 4);
    CHECK_EQ(seen.served, 3 * 2);
    CHECK_EQ(seen.countSeen, 0); /* not yet counted while filling */
    CHECK(QueueEmpty());

    seen = Observed{};
    PostSome(2);
    seen.inside = true;
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 4, 4, 1), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 2);
    CHECK_EQ(seen.countSeen, 1);
    CHECK(QueueEmpty());

    /* A pool declaration never pumps: the messages stay queued. */
    seen = Observed{};
    PostSome(1);
    seen.inside = true;
    CHECK_EQ(call::MakeChromosomePool(p, 0, 1, 1, 1.0f, 0.0f), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 0);
    CHECK(!QueueEmpty());
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

TEST_CASE(reproduce_dispatches_posted_messages) {
    const int16_t p = 2;
    CHECK_EQ(call::MakePopulation(p, 10), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 2, 1.0f, 0.0f, 0), StatusOk);
    for (int16_t i = 0; i < 10; ++i) call::PutFitness(p, i, (float)i);
    seen = Observed{};
    seen.busy = 2;
    PostSome(5);
    seen.inside = true;
    CHECK_EQ(call::Reproduce(p), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 5);
    CHECK_EQ(seen.refused, 5 * 4);
    CHECK_EQ(seen.served, 5 * 2);
    CHECK(QueueEmpty());
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(call::GetPopulParam(p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(g, 1);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

/* At any interval the first pump point pumps: what the host posted before
 * the call is dispatched during it, and the queue is empty after it. */
TEST_CASE(a_pump_interval_still_dispatches) {
    const int16_t p = 3;
    int16_t c = 0;
    CHECK_EQ(call::MakePopulation(p, 30), StatusOk);
    for (int16_t k : {7, 2000}) {
        CHECK_EQ(call::SetPumpInterval(k), StatusOk);
        seen = Observed{};
        seen.busy = 3;
        PostSome(2);
        seen.inside = true;
        CHECK_EQ(call::MakeChromosome(p, c, 2, 1.0f, 0.0f, 0), StatusOk);
        for (int16_t i = 0; i < 30; ++i) call::PutFitness(p, i, (float)i);
        PostSome(3);
        CHECK_EQ(call::Reproduce(p), StatusOk);
        seen.inside = false;
        CHECK_EQ(seen.dispatched, 5);
        CHECK_EQ(seen.refused, 5 * 4);
        CHECK(QueueEmpty());
        ++c;
    }
    CHECK_EQ(call::SetPumpInterval(0), StatusBadPumpInterval);
    CHECK_EQ(call::SetPumpInterval(1), StatusOk);
    CHECK_EQ(call::KillPopulation(p), StatusOk);
}

CHECK_MAIN()
