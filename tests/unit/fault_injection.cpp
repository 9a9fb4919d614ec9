/*
 * fault_injection.cpp - a refused growth at every point of whole scenarios.
 *
 * Each scenario makes populations, declares a mix of all three gene
 * families (also after generations were bred), stores fitness and evolves.
 * It runs once without refusal, which counts its creates and resizes, and
 * then once for every k = 1, 2, ... that count, with the k-th create or
 * resize refused through the seam.  For each injected refusal:
 *   - the call that met it returns StatusOutOfMemory, and only a call that
 *     grows storage may meet it;
 *   - everything the host can read (slot scans, counters, every fitness,
 *     every gene value of every population) is exactly what it was before
 *     that call;
 *   - the same call made again succeeds (the same gene number, the same
 *     slot), and the scenario runs on to its end, Reproduce included;
 *     loading a saved population into a free slot is one of the calls, so
 *     a refusal at each growth of a load leaves that slot free;
 *   - the end state is bit for bit the one of the run without refusal: a
 *     refused declaration draws nothing, so nothing downstream changes;
 *   - once every population is killed the heap holds what it held before
 *     (Linux: the number of live heap blocks, or the sanitizer's count of
 *     live bytes; the sanitizer leg adds LeakSanitizer at exit).  The
 *     blocks of the Linux platform layer stay reachable from its handle
 *     table, so LeakSanitizer alone would not see one that is forgotten.
 */
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calls.h"
#include "check.h"
#include "platform/platform.h"
#include "tesmo32.h"

#if defined(__linux__)
#if defined(__SANITIZE_ADDRESS__)
#define TESMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESMO_ASAN 1
#endif
#endif
#if defined(TESMO_ASAN)
/* From the sanitizer runtime (gcc ships no header for it). */
extern "C" size_t __sanitizer_get_current_allocated_bytes();
static size_t LiveBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
/* The number of live heap blocks, exactly: malloc and friends of this
 * program count what they hand out and take back (glibc's own statistics
 * count its per-thread caches as in use). */
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);
static size_t liveBlocks;
extern "C" void *malloc(size_t n) {
    void *p = __libc_malloc(n);
    liveBlocks += p != nullptr;
    return p;
}
extern "C" void *calloc(size_t count, size_t n) {
    void *p = __libc_calloc(count, n);
    liveBlocks += p != nullptr;
    return p;
}
extern "C" void *realloc(void *old, size_t n) {
    void *p = __libc_realloc(old, n);
    if (!old && p) ++liveBlocks;
    if (old && !p && n == 0) --liveBlocks;
    return p;
}
extern "C" void free(void *p) {
    liveBlocks -= p != nullptr;
    __libc_free(p);
}
static size_t LiveBytes() { return liveBlocks; }
#endif
#define TESMO_LIVE_BYTES 1
#endif

