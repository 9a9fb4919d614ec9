/*
 * reentry.cpp - every operation called from a real window procedure while
 * MakeChromosome, MakeEnumChromosome and Reproduce work on a population.
 * A message-only window gets one posted message before each long call; its
 * procedure runs a sweep (reentry_sweep.h) and posts the next message, so
 * the library's pump dispatches kSweeps of them at its first pump point,
 * with the population half built.  Nested long calls on the other
 * population pump the same queue.  The interrupted calls give the same
 * populations as the same seeded run with nothing posted.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <vector>

#include "check.h"
#include "message_window.h"
#include "reentry_sweep.h"
#include "tesmo32.h"

namespace {

using reentry::KillAll;

constexpr int kSweeps = 4; /* messages dispatched per long call */
reentry::Sweep sweep;
int dispatched = 0; /* messages of this test dispatched during the current call */
bool posting = false;
HWND window = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_APP) return DefWindowProcA(hwnd, msg, w, l);
    ++dispatched;
    reentry::Run(sweep);
    if (posting && dispatched < kSweeps) PostMessageA(hwnd, WM_APP, 0, 0);
    return 0;
}

HWND Window() {
    if (window) return window;
    window = check::MakeMessageWindow("TesmoReentryTest", WindowProc);
    return window;
}

bool QueueEmpty() {
    MSG msg;
    return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}


/* The seeded scenario on population 0 at pump interval k; with messages,
 * one is posted before each long call and the window procedure keeps
 * kSweeps coming (all at the first pump point, which pumps at every
 * interval). */
std::vector<reentry::State> Scenario(bool messages, int16_t k = 1) {
    CHECK_EQ(SetPumpInterval(&k), StatusOk);
    std::vector<reentry::State> states = reentry::RunScenario(
        sweep,
        [&](bool) {
            dispatched = 0;
            posting = messages;
            if (messages) PostMessageA(Window(), WM_APP, 0, 0);
        },
        [&](int) {
            posting = false;
            CHECK_EQ(dispatched, messages ? kSweeps : 0);
            CHECK(QueueEmpty());
        });
    if (messages) {
        CHECK_EQ(sweep.sweeps, 6 * kSweeps);
        std::printf("  interval %d:", k);
        reentry::PrintSweeps(sweep);
    }
    reentry::EndScenario();
    return states;
}

} // namespace

TEST_CASE(window_exists) { CHECK(Window() != nullptr); }

TEST_CASE(nested_calls_from_a_window_procedure) {
    for (int16_t k : reentry::kIntervals) {
        Scenario(true, k);
        CHECK(sweep.refused > 0 && sweep.served > 0 && sweep.otherServed > 0);
    }
}

/* At every interval, and alone or interrupted, the same populations. */
TEST_CASE(interrupted_calls_give_the_results_they_give_alone) {
    reentry::CheckAloneAndInterrupted(Scenario);
}

TEST_CASE(a_pool_declaration_does_not_dispatch) {
    /* MakeChromosomePool never pumps: the posted message waits. */
    KillAll();
    const int16_t p = 0;
    CHECK_EQ(call::MakePopulation(p, 6), StatusOk);
    sweep = reentry::Sweep{};
    sweep.before = reentry::Read(p);
    dispatched = 0;
    PostMessageA(Window(), WM_APP, 0, 0);
    CHECK_EQ(call::MakeChromosomePool(p, 0, 3, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(dispatched, 0);
    CHECK(!QueueEmpty());
    sweep.inside = true; /* the message is only drained, no sweep */
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK_EQ(dispatched, 1);
    KillAll();
}

CHECK_MAIN()
