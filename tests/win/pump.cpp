/*
 * pump.cpp - the message pump against a real Windows message queue: a
 * message-only window whose posted messages must be dispatched during the
 * long operations, with nested calls from its window procedure refused for
 * changes of the busy population and served for reads.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <initializer_list>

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
    int16_t p = seen.busy, i = 0, zero = 0, one = 1;
    float f = 0.5f;
    seen.refused += PutFitness(&p, &i, &f) == StatusPopulationBusy;
    seen.refused += SetOperators(&p, &one, &f, &f) == StatusPopulationBusy;
    seen.refused += Reproduce(&p) == StatusPopulationBusy;
    seen.refused += KillPopulation(&p) == StatusPopulationBusy;
    uint16_t g, n, c, q, e;
    seen.served += GetPopulParam(&p, &g, &n, &c, &q, &e) == StatusOk;
    seen.served += GetFitness(&p, &i, &f) == StatusOk;
    seen.countSeen = (uint16_t)(c + e);
    (void)zero;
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
    int16_t p = 0, n = 8, c = 0, one = 1, zero = 0, len = 4;
    uint16_t values = 4;
    float hi = 1, lo = 0;
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    seen = Observed{};
    PostSome(3);
    seen.inside = true;
    CHECK_EQ(MakeChromosome(&p, &c, &one, &hi, &lo, &zero), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 3);
    CHECK_EQ(seen.refused, 3 * 4);
    CHECK_EQ(seen.served, 3 * 2);
    CHECK_EQ(seen.countSeen, 0); /* not yet counted while filling */
    CHECK(QueueEmpty());

    seen = Observed{};
    PostSome(2);
    seen.inside = true;
    CHECK_EQ(MakeEnumChromosome(&p, &c, &values, &len, &one), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 2);
    CHECK_EQ(seen.countSeen, 1);
    CHECK(QueueEmpty());

    /* A pool declaration never pumps: the messages stay queued. */
    seen = Observed{};
    PostSome(1);
    seen.inside = true;
    CHECK_EQ(MakeChromosomePool(&p, &c, &one, &one, &hi, &lo), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 0);
    CHECK(!QueueEmpty());
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK_EQ(KillPopulation(&p), StatusOk);
}

TEST_CASE(reproduce_dispatches_posted_messages) {
    int16_t p = 2, n = 10, c = 0, two = 2, zero = 0;
    float hi = 1, lo = 0;
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    CHECK_EQ(MakeChromosome(&p, &c, &two, &hi, &lo, &zero), StatusOk);
    for (int16_t i = 0; i < 10; ++i) {
        float f = (float)i;
        PutFitness(&p, &i, &f);
    }
    seen = Observed{};
    seen.busy = 2;
    PostSome(5);
    seen.inside = true;
    CHECK_EQ(Reproduce(&p), StatusOk);
    seen.inside = false;
    CHECK_EQ(seen.dispatched, 5);
    CHECK_EQ(seen.refused, 5 * 4);
    CHECK_EQ(seen.served, 5 * 2);
    CHECK(QueueEmpty());
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(GetPopulParam(&p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(g, 1);
    CHECK_EQ(KillPopulation(&p), StatusOk);
}

/* At any interval the first pump point pumps: what the host posted before
 * the call is dispatched during it, and the queue is empty after it. */
TEST_CASE(a_pump_interval_still_dispatches) {
    int16_t p = 3, n = 30, c = 0, two = 2, zero = 0;
    float hi = 1, lo = 0;
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    for (int16_t k : {7, 2000}) {
        CHECK_EQ(SetPumpInterval(&k), StatusOk);
        seen = Observed{};
        seen.busy = 3;
        PostSome(2);
        seen.inside = true;
        CHECK_EQ(MakeChromosome(&p, &c, &two, &hi, &lo, &zero), StatusOk);
        for (int16_t i = 0; i < 30; ++i) {
            float f = (float)i;
            PutFitness(&p, &i, &f);
        }
        PostSome(3);
        CHECK_EQ(Reproduce(&p), StatusOk);
        seen.inside = false;
        CHECK_EQ(seen.dispatched, 5);
        CHECK_EQ(seen.refused, 5 * 4);
        CHECK(QueueEmpty());
        ++c;
    }
    int16_t bad = 0, one = 1;
    CHECK_EQ(SetPumpInterval(&bad), StatusBadPumpInterval);
    CHECK_EQ(SetPumpInterval(&one), StatusOk);
    CHECK_EQ(KillPopulation(&p), StatusOk);
}

CHECK_MAIN()