namespace {

/* ---- Everything the host can read ----------------------------------------- */

struct Snapshot {
    int16_t next = 0, nextStatus = 0, max = 0, maxStatus = 0;
    std::vector<uint32_t> words; /* every readable value of every population, in order */
    bool operator==(const Snapshot &o) const {
        return next == o.next && nextStatus == o.nextStatus && max == o.max &&
               maxStatus == o.maxStatus && words == o.words;
    }
};

uint32_t Bits(float f) { return check::FloatBits(f); }
constexpr uint32_t kUnwritten = 0x7FA5A5A5u; /* a NaN: never a decoded value */

Snapshot Take() {
    Snapshot s;
    s.nextStatus = GetNextPopulation(&s.next);
    s.maxStatus = GetMaxPopulNum(&s.max);
    for (int16_t p = 0; p < 128; ++p) {
        uint16_t g, n, cc, pc, ec;
        if (GetPopulParam(&p, &g, &n, &cc, &pc, &ec) != StatusOk) continue;
        for (uint32_t w : {(uint32_t)p, (uint32_t)g, (uint32_t)n, (uint32_t)cc, (uint32_t)pc,
                           (uint32_t)ec})
            s.words.push_back(w);
        for (int16_t i = 0; i < (int16_t)n; ++i) {
            float f;
            CHECK_EQ(GetFitness(&p, &i, &f), StatusOk);
            s.words.push_back(Bits(f));
            for (int16_t c = 0; c < (int16_t)cc; ++c) {
                float v;
                CHECK_EQ(GetChromosome(&p, &i, &c, &v), StatusOk);
                s.words.push_back(Bits(v));
            }
            for (int16_t q = 0; q < (int16_t)pc; ++q) {
                /* The interface does not tell a pool's length: a buffer of
                 * the largest length, filled with a pattern no decoded
                 * value has, shows how many elements were written. */
                static std::vector<uint32_t> buffer(10000, kUnwritten);
                CHECK_EQ(GetChromosomePool(&p, &i, &q, (float *)buffer.data()), StatusOk);
                size_t written = 0;
                while (written < buffer.size() && buffer[written] != kUnwritten) ++written;
                s.words.push_back((uint32_t)written);
                s.words.insert(s.words.end(), buffer.begin(), buffer.begin() + written);
                std::fill(buffer.begin(), buffer.begin() + written, kUnwritten);
            }
            for (int16_t e = 0; e < (int16_t)ec; ++e) {
                uint16_t vc, len;
                CHECK_EQ(GetEnumChromosomeParm(&p, &e, &vc, &len), StatusOk);
                s.words.push_back(vc);
                s.words.push_back(len);
                std::vector<uint16_t> v(len);
                CHECK_EQ(GetEnumChromosome(&p, &i, &e, v.data()), StatusOk);
                for (uint16_t x : v) s.words.push_back(x);
            }
        }
    }
    return s;
}

/* ---- Scenarios ------------------------------------------------------------------ */

struct Step {
    std::string what;
    bool grows; /* the only calls that may meet a refused growth */
    std::function<int16_t()> call;
};

int16_t Real(int16_t p, int16_t c, int16_t res, float hi, float lo) {
    return call::MakeChromosome(p, c, res, hi, lo, 0);
}
int16_t Integer(int16_t p, int16_t c, float hi, float lo) {
    return call::MakeChromosome(p, c, 0, hi, lo, 1);
}
/* Fitness from the first scalar chromosome (or the index), then a step. */
int16_t Evolve(int16_t p) {
    uint16_t g, n, cc, pc, ec;
    GetPopulParam(&p, &g, &n, &cc, &pc, &ec);
    for (int16_t i = 0; i < (int16_t)n; ++i) {
        float f = (float)i, v = 0;
        int16_t c = 0;
        if (cc && GetChromosome(&p, &i, &c, &v) == StatusOk) f = v * v + (float)i;
        PutFitness(&p, &i, &f);
    }
    return Reproduce(&p);
}
int16_t Setters(int16_t p) {
    int16_t s = call::SetStrategy(p, 1, 0.7f, 2.5f);
    s = s ? s : call::SetOperators(p, 1, 0.9f, 0.05f);
    s = s ? s : call::SetEnumOperators(p, 1, 0.9f, 0.05f);
    s = s ? s : call::SetDiversity(p, 0.5f, 0.2f);
    s = s ? s : call::SetExtinction(p, 3, 0.1f);
    return s;
}
int16_t PutSome(int16_t p) {
    int16_t s = call::PutChromosome(p, 1, 0, 0.25f);
    s = s ? s : call::PutChromosomePool(p, 1, 0, {0.0f, 0.5f, 1.0f});
    s = s ? s : call::PutEnumChromosome(p, 1, 0, {5, 4, 3, 2, 1, 0});
    return s;
}

/* Saves population `from` and loads the image into the free slot `to`:
 * the load grows storage like a MakePopulation and one declaration. */
int16_t Copy(int16_t from, int16_t to) {
    int32_t size = 0;
    if (int16_t s = GetPopulationImageSize(&from, &size)) return s;
    std::vector<uint8_t> image((size_t)size);
    if (int16_t s = SavePopulation(&from, image.data(), &size)) return s;
    return LoadPopulation(&to, image.data(), &size);
}

/* One population, every family, declarations before and after breeding. */
std::vector<Step> OnePopulation() {
    return {
        {"make", true, [] { return call::MakePopulation(0, 10); }},
        {"real 8-bit", true, [] { return Real(0, 0, 1, 1.0f, 0.0f); }},
        {"pool 16-bit", true, [] { return call::MakeChromosomePool(0, 0, 3, 2, 1.0f, 0.0f); }},
        {"permutation", true, [] { return call::MakeEnumChromosome(0, 0, 6, 6, 1); }},
        {"integer", true, [] { return Integer(0, 1, 10.2f, -3.5f); }},
        {"free enum", true, [] { return call::MakeEnumChromosome(0, 1, 40000, 5, 0); }},
        {"real 32-bit", true, [] { return Real(0, 2, 3, 5.0f, -5.0f); }},
        {"puts", false, [] { return PutSome(0); }},
        {"setters", false, [] { return Setters(0); }},
        {"evolve", false, [] { return Evolve(0); }},
        {"evolve", false, [] { return Evolve(0); }},
        {"load a copy into 5", true, [] { return Copy(0, 5); }},
        {"5: evolve", false, [] { return Evolve(5); }},
        {"pool 32-bit after breeding", true, [] { return call::MakeChromosomePool(0, 1, 7, 3, 2.0f, -2.0f); }},
        {"real 16-bit after breeding", true, [] { return Real(0, 3, 2, 100.0f, 0.0f); }},
        {"evolve", false, [] { return Evolve(0); }},
        {"enum after breeding", true, [] { return call::MakeEnumChromosome(0, 2, 3, 3, 1); }},
        {"evolve", false, [] { return Evolve(0); }},
    };
}

/* Two populations interleaved, one killed and made again, and a large
 * pool whose growth moves the blocks. */
std::vector<Step> TwoPopulations() {
    return {
        {"make 3", true, [] { return call::MakePopulation(3, 6); }},
        {"make 0", true, [] { return call::MakePopulation(0, 10); }},
        {"3: integer", true, [] { return Integer(3, 0, 99.0f, -99.0f); }},
        {"0: real", true, [] { return Real(0, 0, 2, 1.0f, -1.0f); }},
        {"3: enum", true, [] { return call::MakeEnumChromosome(3, 0, 8, 8, 1); }},
        {"0: pool of 10000", true, [] { return call::MakeChromosomePool(0, 0, 10000, 3, 1.0f, 0.0f); }},
        {"3: evolve", false, [] { return Evolve(3); }},
        {"0: enum", true, [] { return call::MakeEnumChromosome(0, 0, 500, 500, 1); }},
        {"0: evolve", false, [] { return Evolve(0); }},
        {"load a copy of 0 into 9", true, [] { return Copy(0, 9); }},
        {"9: evolve", false, [] { return Evolve(9); }},
        {"3: pool", true, [] { return call::MakeChromosomePool(3, 0, 2, 1, 1.0f, 0.0f); }},
        {"kill 3", false, [] { return call::KillPopulation(3); }},
        {"make 3 again", true, [] { return call::MakePopulation(3, 4); }},
        {"3: real again", true, [] { return Real(3, 0, 1, 1.0f, 0.0f); }},
        {"3: evolve", false, [] { return Evolve(3); }},
        {"0: evolve", false, [] { return Evolve(0); }},
    };
}

void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) CHECK_EQ(KillPopulation(&p), StatusOk);
}

