/*
 * reentry_sweep.h - every exported operation called from a message
 * handler while MakeChromosome, MakeEnumChromosome or Reproduce works on a
 * population: shared by posix/reentry.cpp (the message hook) and
 * win/reentry.cpp (a window procedure of a message-only window).
 *
 * One sweep calls, on the busy population, the 18 operations that change
 * it (each must answer StatusPopulationBusy, also with malformed arguments,
 * since the population is tested first), its 11 reads (each served, with
 * the values it had before the interrupted call; fitness excepted while
 * Reproduce is scaling it), SavePopulation (served: a read) and
 * LoadPopulation and MakePopulation on its slot (in use); then every
 * operation on another population and a spare slot (a loaded copy of the
 * busy population among them), which must all work, and the 7 that take
 * no population.
 *
 * Also shared: the seeded scenario the sweeps interrupt (RunScenario) and
 * the check that its long calls leave the populations they leave with no
 * sweep at all (CheckAloneAndInterrupted).
 */
#ifndef TESMO_TEST_REENTRY_SWEEP_H
#define TESMO_TEST_REENTRY_SWEEP_H

#include <cstdio>
#include <cstring>
#include <vector>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace reentry {

/* What the host can read of one population. */
struct State {
    uint16_t generation = 0, size = 0, chromosomes = 0, pools = 0, enums = 0;
    std::vector<uint32_t> fitness, scalar, pool;
    std::vector<uint16_t> symbols, parms;
    bool operator==(const State &o) const {
        return generation == o.generation && size == o.size && chromosomes == o.chromosomes &&
               pools == o.pools && enums == o.enums && fitness == o.fitness && scalar == o.scalar &&
               pool == o.pool && symbols == o.symbols && parms == o.parms;
    }
};

inline State Read(int16_t p) {
    State s;
    CHECK_EQ(GetPopulParam(&p, &s.generation, &s.size, &s.chromosomes, &s.pools, &s.enums), StatusOk);
    std::vector<float> values(10000);
    std::vector<uint16_t> symbols(500);
    for (int16_t i = 0; i < (int16_t)s.size; ++i) {
        float f;
        CHECK_EQ(GetFitness(&p, &i, &f), StatusOk);
        s.fitness.push_back(check::FloatBits(f));
        for (int16_t c = 0; c < (int16_t)s.chromosomes; ++c) {
            CHECK_EQ(GetChromosome(&p, &i, &c, &f), StatusOk);
            s.scalar.push_back(check::FloatBits(f));
        }
        for (int16_t q = 0; q < (int16_t)s.pools; ++q) {
            std::fill(values.begin(), values.end(), 0.0f);
            CHECK_EQ(GetChromosomePool(&p, &i, &q, values.data()), StatusOk);
            for (int j = 0; j < 16; ++j) s.pool.push_back(check::FloatBits(values[j]));
        }
        for (int16_t e = 0; e < (int16_t)s.enums; ++e) {
            uint16_t vc, len;
            CHECK_EQ(GetEnumChromosomeParm(&p, &e, &vc, &len), StatusOk);
            s.parms.push_back(vc);
            s.parms.push_back(len);
            CHECK_EQ(GetEnumChromosome(&p, &i, &e, symbols.data()), StatusOk);
            s.symbols.insert(s.symbols.end(), symbols.begin(), symbols.begin() + len);
        }
    }
    return s;
}

struct Sweep {
    int16_t busy = 0;      /* the population the interrupted call works on */
    int16_t other = 1;     /* another population, with genes of every family */
    int16_t spare = 2;     /* a free slot, made and killed by each sweep */
    bool reproducing = false; /* the interrupted call is Reproduce */
    State before;          /* the busy population before the interrupted call */
    bool inside = false;   /* a sweep is running (nested long calls pump too) */
    int sweeps = 0, calls = 0, refused = 0, served = 0, otherServed = 0;
};

/* Counts a nested call and checks its status. */
#define SWEEP_EXPECT(counter, call, status)                                    \
    do {                                                                       \
        ++sw.calls;                                                            \
        int16_t s_ = (call);                                                   \
        CHECK_EQ(s_, status);                                                  \
        sw.counter += s_ == (status);                                          \
    } while (0)

