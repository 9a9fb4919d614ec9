/*
 * pump.cpp - the message hook that stands in for a thread's message queue:
 * how often each long operation pumps, and what nested calls made from the
 * hook get while a population is half built.
 */
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace {

struct Nested {
    int16_t busy = 0;    /* the population being worked on */
    int16_t other = 1;   /* another population */
    int calls = 0;       /* pump points seen */
    int refused = 0;     /* changes refused with StatusPopulationBusy */
    int served = 0;      /* reads served */
    int otherServed = 0; /* changes of the other population served */
    uint16_t countSeen = 0xFFFF;
    bool inside = false; /* the nested MakeChromosome on the other population pumps too */
};

void Count(void *context) { ++((Nested *)context)->calls; }

/* From the hook, try a change and a read of every kind on the busy
 * population, and a change on another one. */
void Interfere(void *context) {
    Nested &n = *(Nested *)context;
    if (n.inside) return;
    n.inside = true;
    ++n.calls;
    const int16_t p = n.busy;
    uint16_t g, size, cc, pc, ec;
    int16_t i;
    float f;
    for (int16_t s : call::EveryChange(p)) n.refused += s == StatusPopulationBusy;
    n.served += call::GetPopulParam(p, &g, &size, &cc, &pc, &ec) == StatusOk;
    n.countSeen = (uint16_t)(cc + ec);
    n.served += call::GetFitness(p, 0, &f) == StatusOk;
    n.served += call::FindBest(p, &i, &f) == StatusOk;
    n.served += call::CalcMeanFitness(p, &f) == StatusOk;
    const int16_t o = n.other;
    uint16_t og, on, oc, op, oe;
    call::GetPopulParam(o, &og, &on, &oc, &op, &oe);
    n.otherServed += call::MakeChromosome(o, oc, 1, 1.0f, 0.0f, 0) == StatusOk;
    n.otherServed += call::PutFitness(o, i, f) == StatusOk; /* the busy one's best and mean */
    n.inside = false;
}

/* Reads of the busy population; reads and breeding of another one. */
void Read(void *context) {
    Nested &n = *(Nested *)context;
    if (n.inside) return;
    n.inside = true;
    const int16_t p = n.busy, o = n.other;
    int16_t i = 1;
    uint16_t g, size, cc, pc, ec;
    float f;
    n.served += call::GetPopulParam(p, &g, &size, &cc, &pc, &ec) == StatusOk;
    n.served += call::FindBest(p, &i, &f) == StatusOk;
    n.served += call::GetFitness(o, i, &f) == StatusOk;
    /* Draws of its own, on the other population. */
    call::MakeChromosome(o, n.calls++, 1, 1.0f, 0.0f, 0);
    call::Reproduce(o);
    n.inside = false;
}

} // namespace