/* Runs the steps with the k-th growth refused (k = 0: none).  Returns the
 * number of refusals met (0 or 1) and the end state. */
int Run(const std::vector<Step> &steps, uint32_t k, Snapshot *end, uint32_t *growths) {
    int16_t seed = 1234;
    SetGenSeed(&seed);
    tesmo::platform::FailGrowthAt(k);
    int refused = 0;
    for (const Step &step : steps) {
        const Snapshot before = Take();
        int16_t s = step.call();
        if (s == StatusOutOfMemory) {
            ++refused;
            if (!step.grows) std::printf("  refusal met by '%s', which does not grow\n", step.what.c_str());
            CHECK(step.grows);
            if (!(Take() == before)) std::printf("  '%s' changed what the host reads\n", step.what.c_str());
            CHECK(Take() == before);
            s = step.call(); /* the same call again: the seam refuses only once */
        }
        if (s != StatusOk) std::printf("  k=%u: '%s' gave %d\n", (unsigned)k, step.what.c_str(), s);
        CHECK_EQ(s, StatusOk);
    }
    *growths = tesmo::platform::GrowthCount();
    *end = Take();
    tesmo::platform::FailGrowthAt(0);
    KillAll();
    return refused;
}

void Exhaust(const char *name, const std::vector<Step> &steps) {
    KillAll();
    std::printf("  %s\n", name);
    Snapshot reference;
    uint32_t total = 0;
    CHECK_EQ(Run(steps, 0, &reference, &total), 0);
    CHECK(total > 0);
#if defined(TESMO_LIVE_BYTES)
    /* After the reference run: what the test itself keeps (the reference
     * state, the snapshot buffer) is then already counted. */
    const size_t baseline = LiveBytes();
#endif
    int survived = 0;
    for (uint32_t k = 1; k <= total; ++k) {
        Snapshot end;
        uint32_t growths;
        const int refused = Run(steps, k, &end, &growths);
        CHECK_EQ(refused, 1);
        survived += refused;
        if (!(end == reference)) std::printf("  k=%u: the end state differs\n", (unsigned)k);
        CHECK(end == reference);
#if defined(TESMO_LIVE_BYTES)
        end = Snapshot{};
        const size_t live = LiveBytes();
        if (live != baseline)
            std::printf("  k=%u: %zu live after killing everything, %zu before\n",
                        (unsigned)k, live, baseline);
        CHECK_EQ(live, baseline);
#endif
    }
    /* One past the last growth: the scenario runs through untouched. */
    Snapshot end;
    uint32_t growths;
    CHECK_EQ(Run(steps, total + 1, &end, &growths), 0);
    CHECK(end == reference);
    std::printf("  %u growths, %d refusals survived\n", (unsigned)total, survived);
}

} // namespace

