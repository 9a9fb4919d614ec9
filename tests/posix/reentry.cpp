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

int16_t Make(int16_t p, int16_t n) { return MakePopulation(&p, &n); }
void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) KillPopulation(&p);
}
void Fitness(int16_t p, int16_t n, int salt) {
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)((i * 5 + salt) % 11) + 0.25f * (float)i;
        PutFitness(&p, &i, &f);
    }
}

/* One seeded run on population 0; the hook sweeps when asked.  Returns the
 * population after each long call, and checks how often each pumped. */
std::vector<reentry::State> Scenario(bool sweeping, int *nested) {
    KillAll();
    SetMessageHook(nullptr, nullptr);
    int16_t seed = 2024, p = 0, o = 1, zero = 0, one = 1, two = 2, three = 3, c = 0, q = 0, e = 0;
    SetGenSeed(&seed);
    const int16_t n = 8;
    CHECK_EQ(Make(p, n), StatusOk);
    CHECK_EQ(Make(o, 6), StatusOk);
    float hi = 1, lo = -1, ten = 10;
    uint16_t six = 6, fifty = 50;
    int16_t len6 = 6, len7 = 7, count = 5;
    CHECK_EQ(MakeChromosome(&o, &c, &one, &hi, &lo, &zero), StatusOk);
    CHECK_EQ(MakeChromosome(&p, &c, &three, &hi, &lo, &zero), StatusOk);
    CHECK_EQ(MakeChromosomePool(&p, &q, &count, &two, &hi, &lo), StatusOk);
    CHECK_EQ(MakeEnumChromosome(&p, &e, &six, &len6, &one), StatusOk);
    Fitness(p, n, 1);

    std::vector<reentry::State> states;
    sweep = reentry::Sweep{};
    sweep.busy = p;
    sweep.other = o;
    sweep.spare = 2;
    pumpPoints = 0;
    if (sweeping) SetMessageHook(Hook, &sweep);
    auto before = [&](bool reproducing) {
        sweep.before = reentry::Read(p);
        sweep.reproducing = reproducing;
        pumpPoints = 0;
    };
    auto pumped = [&](int expected) {
        if (sweeping) CHECK_EQ(pumpPoints, expected);
        states.push_back(reentry::Read(p));
    };

    before(false);
    c = 1;
    CHECK_EQ(MakeChromosome(&p, &c, &one, &ten, &lo, &one), StatusOk); /* integer */
    pumped(n);
    before(false);
    e = 1;
    CHECK_EQ(MakeEnumChromosome(&p, &e, &fifty, &len7, &zero), StatusOk);
    pumped(n);
    before(true);
    CHECK_EQ(Reproduce(&p), StatusOk); /* one elite: positions 1..7 */
    pumped(n - 1);
    Fitness(p, n, 2);
    float gap = 0.5f, scaling = 3.0f, probability = 1.0f, amplitude = 0.3f;
    CHECK_EQ(SetStrategy(&p, &zero, &gap, &scaling), StatusOk);
    before(true);
    CHECK_EQ(Reproduce(&p), StatusOk); /* strategy 0: every position */
    pumped(n);
    Fitness(p, n, 3);
    CHECK_EQ(SetStrategy(&p, &one, &gap, &scaling), StatusOk);
    CHECK_EQ(SetDiversity(&p, &probability, &amplitude), StatusOk);
    before(true);
    CHECK_EQ(Reproduce(&p), StatusOk); /* four elites, the clone, three bred */
    pumped(n - 4 - 1);
    before(false);
    c = 2;
    CHECK_EQ(MakeChromosome(&p, &c, &two, &ten, &lo, &zero), StatusOk); /* after breeding */
    pumped(n);

    SetMessageHook(nullptr, nullptr);
    if (sweeping) {
        CHECK_EQ(sweep.sweeps, n + n + (n - 1) + n + (n - 5) + n);
        *nested = sweep.calls;
        std::printf("  %d sweeps, %d nested calls: %d refused as busy, %d reads served, "
                    "%d calls on other populations\n",
                    sweep.sweeps, sweep.calls, sweep.refused, sweep.served, sweep.otherServed);
    }
    KillAll();
    return states;
}

} // namespace

TEST_CASE(nested_calls_at_every_pump_point) {
    int nested = 0;
    Scenario(true, &nested);
    CHECK(nested > 0);
    CHECK(sweep.refused > 0 && sweep.served > 0 && sweep.otherServed > 0);
}

TEST_CASE(interrupted_calls_give_the_results_they_give_alone) {
    int nested = 0;
    const std::vector<reentry::State> alone = Scenario(false, &nested);
    const std::vector<reentry::State> interrupted = Scenario(true, &nested);
    CHECK_EQ(alone.size(), interrupted.size());
    for (size_t k = 0; k < alone.size() && k < interrupted.size(); ++k) {
        if (!(alone[k] == interrupted[k])) std::printf("  long call %zu differs\n", k);
        CHECK(alone[k] == interrupted[k]);
    }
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
        int16_t r = 9, n = 5, c = 0, one = 1, zero = 0;
        float hi = 1, lo = 0;
        int16_t s = MakePopulation(&r, &n);
        s = s ? s : MakeChromosome(&r, &c, &one, &hi, &lo, &zero); /* pumps: hook returns */
        for (int16_t i = 0; i < 5 && !s; ++i) {
            float f = (float)i;
            s = PutFitness(&r, &i, &f);
        }
        s = s ? s : Reproduce(&r);
        s = s ? s : KillPopulation(&r);
        in.result = s;
    };
    int16_t p = 0, n = 6, c = 0, one = 1, zero = 0;
    float hi = 1, lo = 0;
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    SetMessageHook(hook, &inner);
    CHECK_EQ(MakeChromosome(&p, &c, &one, &hi, &lo, &zero), StatusOk);
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(inner.result, StatusOk);
    int16_t r = 9;
    uint16_t g, size, cc, pc, ec;
    CHECK_EQ(GetPopulParam(&r, &g, &size, &cc, &pc, &ec), StatusBadPopulation);
    CHECK_EQ(GetPopulParam(&p, &g, &size, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(cc, 1);
    KillAll();
}

CHECK_MAIN()