TEST_CASE(pump_points_per_operation) {
    Nested n;
    SetMessageHook(Count, &n);
    CHECK_EQ(call::MakePopulation(0, 10), StatusOk);
    CHECK_EQ(n.calls, 0);
    const int16_t p = 0;
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(n.calls, 10); /* once per individual */
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 4, 4, 1), StatusOk);
    CHECK_EQ(n.calls, 20);
    CHECK_EQ(call::MakeChromosomePool(p, 0, 50, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(n.calls, 20); /* pools never pump */
    for (int16_t i = 0; i < 10; ++i) call::PutFitness(p, i, (float)i);
    CHECK_EQ(call::Reproduce(p), StatusOk);
    CHECK_EQ(n.calls, 29); /* positions 1..9 behind the one elite */
    call::SetExtinction(p, 0, 0.0f);
    CHECK_EQ(call::Reproduce(p), StatusOk);
    CHECK_EQ(n.calls, 29); /* a restart does not pump */
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(call::Reproduce(p), StatusOk); /* no hook: returns at once */
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* With interval k a call with P pump points pumps at points 1, k+1,
 * 2k+1 ...: ceil(P / k) times, counted afresh in each call.  N = 2000 with
 * one elite gives 2000 points per declaration and 1999 per Reproduce. */
TEST_CASE(pump_interval) {
    struct Case {
        int16_t k;
        int declaration, reproduce, unelitist;
    } cases[] = {
        {1, 2000, 1999, 2000},
        {7, 286, 286, 286},
        {2000, 1, 1, 1},
    };
    for (const Case &t : cases) {
        CHECK_ROW(cases, t);
        std::printf("  interval %d\n", t.k);
        CHECK_EQ(call::SetPumpInterval(t.k), StatusOk);
        Nested n;
        SetMessageHook(Count, &n);
        const int16_t p = 0;
        CHECK_EQ(call::MakePopulation(p, 2000), StatusOk);
        CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
        CHECK_EQ(n.calls, t.declaration);
        CHECK_EQ(call::MakeEnumChromosome(p, 0, 3, 3, 1), StatusOk);
        CHECK_EQ(n.calls, 2 * t.declaration);
        for (int16_t i = 0; i < 2000; ++i) call::PutFitness(p, i, (float)(i % 17));
        n.calls = 0;
        CHECK_EQ(call::Reproduce(p), StatusOk);
        CHECK_EQ(n.calls, t.reproduce);
        for (int16_t i = 0; i < 2000; ++i) call::PutFitness(p, i, (float)(i % 13));
        CHECK_EQ(call::SetStrategy(p, 0, 1.0f, 2.0f), StatusOk);
        n.calls = 0;
        CHECK_EQ(call::Reproduce(p), StatusOk);
        CHECK_EQ(n.calls, t.unelitist);
        SetMessageHook(nullptr, nullptr);
        CHECK_EQ(call::KillPopulation(0), StatusOk);
    }
    /* Below 1 is refused and changes nothing: the interval stays 2000. */
    for (int16_t bad : {0, -1, -32768}) {
        int16_t k = bad;
        CHECK_EQ(SetPumpInterval(&k), StatusBadPumpInterval);
        CHECK_EQ(k, bad);
    }
    Nested n;
    SetMessageHook(Count, &n);
    CHECK_EQ(call::MakePopulation(0, 10), StatusOk);
    CHECK_EQ(call::MakeChromosome(0, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(n.calls, 1);
    CHECK_EQ(call::SetPumpInterval(32767), StatusOk);
    n.calls = 0;
    CHECK_EQ(call::MakeChromosome(0, 1, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(n.calls, 1); /* the first point always pumps */
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
    CHECK_EQ(call::SetPumpInterval(1), StatusOk);
}

/* Each call counts its own points: a long call made from the hook, and
 * the interval changed from the hook, do not move the count of the
 * interrupted call. */
TEST_CASE(pump_interval_in_nested_calls) {
    struct Inner {
        int outer = 0, inner = 0;
        bool inside = false;
    } in;
    auto hook = [](void *context) {
        Inner &x = *(Inner *)context;
        if (x.inside) {
            ++x.inner;
            return;
        }
        ++x.outer;
        x.inside = true;
        uint16_t g, size, cc, pc, ec;
        call::GetPopulParam(1, &g, &size, &cc, &pc, &ec);
        call::MakeChromosome(1, cc, 1, 1.0f, 0.0f, 0); /* 9 points of its own */
        CHECK_EQ(call::SetPumpInterval(2), StatusOk);  /* for calls that start later */
        x.inside = false;
    };
    CHECK_EQ(call::SetPumpInterval(7), StatusOk);
    CHECK_EQ(call::MakePopulation(0, 30), StatusOk);
    CHECK_EQ(call::MakePopulation(1, 9), StatusOk);
    SetMessageHook(hook, &in);
    CHECK_EQ(call::MakeChromosome(0, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(in.outer, 5); /* still every 7th: points 1, 8, 15, 22, 29 of 30 */
    /* The first nested call at interval 7 pumps at points 1 and 8 of 9;
     * the four later ones, at interval 2, at 1, 3, 5, 7 and 9. */
    CHECK_EQ(in.inner, 2 + 4 * 5);
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(call::SetPumpInterval(1), StatusOk);
    CHECK_EQ(call::KillPopulation(1), StatusOk);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(nested_calls_during_long_operations) {
    CHECK_EQ(call::MakePopulation(0, 6), StatusOk);
    CHECK_EQ(call::MakePopulation(1, 6), StatusOk);
    Nested n;
    SetMessageHook(Interfere, &n);
    const int16_t p = 0;
    CHECK_EQ(call::MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0), StatusOk);
    CHECK_EQ(n.refused, 6 * 14);
    CHECK_EQ(n.served, 6 * 4);
    CHECK_EQ(n.countSeen, 0); /* the chromosome is counted only once filled */
    CHECK_EQ(n.otherServed, 6 * 2);
    n = Nested{};
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 3, 3, 1), StatusOk);
    CHECK_EQ(n.refused, 6 * 14);
    CHECK_EQ(n.countSeen, 1);
    n = Nested{};
    for (int16_t i = 0; i < 6; ++i) call::PutFitness(p, i, (float)i);
    CHECK_EQ(call::Reproduce(p), StatusOk);
    CHECK_EQ(n.calls, 5);
    CHECK_EQ(n.refused, 5 * 14);
    CHECK_EQ(n.served, 5 * 4);
    SetMessageHook(nullptr, nullptr);
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(call::GetPopulParam(p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(g, 1);
    CHECK_EQ(cc, 1);
    CHECK_EQ(ec, 1);
    CHECK_EQ(call::KillPopulation(1), StatusOk);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(nested_calls_leave_the_result_unchanged) {
    /* The same seeded declarations with and without a hook that reads the
     * busy population and breeds another one give the same codes. */
    float with[8], without[8];
    for (int run = 0; run < 2; ++run) {
        Nested n;
        n.other = 5;
        call::MakePopulation(5, 8);
        SetMessageHook(run ? Read : nullptr, &n);
        call::SetGenSeed(42);
        call::MakePopulation(0, 8);
        call::MakeChromosome(0, 0, 2, 1.0f, -1.0f, 0);
        for (int16_t i = 0; i < 8; ++i) call::GetChromosome(0, i, 0, run ? &with[i] : &without[i]);
        SetMessageHook(nullptr, nullptr);
        CHECK_EQ(n.served, run ? 8 * 3 : 0);
        CHECK_EQ(n.calls, run ? 8 : 0);
        call::KillPopulation(0);
        call::KillPopulation(5);
    }
    CHECK(std::memcmp(with, without, sizeof with) == 0);
}

CHECK_MAIN()