TEST_CASE(every_growth_of_one_population_refused_in_turn) {
    std::printf("  allocator warm-up\n"); /* stdout's buffer before any baseline */
    Exhaust("one population", OnePopulation());
}

TEST_CASE(every_growth_of_two_populations_refused_in_turn) {
    Exhaust("two populations", TwoPopulations());
}

TEST_CASE(refused_growth_inside_make_population_leaves_other_populations_alone) {
    /* A population in use beside the one whose making is refused at each
     * of its ten creates and resizes. */
    CHECK_EQ(call::MakePopulation(1, 5), StatusOk);
    CHECK_EQ(Real(1, 0, 3, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(1, 0, 5, 5, 1), StatusOk);
    Snapshot before = Take();
    for (uint32_t k = 1; k <= 10; ++k) {
        tesmo::platform::FailGrowthAt(k);
        CHECK_EQ(call::MakePopulation(0, 4), StatusOutOfMemory);
        CHECK(Take() == before);
        tesmo::platform::FailGrowthAt(0);
        CHECK_EQ(Evolve(1), StatusOk); /* the neighbour goes on breeding */
        CHECK_EQ(Real(1, (int16_t)k, 1, 1.0f, 0.0f), StatusOk);
        before = Take();
        CHECK_EQ(call::MakePopulation(0, 4), StatusOk); /* the slot is free and works */
        CHECK_EQ(call::KillPopulation(0), StatusOk);
        CHECK(Take() == before);
    }
    KillAll();
}

CHECK_MAIN()
