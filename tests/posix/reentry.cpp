/*
 * reentry.cpp - every operation called from the message hook at every pump
 * point of MakeChromosome, MakeEnumChromosome and Reproduce (both
 * strategies, with the diversity clone), on the population being worked on
 * and on another one (see reentry_sweep.h for what each sweep checks).
 * The interrupted calls give the same populations as the same seeded run
 * without the hook: the random state is kept across every pump, so the
 * nested calls' draws and a nested SetGenSeed do not reach them.
 */
#include <cstdio>
#include <vector>

#include "check.h"
#include "reentry_sweep.h"
#include "tesmo32.h"

namespace {

using reentry::KillAll;

reentry::Sweep sweep;
int pumpPoints = 0;

void Hook(void *context) {
    reentry::Sweep &sw = *(reentry::Sweep *)context;
    if (sw.inside) return; /* the pumps of nested long calls */
    ++pumpPoints;
    reentry::Run(sw);
    ++sw.calls;
    CHECK_EQ(SetMessageHook(Hook, context), StatusOk); /* the 29th export, from inside too */
}


/* The seeded scenario on population 0 at pump interval k; the hook sweeps
 * every time the library pumps when asked, and each long call must pump
 * as often as its pump points and k say. */
std::vector<reentry::State> Scenario(bool sweeping, int *nested, int16_t k) {
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(SetPumpInterval(&k), StatusOk);
    std::vector<reentry::State> states = reentry::RunScenario(
        sweep,
        [&](bool) {
            pumpPoints = 0;
            if (sweeping) SetMessageHook(Hook, &sweep);
        },
        [&](int points) {
            if (sweeping) CHECK_EQ(pumpPoints, reentry::PumpsAt(points, k));
        });
    SetMessageHook(nullptr, nullptr);
    if (sweeping) {
        CHECK_EQ(sweep.sweeps, reentry::ScenarioPumps(k));
        *nested = sweep.calls;
        std::printf("  interval %d:", k);
        reentry::PrintSweeps(sweep);
    }
    reentry::EndScenario();
    return states;
}

} // namespace

TEST_CASE(nested_calls_at_every_pump_point) {
    for (int16_t k : reentry::kIntervals) {
        int nested = 0;
        Scenario(true, &nested, k);
        CHECK(nested > 0);
        CHECK(sweep.refused > 0 && sweep.served > 0 && sweep.otherServed > 0);
    }
}

/* At every interval, and alone or interrupted, the same populations. */
TEST_CASE(interrupted_calls_give_the_results_they_give_alone) {
    int nested = 0;
    reentry::CheckAloneAndInterrupted([&](bool sweeping, int16_t k) { return Scenario(sweeping, &nested, k); });
}

TEST_CASE(a_nested_call_on_a_population_made_inside_the_pump) {
    /* A population made and bred entirely inside the hook, while another
     * one is being filled, and killed there: the outer call is unaffected
     * and the slot is free afterwards. */
    KillAll();
    struct Inner {
        bool done = false;
        int16_t result = -1;
    } inner;
    auto hook = [](void *context) {
        Inner &in = *(Inner *)context;
        if (in.done) return;
        in.done = true;
        const int16_t r = 9;
        int16_t s = call::MakePopulation(r, 5);
        s = s ? s : call::MakeChromosome(r, 0, 1, 1.0f, 0.0f, 0); /* pumps: hook returns */
        for (int16_t i = 0; i < 5 && !s; ++i) s = call::PutFitness(r, i, (float)i);
        s = s ? s : call::Reproduce(r);
        s = s ? s : call::KillPopulation(r);
        in.result = s;
    };
    const int16_t p = 0;
    CHECK_EQ(call::MakePopulation(p, 6), StatusOk);
    SetMessageHook(hook, &inner);
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(inner.result, StatusOk);
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(call::GetPopulParam(9, &g, &size, &cc, &pc, &ec), StatusBadPopulation);
    CHECK_EQ(call::GetPopulParam(p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(cc, 1);
    KillAll();
}

CHECK_MAIN()
