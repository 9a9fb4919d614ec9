/*
 * threads_scenario.h - the library called from several threads: shared by
 * posix/threads.cpp (threads of the C++ library, the message hook) and
 * win/threads.cpp (CreateThread, a window procedure).
 *
 * The library serves one thread at a time.  While a call is in progress on
 * one thread, a call from another changes nothing and answers
 * StatusOtherThread; calls that follow one another from different threads
 * are served as from one.  Three scenarios show it:
 *   - a call held in its message pump while another thread calls every
 *     exported operation (read from the header at build time), with
 *     arguments that would otherwise fail or write: each answers
 *     StatusOtherThread and writes nothing, and the held call's result is
 *     that of the same seeded run with nothing held;
 *   - a seeded run whose every step is made from a new thread gives the
 *     populations of the same run on one thread;
 *   - several threads hammer make, declare, store, Reproduce, read and
 *     kill, each on a population of its own, at once: every call answers
 *     what it would answer alone, or StatusOtherThread (then it is made
 *     again), and every population reads back consistent.
 *
 * The including file defines, in namespace threads:
 *   void RunThreads(int count, void (*body)(int index));
 *       runs body(0) .. body(count - 1) each on a thread of its own and
 *       returns when all have ended;
 *   void LetOthersRun();
 *   void HoldNextPump(void (*whileHeld)());
 *       the next message pump of the calling thread runs whileHeld once.
 */
#ifndef TESMO_TEST_THREADS_SCENARIO_H
#define TESMO_TEST_THREADS_SCENARIO_H

#include <cstdio>
#include <cstring>
#include <vector>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"
#include "tesmo32_exports.h" /* TESMO_EXPORTS(X): X(name, argument count) per operation */

