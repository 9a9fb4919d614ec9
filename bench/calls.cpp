/*
 * calls.cpp - the cost of the frame every exported call goes through.
 *
 *   Guard/Outermost   the thread guard alone: claim and release
 *   Guard/Nested      the guard of a nested call (the thread holds it)
 *   Call/GetSize      the cheapest operation, guard included
 *   Call/GetFitness   a read of one population, guard and lock bracket
 *                     included
 *
 * The difference between a call and the guard alone is the operation's
 * own work; the guard's share is what one thread pays for the check that
 * refuses a second thread.
 */
#include <benchmark/benchmark.h>

#include "platform/call_guard.h"
#include "tesmo32.h"

namespace {

using tesmo::platform::CallScope;

void GuardOutermost(benchmark::State &state) {
    for (auto _ : state) {
        CallScope call;
        benchmark::DoNotOptimize(call.Refused());
    }
}

void GuardNested(benchmark::State &state) {
    CallScope outer;
    for (auto _ : state) {
        CallScope call;
        benchmark::DoNotOptimize(call.Refused());
    }
}

void CallGetSize(benchmark::State &state) {
    int16_t selector = 3, size = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetSize(&selector, &size));
        benchmark::DoNotOptimize(size);
    }
}

void CallGetFitness(benchmark::State &state) {
    int16_t p = 0, n = 50, i = 7;
    MakePopulation(&p, &n);
    float f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetFitness(&p, &i, &f));
        benchmark::DoNotOptimize(f);
    }
    KillPopulation(&p);
}

} // namespace

BENCHMARK(GuardOutermost)->Name("Guard/Outermost");
BENCHMARK(GuardNested)->Name("Guard/Nested");
BENCHMARK(CallGetSize)->Name("Call/GetSize");
BENCHMARK(CallGetFitness)->Name("Call/GetFitness");

BENCHMARK_MAIN();