inline void Run(Sweep &sw) {
    if (sw.inside) return;
    sw.inside = true;
    ++sw.sweeps;
    int16_t p = sw.busy, i = 1, bad = 32767, minus = -1;
    float nan = check::BitsFloat(0x7FC00000u);
    float pool[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    uint16_t symbols[500] = {3, 2, 1, 0};
    const State &b = sw.before;
    int16_t nextChromosome = (int16_t)b.chromosomes, nextPool = (int16_t)b.pools,
            nextEnum = (int16_t)b.enums;

    /* Changes of the busy population: refused, whatever the arguments. */
    SWEEP_EXPECT(refused, KillPopulation(&p), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::MakeChromosome(p, &nextChromosome, 1, 1.0f, 0.0f, 0), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::MakeChromosome(p, &bad, &minus, 0.0f, 1.0f, 1), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutChromosome(p, &i, 0, 0.5f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, PutChromosome(&p, &bad, &bad, &nan), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::MakeChromosomePool(p, &nextPool, 1, 1, 1.0f, 0.0f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutChromosomePool(p, &i, 0, pool), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::MakeEnumChromosome(p, &nextEnum, 4, 2, 1), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutEnumChromosome(p, &i, 0, symbols), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutFitness(p, &i, 0.5f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, PutFitness(&p, &minus, &nan), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::SetStrategy(p, 0, 0.5f, 1.0f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::SetOperators(p, 1, 0.5f, 0.5f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::SetEnumOperators(p, 0, 0.5f, 0.5f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::SetDiversity(p, 0.5f, 0.5f), StatusPopulationBusy);
    SWEEP_EXPECT(refused, SetExtinction(&p, &minus, &nan), StatusPopulationBusy);
    SWEEP_EXPECT(refused, Reproduce(&p), StatusPopulationBusy);
    /* The whole-population Puts, with arrays that would pass. */
    std::vector<float> all(b.size * 16u, 0.5f);
    std::vector<uint16_t> allSymbols(b.size * 500u, 0);
    SWEEP_EXPECT(refused, PutAllFitness(&p, all.data()), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutAllChromosome(p, 0, all.data()), StatusPopulationBusy);
    SWEEP_EXPECT(refused, PutAllChromosomePool(&p, &bad, all.data()), StatusPopulationBusy);
    SWEEP_EXPECT(refused, call::PutAllEnumChromosome(p, 0, allSymbols.data()), StatusPopulationBusy);
    ++sw.calls;
    CHECK_EQ(call::MakePopulation(p, 10), StatusBadPopulation); /* the slot is in use */

    /* Reads of the busy population: served, as it was before the call. */
    uint16_t g, n, cc, pc, ec;
    SWEEP_EXPECT(served, GetPopulParam(&p, &g, &n, &cc, &pc, &ec), StatusOk);
    CHECK_EQ(cc, b.chromosomes);
    CHECK_EQ(pc, b.pools);
    CHECK_EQ(ec, b.enums);
    CHECK_EQ(g, b.generation);
    for (int16_t k = 0; k < (int16_t)b.size; ++k) {
        float f;
        SWEEP_EXPECT(served, GetFitness(&p, &k, &f), StatusOk);
        if (!sw.reproducing) CHECK_EQ(check::FloatBits(f), b.fitness[k]);
        for (int16_t c = 0; c < (int16_t)b.chromosomes; ++c) {
            SWEEP_EXPECT(served, GetChromosome(&p, &k, &c, &f), StatusOk);
            CHECK_EQ(check::FloatBits(f), b.scalar[k * b.chromosomes + c]);
        }
        for (int16_t q = 0; q < (int16_t)b.pools; ++q) {
            float v[10000] = {};
            SWEEP_EXPECT(served, GetChromosomePool(&p, &k, &q, v), StatusOk);
            CHECK(std::memcmp(v, &b.pool[(k * b.pools + q) * 16], 16 * 4) == 0);
        }
        for (int16_t e = 0; e < (int16_t)b.enums; ++e) {
            uint16_t vc, len;
            SWEEP_EXPECT(served, GetEnumChromosomeParm(&p, &e, &vc, &len), StatusOk);
            CHECK_EQ(vc, b.parms[2 * e]);
            CHECK_EQ(len, b.parms[2 * e + 1]);
        }
    }
    if (b.enums) {
        uint16_t got[500];
        SWEEP_EXPECT(served, call::GetEnumChromosome(p, 0, 0, got), StatusOk);
        CHECK(std::memcmp(got, b.symbols.data(), 2u * b.parms[1]) == 0);
    }
    /* The whole-population Gets: served, the same values as the single ones. */
    if (!sw.reproducing) {
        SWEEP_EXPECT(served, GetAllFitness(&p, all.data()), StatusOk);
        CHECK(std::memcmp(all.data(), b.fitness.data(), 4u * b.size) == 0);
    }
    for (int16_t c = 0; c < (int16_t)b.chromosomes; ++c) {
        SWEEP_EXPECT(served, GetAllChromosome(&p, &c, all.data()), StatusOk);
        for (int k = 0; k < b.size; ++k) CHECK_EQ(check::FloatBits(all[k]), b.scalar[k * b.chromosomes + c]);
    }
    if (b.enums) {
        SWEEP_EXPECT(served, call::GetAllEnumChromosome(p, 0, allSymbols.data()), StatusOk);
        CHECK(std::memcmp(allSymbols.data(), b.symbols.data(), 2u * b.parms[1]) == 0);
    }
    SWEEP_EXPECT(served, GetAllChromosome(&p, &nextChromosome, all.data()), StatusBadChromosome);
    float f;
    int16_t best;
    SWEEP_EXPECT(served, FindBest(&p, &best, &f), StatusOk);
    SWEEP_EXPECT(served, CalcMeanFitness(&p, &f), StatusOk);
    /* A gene that the interrupted call has not counted yet is not there. */
    SWEEP_EXPECT(served, GetChromosome(&p, &i, &nextChromosome, &f), StatusBadChromosome);
    SWEEP_EXPECT(served, GetEnumChromosome(&p, &i, &nextEnum, symbols), StatusBadEnumChromosome);

    /* Saving the busy population is a read: served, and the image is the
     * population as it was before the call (fitness aside while Reproduce
     * scales it).  Loading into its slot is refused, as MakePopulation is;
     * the spare slot takes the image. */
    {
        int32_t bytes = 0, capacity;
        SWEEP_EXPECT(served, GetPopulationImageSize(&p, &bytes), StatusOk);
        std::vector<uint8_t> image((size_t)bytes);
        capacity = bytes;
        SWEEP_EXPECT(served, SavePopulation(&p, image.data(), &capacity), StatusOk);
        SWEEP_EXPECT(refused, LoadPopulation(&p, image.data(), &capacity), StatusBadPopulation);
        int16_t copy = sw.spare;
        SWEEP_EXPECT(otherServed, LoadPopulation(&copy, image.data(), &capacity), StatusOk);
        State loaded = Read(copy);
        if (sw.reproducing) loaded.fitness = b.fitness;
        CHECK(loaded == b);
        SWEEP_EXPECT(otherServed, KillPopulation(&copy), StatusOk);
    }

    /* Every operation on another population works. */
    int16_t o = sw.other;
    SWEEP_EXPECT(otherServed, GetPopulParam(&o, &g, &n, &cc, &pc, &ec), StatusOk);
    int16_t oc = (int16_t)cc, oq = (int16_t)pc, oe = (int16_t)ec;
    SWEEP_EXPECT(otherServed, call::MakeChromosome(o, &oc, 2, 1.0f, 0.0f, 0), StatusOk);
    SWEEP_EXPECT(otherServed, call::PutChromosome(o, &i, &oc, 0.5f), StatusOk);
    SWEEP_EXPECT(otherServed, GetChromosome(&o, &i, &oc, &f), StatusOk);
    SWEEP_EXPECT(otherServed, call::MakeChromosomePool(o, &oq, 4, 2, 1.0f, 0.0f), StatusOk);
    SWEEP_EXPECT(otherServed, PutChromosomePool(&o, &i, &oq, pool), StatusOk);
    float got[4];
    SWEEP_EXPECT(otherServed, GetChromosomePool(&o, &i, &oq, got), StatusOk);
    for (float v : got) CHECK_NEAR(v, 0.5, 1.0 / 65535); /* the nearest 16-bit code */
    SWEEP_EXPECT(otherServed, call::MakeEnumChromosome(o, &oe, 4, 4, 1), StatusOk);
    SWEEP_EXPECT(otherServed, PutEnumChromosome(&o, &i, &oe, symbols), StatusOk);
    uint16_t back[4] = {9, 9, 9, 9}, vc, len;
    SWEEP_EXPECT(otherServed, GetEnumChromosome(&o, &i, &oe, back), StatusOk);
    CHECK(std::memcmp(back, symbols, sizeof back) == 0);
    SWEEP_EXPECT(otherServed, GetEnumChromosomeParm(&o, &oe, &vc, &len), StatusOk);
    for (int16_t k = 0; k < (int16_t)n; ++k) {
        float v = (float)k;
        SWEEP_EXPECT(otherServed, PutFitness(&o, &k, &v), StatusOk);
    }
    SWEEP_EXPECT(otherServed, GetFitness(&o, &i, &f), StatusOk);
    std::vector<float> otherAll(n * 4u);
    std::vector<uint16_t> otherSymbols(n * 4u);
    SWEEP_EXPECT(otherServed, GetAllChromosome(&o, &oc, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, PutAllChromosome(&o, &oc, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, GetAllChromosomePool(&o, &oq, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, PutAllChromosomePool(&o, &oq, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, GetAllEnumChromosome(&o, &oe, otherSymbols.data()), StatusOk);
    SWEEP_EXPECT(otherServed, PutAllEnumChromosome(&o, &oe, otherSymbols.data()), StatusOk);
    SWEEP_EXPECT(otherServed, GetAllFitness(&o, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, PutAllFitness(&o, otherAll.data()), StatusOk);
    SWEEP_EXPECT(otherServed, FindBest(&o, &best, &f), StatusOk);
    CHECK_EQ(best, (int16_t)n - 1);
    SWEEP_EXPECT(otherServed, CalcMeanFitness(&o, &f), StatusOk);
    SWEEP_EXPECT(otherServed, call::SetStrategy(o, 1, 1.0f, 2.0f), StatusOk);
    SWEEP_EXPECT(otherServed, call::SetOperators(o, 1, 0.8f, 0.02f), StatusOk);
    SWEEP_EXPECT(otherServed, call::SetEnumOperators(o, 1, 0.7f, 0.0f), StatusOk);
    SWEEP_EXPECT(otherServed, call::SetDiversity(o, 0.0f, 0.0f), StatusOk);
    SWEEP_EXPECT(otherServed, call::SetExtinction(o, 32767, 0.0f), StatusOk);
    SWEEP_EXPECT(otherServed, Reproduce(&o), StatusOk);
    int16_t r = sw.spare;
    SWEEP_EXPECT(otherServed, call::MakePopulation(r, 4), StatusOk);
    SWEEP_EXPECT(otherServed, KillPopulation(&r), StatusOk);

    /* Operations that take no population. */
    int16_t slot, selector = 3, bytes = 0, seed = 77, points = 3;
    uint16_t order[3] = {0, 1, 2};
    float x[3] = {0, 3, 0}, y[3] = {0, 0, 4}, length = 0;
    SWEEP_EXPECT(otherServed, GetNextPopulation(&slot), StatusOk);
    SWEEP_EXPECT(otherServed, GetMaxPopulNum(&slot), StatusOk);
    SWEEP_EXPECT(otherServed, GetSize(&selector, &bytes), StatusOk);
    CHECK_EQ(bytes, 108);
    SWEEP_EXPECT(otherServed, SetGenSeed(&seed), StatusOk); /* does not reach the interrupted call */
    int32_t state = 0, scrambled = 12345;
    SWEEP_EXPECT(otherServed, GetGenState(&state), StatusOk);
    CHECK_EQ(state, 77); /* SetGenSeed just set it */
    SWEEP_EXPECT(otherServed, SetGenState(&scrambled), StatusOk); /* nor does this */
    SWEEP_EXPECT(otherServed, CalcOrderArrayPath(&points, order, x, y, &length), StatusOk);
    CHECK_FLOAT_BITS(length, 12.0f);
    int16_t nowhere = 200;
    SWEEP_EXPECT(otherServed, call::PutFitness(&nowhere, &i, 0.5f), StatusBadPopulation);
    sw.inside = false;
}

#undef SWEEP_EXPECT

inline void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) KillPopulation(&p);
}

inline void Fitness(int16_t p, int16_t n, int salt) {
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)((i * 5 + salt) % 11) + 0.25f * (float)i;
        PutFitness(&p, &i, &f);
    }
}

/* Population size of the scenario. */
constexpr int16_t kScenarioSize = 8;

/* The seeded run both re-entry tests make on population 0, with
 * population 1 as the other one and slot 2 as the spare: two declarations
 * and three Reproduce calls (one elite; strategy 0; four elites and the
 * diversity clone), then a declaration after breeding.  before(reproducing)
 * runs before each long call and after(pumpPoints) after it, with the
 * number of pump points that call has.  Returns the population after each
 * long call. */
template <class Before, class After>
std::vector<State> RunScenario(Sweep &sweep, Before before, After after) {
    KillAll();
    const int16_t p = 0, o = 1, n = kScenarioSize;
    CHECK_EQ(call::SetGenSeed(2024), StatusOk);
    CHECK_EQ(call::MakePopulation(p, n), StatusOk);
    CHECK_EQ(call::MakePopulation(o, 6), StatusOk);
    CHECK_EQ(call::MakeChromosome(o, 0, 1, 1.0f, -1.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosome(p, 0, 3, 1.0f, -1.0f, 0), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, 0, 5, 2, 1.0f, -1.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(p, 0, 6, 6, 1), StatusOk);
    Fitness(p, n, 1);

    std::vector<State> states;
    sweep = Sweep{};
    sweep.busy = p;
    sweep.other = o;
    sweep.spare = 2;
    auto longCall = [&](bool reproducing, int pumpPoints, auto call) {
        sweep.before = Read(p);
        sweep.reproducing = reproducing;
        before(reproducing);
        CHECK_EQ(call(), StatusOk);
        after(pumpPoints);
        states.push_back(Read(p));
    };

    longCall(false, n, [&] { return call::MakeChromosome(p, 1, 1, 10.0f, -1.0f, 1); }); /* integer */
    longCall(false, n, [&] { return call::MakeEnumChromosome(p, 1, 50, 7, 0); });
    longCall(true, n - 1, [&] { return call::Reproduce(p); }); /* one elite: positions 1..7 */
    Fitness(p, n, 2);
    CHECK_EQ(call::SetStrategy(p, 0, 0.5f, 3.0f), StatusOk);
    longCall(true, n, [&] { return call::Reproduce(p); }); /* strategy 0: every position */
    Fitness(p, n, 3);
    CHECK_EQ(call::SetStrategy(p, 1, 0.5f, 3.0f), StatusOk);
    CHECK_EQ(call::SetDiversity(p, 1.0f, 0.3f), StatusOk);
    longCall(true, n - 4 - 1, [&] { return call::Reproduce(p); }); /* four elites, the clone, three bred */
    longCall(false, n, [&] { return call::MakeChromosome(p, 2, 2, 10.0f, -1.0f, 0); });
    return states;
}

/* How often a call with the given pump points pumps at interval k
 * (SetPumpInterval): at points 1, k+1, 2k+1 ... */
constexpr int PumpsAt(int points, int k) { return (points + k - 1) / k; }

/* Pumps of one run of the scenario at interval k, the long calls' pump
 * points in order. */
constexpr int ScenarioPumps(int k) {
    return PumpsAt(kScenarioSize, k) + PumpsAt(kScenarioSize, k) + PumpsAt(kScenarioSize - 1, k) +
           PumpsAt(kScenarioSize, k) + PumpsAt(kScenarioSize - 5, k) + PumpsAt(kScenarioSize, k);
}

/* The pump intervals the re-entry tests run at. */
constexpr int16_t kIntervals[] = {1, 7};

inline void PrintSweeps(const Sweep &sw) {
    std::printf("  %d sweeps, %d nested calls: %d refused as busy, %d reads served, "
                "%d calls on other populations\n",
                sw.sweeps, sw.calls, sw.refused, sw.served, sw.otherServed);
}

/* The end of every scenario run: no population left, interval 1 again. */
inline void EndScenario() {
    KillAll();
    CHECK_EQ(call::SetPumpInterval(1), StatusOk);
}

/* The interrupted calls give the results they give alone: scenario(false,
 * 1) runs the seeded scenario with no nested call, scenario(true, k) with
 * the sweeps at pump interval k, and each long call must leave the same
 * population at every interval of kIntervals. */
template <class Scenario> void CheckAloneAndInterrupted(Scenario scenario) {
    const std::vector<State> alone = scenario(false, (int16_t)1);
    for (int16_t k : kIntervals) {
        const std::vector<State> interrupted = scenario(true, k);
        CHECK_EQ(alone.size(), interrupted.size());
        for (size_t c = 0; c < alone.size() && c < interrupted.size(); ++c) {
            if (!(alone[c] == interrupted[c])) std::printf("  interval %d: long call %zu differs\n", k, c);
            CHECK(alone[c] == interrupted[c]);
        }
    }
}

} // namespace reentry

#endif