namespace threads {

void RunThreads(int count, void (*body)(int index));
void LetOthersRun();
void HoldNextPump(void (*whileHeld)());

/* ---- Every operation, called with arguments it must not look at ---- */

struct Export {
    const char *name;
    int argc;
    void (*fn)();
};

#define THREADS_EXPORT_ENTRY(name, argc) {#name, argc, (void (*)())&name},
inline const std::vector<Export> &Exports() {
    static const std::vector<Export> table = {TESMO_EXPORTS(THREADS_EXPORT_ENTRY)};
    return table;
}
#undef THREADS_EXPORT_ENTRY

/* Every argument is one address (SetMessageHook's two included). */
inline int16_t CallWith(const Export &e, void *const *a) {
    using P = void *;
    switch (e.argc) {
    case 0: return ((int16_t(TESMO_CALL *)())e.fn)();
    case 1: return ((int16_t(TESMO_CALL *)(P))e.fn)(a[0]);
    case 2: return ((int16_t(TESMO_CALL *)(P, P))e.fn)(a[0], a[1]);
    case 3: return ((int16_t(TESMO_CALL *)(P, P, P))e.fn)(a[0], a[1], a[2]);
    case 4: return ((int16_t(TESMO_CALL *)(P, P, P, P))e.fn)(a[0], a[1], a[2], a[3]);
    case 5: return ((int16_t(TESMO_CALL *)(P, P, P, P, P))e.fn)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return ((int16_t(TESMO_CALL *)(P, P, P, P, P, P))e.fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return ((int16_t(TESMO_CALL *)(P, P, P, P, P, P, P))e.fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return ((int16_t(TESMO_CALL *)(P, P, P, P, P, P, P, P))e.fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    default: return -1;
    }
}

/* ---- A seeded run, and what the host can read of it ---- */

constexpr int16_t kSize = 16;

/* Scalar, enum and pool genes on population p of kSize individuals. */
inline bool Declare(int16_t p) {
    return call::MakePopulation(p, kSize) == StatusOk &&
           call::MakeChromosome(p, 0, 2, 10.0f, -10.0f, 0) == StatusOk &&
           call::MakeEnumChromosome(p, 0, 8, 8, 1) == StatusOk &&
           call::MakeChromosomePool(p, 0, 5, 2, 10.0f, -10.0f) == StatusOk;
}

/* Fitness from the genes, then one generation; the status of Reproduce. */
inline int16_t Generation(int16_t p) {
    int16_t zero = 0;
    for (int16_t i = 0; i < kSize; ++i) {
        float x = 0, pool[5] = {};
        GetChromosome(&p, &i, &zero, &x);
        GetChromosomePool(&p, &i, &zero, pool);
        float f = 100.0f - x * x + pool[0];
        PutFitness(&p, &i, &f);
    }
    return Reproduce(&p);
}

/* Every value of population p, as bits. */
inline std::vector<uint32_t> Contents(int16_t p) {
    std::vector<uint32_t> out;
    uint16_t g = 0, n = 0, c = 0, q = 0, e = 0;
    GetPopulParam(&p, &g, &n, &c, &q, &e);
    out.insert(out.end(), {g, n, c, q, e});
    int16_t zero = 0;
    for (int16_t i = 0; i < (int16_t)n; ++i) {
        float x = 0, f = 0, pool[5] = {};
        uint16_t symbols[8] = {};
        GetChromosome(&p, &i, &zero, &x);
        GetFitness(&p, &i, &f);
        GetChromosomePool(&p, &i, &zero, pool);
        GetEnumChromosome(&p, &i, &zero, symbols);
        out.push_back(check::FloatBits(x));
        out.push_back(check::FloatBits(f));
        for (float v : pool) out.push_back(check::FloatBits(v));
        for (uint16_t s : symbols) out.push_back(s);
    }
    return out;
}

/* ---- Scenario 1: a held call and every operation from another thread ---- */

struct Held {
    int calls = 0, refused = 0, unwritten = 0;
    bool nestedServed = false;
};
inline Held held;

inline void CallEveryOperation(int) {
    /* All bytes 0xFF: population -1, NaN floats, huge counts.  Served, most
     * calls would refuse them; some (GetNextPopulation, CalcOrderArrayPath,
     * SetGenSeed) would write or change something. */
    constexpr size_t kBytes = 65536;
    static unsigned char buffers[8][kBytes];
    void *args[8];
    for (int k = 0; k < 8; ++k) {
        std::memset(buffers[k], 0xFF, kBytes);
        args[k] = buffers[k];
    }
    for (const Export &e : Exports()) {
        ++held.calls;
        int16_t s = CallWith(e, args);
        if (s == StatusOtherThread) ++held.refused;
        else std::printf("  %s answered %d from another thread\n", e.name, s);
        bool untouched = true;
        for (int k = 0; k < e.argc; ++k)
            for (size_t b = 0; b < kBytes; ++b) untouched = untouched && buffers[k][b] == 0xFF;
        held.unwritten += untouched;
        if (!untouched) std::printf("  %s wrote an argument from another thread\n", e.name);
    }
}

inline void WhileHeld() {
    RunThreads(1, CallEveryOperation);
    /* The held thread's own nested calls are served as before. */
    int16_t p = 0;
    uint16_t g, n, c, q, e;
    held.nestedServed = GetPopulParam(&p, &g, &n, &c, &q, &e) == StatusOk && n == kSize;
}

/* The seeded run on population 0; with `hold`, its first Reproduce is held
 * at its first pump while another thread calls every operation. */
inline std::vector<uint32_t> HeldRun(bool hold) {
    int16_t seed = 12, p = 0;
    CHECK_EQ(SetGenSeed(&seed), StatusOk);
    CHECK(Declare(p));
    if (hold) HoldNextPump(WhileHeld);
    CHECK_EQ(Generation(p), StatusOk);
    CHECK_EQ(Generation(p), StatusOk);
    std::vector<uint32_t> out = Contents(p);
    CHECK_EQ(KillPopulation(&p), StatusOk);
    return out;
}

inline void AnotherThreadIsRefusedWhileACallRuns() {
    const std::vector<uint32_t> alone = HeldRun(false);
    held = Held{};
    const std::vector<uint32_t> withOther = HeldRun(true);
    const int count = (int)Exports().size();
    std::printf("  %d operations from another thread during a held Reproduce: %d refused, %d wrote nothing\n",
                held.calls, held.refused, held.unwritten);
    CHECK(count >= 28); /* the 28 operations, and the extensions of this target */
    CHECK_EQ(held.calls, count);
    CHECK_EQ(held.refused, count);
    CHECK_EQ(held.unwritten, count);
    CHECK(held.nestedServed);
    CHECK(alone == withOther);
    /* Once the held call has returned, another thread is served. */
    RunThreads(1, [](int) {
        int16_t p = 0;
        held.nestedServed = GetNextPopulation(&p) == StatusOk && p == 0;
    });
    CHECK(held.nestedServed);
}

/* ---- Scenario 2: one step per thread, one after another ---- */

inline std::vector<uint32_t> stepResult;

inline void SteppedStep(int step) {
    int16_t p = 3;
    if (step == 0) {
        int16_t seed = -7;
        SetGenSeed(&seed);
        Declare(p);
    } else if (step <= 6) {
        Generation(p);
    } else {
        stepResult = Contents(p);
        KillPopulation(&p);
    }
}

inline void SequentialCallsFromThreadsAreServedAsFromOne() {
    for (int step = 0; step <= 7; ++step) SteppedStep(step);
    const std::vector<uint32_t> oneThread = stepResult;
    for (int step = 0; step <= 7; ++step) {
        static int current;
        current = step;
        RunThreads(1, [](int) { SteppedStep(current); });
    }
    CHECK_EQ(oneThread.size(), stepResult.size());
    CHECK(oneThread == stepResult);
    CHECK_EQ(oneThread[0], 6u); /* six generations bred */
}

/* ---- Scenario 3: threads at once, each on its own population ---- */

constexpr int kWorkers = 4;

struct Worker {
    long calls = 0, refused = 0, wrong = 0;
    char first[160] = "";
};
inline Worker workers[kWorkers];

/* Makes the call until it is not refused; records a status that is not the
 * one the call gives alone. */
template <class F> void Expect(Worker &w, const char *what, int16_t want, F call) {
    int16_t s;
    while ((s = call()) == StatusOtherThread) {
        ++w.refused;
        LetOthersRun();
    }
    ++w.calls;
    if (s != want && w.wrong++ == 0) std::snprintf(w.first, sizeof w.first, "%s: %d, not %d", what, s, want);
}

inline void Fault(Worker &w, const char *what) {
    if (w.wrong++ == 0) std::snprintf(w.first, sizeof w.first, "%s", what);
}

inline void Hammer(int index) {
    Worker &w = workers[index];
    const int16_t p = (int16_t)(10 + index);
    const float hi = 10.0f, lo = -10.0f;
    const int rounds = 12, generations = 4;
    for (int r = 0; r < rounds; ++r) {
        Expect(w, "MakePopulation", StatusOk, [&] { return call::MakePopulation(p, kSize); });
        Expect(w, "Reproduce without genes", StatusNoChromosomes, [&] { return call::Reproduce(p); });
        Expect(w, "MakeChromosome", StatusOk, [&] { return call::MakeChromosome(p, 0, 2, hi, lo, 0); });
        Expect(w, "MakeChromosome out of sequence", StatusBadChromosome,
               [&] { return call::MakeChromosome(p, 2, 2, hi, lo, 0); });
        Expect(w, "MakeEnumChromosome", StatusOk, [&] { return call::MakeEnumChromosome(p, 0, 8, 8, 1); });
        Expect(w, "MakeChromosomePool", StatusOk, [&] { return call::MakeChromosomePool(p, 0, 5, 2, hi, lo); });
        Expect(w, "SetExtinction", StatusOk, [&] { return call::SetExtinction(p, 2, 0.5f); });
        Expect(w, "SetEnumOperators", StatusOk, [&] { return call::SetEnumOperators(p, 1, 0.5f, 0.5f); });
        if (r % 4 == 0) Expect(w, "SetGenSeed", StatusOk, [&] { return call::SetGenSeed(index); });
        for (int g = 0; g < generations; ++g) {
            for (int16_t i = 0; i < kSize; ++i) {
                const float f = (float)((i * 7 + g + r) % 11);
                Expect(w, "PutFitness", StatusOk, [&] { return call::PutFitness(p, i, f); });
            }
            Expect(w, "PutFitness outside", StatusBadIndividual, [&] { return call::PutFitness(p, kSize, 0.5f); });
            Expect(w, "Reproduce", StatusOk, [&] { return call::Reproduce(p); });
            /* What the population holds is what Reproduce may make of it. */
            uint16_t gen = 0, n = 0, c = 0, q = 0, e = 0;
            Expect(w, "GetPopulParam", StatusOk, [&] { return call::GetPopulParam(p, &gen, &n, &c, &q, &e); });
            if (gen != g + 1 || n != kSize || c != 1 || q != 1 || e != 1) Fault(w, "counters");
            for (int16_t i = 0; i < kSize; ++i) {
                float x = 99, pool[5] = {99, 99, 99, 99, 99};
                uint16_t symbols[8], seen = 0;
                Expect(w, "GetChromosome", StatusOk, [&] { return call::GetChromosome(p, i, 0, &x); });
                Expect(w, "GetChromosomePool", StatusOk, [&] { return call::GetChromosomePool(p, i, 0, pool); });
                Expect(w, "GetEnumChromosome", StatusOk, [&] { return call::GetEnumChromosome(p, i, 0, symbols); });
                if (!(x >= lo && x <= hi)) Fault(w, "a scalar value outside its range");
                for (float v : pool)
                    if (!(v >= lo && v <= hi)) Fault(w, "a pool value outside its range");
                for (uint16_t s : symbols) seen = (uint16_t)(seen | (s < 8 ? 1u << s : 0x8000u));
                if (seen != 0xFF) Fault(w, "an enum chromosome that is no longer a permutation");
            }
        }
        Expect(w, "KillPopulation", StatusOk, [&] { return call::KillPopulation(p); });
        Expect(w, "KillPopulation again", StatusBadPopulation, [&] { return call::KillPopulation(p); });
    }
}

inline void ThreadsAtOnceEachAnswerAsAlone() {
    RunThreads(kWorkers, Hammer);
    long calls = 0, refused = 0;
    for (const Worker &w : workers) {
        calls += w.calls;
        refused += w.refused;
        CHECK_EQ(w.wrong, 0);
        if (w.wrong) std::printf("  first wrong answer: %s\n", w.first);
    }
    std::printf("  %d threads: %ld calls served, %ld answers StatusOtherThread\n", kWorkers, calls,
                refused);
    int16_t max;
    CHECK_EQ(GetMaxPopulNum(&max), StatusNoPopulation); /* every population killed */
}

} // namespace threads

/* The test cases of a file that defines threads::HoldNextPump. */
#define THREADS_SCENARIO_TEST_CASES()                                          \
    TEST_CASE(another_thread_is_refused_while_a_call_runs) {                   \
        threads::AnotherThreadIsRefusedWhileACallRuns();                       \
    }                                                                          \
    TEST_CASE(sequential_calls_from_threads_are_served_as_from_one) {          \
        threads::SequentialCallsFromThreadsAreServedAsFromOne();               \
    }                                                                          \
    TEST_CASE(threads_at_once_each_answer_as_alone) { threads::ThreadsAtOnceEachAnswerAsAlone(); }

#endif
