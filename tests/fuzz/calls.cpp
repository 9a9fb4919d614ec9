/*
 * calls.cpp - fuzzing harness: the input is a sequence of exported calls.
 *
 * Each input starts from an empty library (every population killed, hook
 * installed, seed from the first two bytes) and is then read as a stream
 * of operations: the exported calls with arguments picked from tables of
 * valid and invalid values (population, individual and gene numbers in and
 * out of range, sizes, counts, bounds with NaN, infinities, -0.0 and
 * subnormals, fitness values of every kind, raw bit patterns) over a few
 * small populations, plus harness steps: fill every fitness, arm a growth
 * or release refusal through the failure-injection seam for the next call,
 * and give the message hook a budget of nested calls (the hook then reads
 * its calls from the same stream, so nested calls of every kind run while
 * MakeChromosome, MakeEnumChromosome or Reproduce is half done), and save
 * a population's image, damage it (flipped bytes, fields set to values at
 * their limits, cuts, extra bytes, with or without the size and CRC put
 * right) and load it into a slot: the status must be the one an
 * independent reader of the documented layout predicts, and a population
 * loaded from a damaged image joins the others under every check below.
 * Truncated and mutated images thus share the leg's time.  All 128
 * slots in use is left to the capacity test: making them takes long.
 *
 * After every call the harness checks, through the exported interface:
 *   - the status is one the header lists for the operation, and the one a
 *     model of the declared state predicts wherever the header fixes it;
 *   - outputs and host arrays are written only on success, and exactly as
 *     many elements as the gene says (guards on both sides);
 *   - every readable value of every population is what it was, except what
 *     the call may change: a Put changes its value, a refused pool Put its
 *     prefix, a declaration adds a gene, Reproduce breeds (and its elites,
 *     clone and restart keep what they must);
 *   - values lie within their ranges, integer values within [intMin,
 *     intMax], enum symbols below the value count unless put by the host,
 *     kind-1 enum chromosomes stay distinct (permutations when the length
 *     is the value count) while only the mapped crossover and the swap
 *     mutation touched them;
 *   - counters follow the successful calls; FindBest, CalcMeanFitness,
 *     CalcOrderArrayPath and the scaled fitness after Reproduce are the
 *     values the documented formulas give; pumps happen once per filled
 *     individual or bred position, or every k-th after SetPumpInterval(k)
 *     (the k the call started with, a nested call counting its own).
 * A violation prints what failed and aborts, so libFuzzer reports it with
 * the input that caused it.
 *
 * CI runs the fuzzer for 90 s of the fuzz leg's two minutes (ctest test
 * fuzz.run; the loader's fuzzer, loader.cpp, has the rest).  A longer run
 * (three quarters of the time here, the last quarter the loader's):
 *
 *   cmake --preset fuzz && cmake --build --preset fuzz -j && \
 *     TESMO_FUZZ_SECONDS=3600 ctest --preset fuzz
 *
 * or call build/fuzz/bin/fuzz_calls with libFuzzer's own options, e.g.
 * `build/fuzz/bin/fuzz_calls build/fuzz/fuzz/corpus tests/fuzz/corpus -max_total_time=3600`
 * (new inputs go to the first folder).  Replay one input: pass its file.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../crc32.h"
#include "platform/platform.h"
#include "tesmo32.h"

namespace {

/* ---- Failing ------------------------------------------------------------ */

[[noreturn]] void Violation(const char *file, int line, const char *what) {
    std::fprintf(stderr, "invariant violated at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}
#define REQUIRE(cond)                                                          \
    do { if (!(cond)) Violation(__FILE__, __LINE__, #cond); } while (0)
#define REQUIRE_EQ(a, b)                                                       \
    do {                                                                       \
        long long a_ = (long long)(a), b_ = (long long)(b);                    \
        if (a_ != b_) {                                                        \
            char m_[256];                                                      \
            std::snprintf(m_, sizeof m_, "%s == %s (%lld vs %lld)", #a, #b, a_, b_); \
            Violation(__FILE__, __LINE__, m_);                                 \
        }                                                                      \
    } while (0)

uint32_t Bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
float Float(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }
/* Arithmetic results compare bit for bit; a NaN result matches any NaN,
 * since a compiler may order the operands of a commutative operation
 * either way and so pick either payload. */
bool SameResult(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }
bool SameResults(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameResult(Float(a[i]), Float(b[i]))) return false;
    return true;
}

/* ---- The input stream ---------------------------------------------------- */

struct Input {
    const uint8_t *data = nullptr;
    size_t size = 0, at = 0;
    bool Done() const { return at >= size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    uint16_t U16() { uint16_t lo = U8(); return (uint16_t)(lo | U8() << 8); }
    uint32_t U32() { uint32_t lo = U16(); return lo | (uint32_t)U16() << 16; }
} in;

const float kInf = INFINITY;
const float kFloats[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 0.8f, 0.02f, 0.7f, 0.25f, 0.1f, 0.05f,
    100.0f, 100.00001f, 1.0000001f, 0.99999994f, 10.2f, -3.5f, 7.9f, 1.5f, 5.0f, 255.0f,
    32767.0f, 32767.5f, 32768.0f, -32768.0f, -32768.5f, -32769.0f, 65535.0f, -2.5f,
    1e-20f, 1e-30f, -1e-30f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, kInf, -kInf,
    FLT_MIN, -FLT_MIN, 1.4e-45f, -1.4e-45f, 3.37e38f, -3.37e38f, 1e-5f, 0.9f, 3.0f,
    -2.46319609e-22f, -0.0223497599f, 1000.0f, -1000.0f, 16.0f, 0.3f};
constexpr int kFloatCount = sizeof kFloats / sizeof kFloats[0];

/* A float: mostly from the table, sometimes NaN (quiet, signalling, with a
 * payload) or raw bits. */
float PickFloat() {
    uint8_t b = in.U8();
    if (b < 24) return Float(in.U32());
    if (b < 30) {
        static const uint32_t nans[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FC12345u,
                                        0xFFFFFFFFu, 0x7FBFFFFFu};
        return Float(nans[b - 24]);
    }
    return kFloats[b % kFloatCount];
}

int16_t PickInt16(const int16_t *table, int count) {
    uint8_t b = in.U8();
    if (b >= 250) return (int16_t)in.U16();
    return table[b % count];
}

/* ---- The model -------------------------------------------------------- */

constexpr int kMaxSize = 12;     /* largest population the harness makes */
constexpr int kMaxGenes = 8;     /* genes per population it lets succeed */
constexpr int kMaxPoolLength = 6;
constexpr int kMaxEnumLength = 12;

struct Chromosome {
    bool integer;
    int resolution;
    float hi, lo;
    int32_t intMin, intMax;
};
struct Pool {
    int count, resolution;
    float hi, lo;
};
struct Enum {
    uint16_t valueCount;
    int length, kind;
    bool distinct, permutation; /* still guaranteed for every individual */
    std::vector<bool> notDistinct, notPermutation; /* per individual, since put */
    std::vector<bool> put; /* symbols the host stored, 65536 flags */
};

struct Values {
    std::vector<uint32_t> fitness;             /* bits, per individual */
    std::vector<std::vector<uint32_t>> scalar; /* [c][i], value bits */
    std::vector<std::vector<uint32_t>> pool;   /* [q][i * count + j] */
    std::vector<std::vector<uint16_t>> symbols; /* [e][i * length + j] */
};

struct Population {
    bool inUse = false;
    int n = 0;
    uint16_t generation = 0;
    std::vector<Chromosome> chromosomes;
    std::vector<Pool> pools;
    std::vector<Enum> enums;
    /* Settings as stored (a refused setter keeps its earlier arguments). */
    int strategy = 1;
    float gap = 1.0f, scaling = 2.0f;
    int enumKind = 1;
    float diversityProbability = 0.0f, diversityAmplitude = 0.0f;
    uint16_t extinctionThreshold = 32767;
    /* Stagnation tracking as Reproduce keeps it. */
    float lastBest = 0.0f;
    uint16_t stagnation = 0;
    Values v; /* what the interface showed after the last call */

    int Genes() const { return (int)(chromosomes.size() + pools.size() + enums.size()); }
};

Population pops[128];

/* The frames of the calls in progress, the outermost first.  The hook runs
 * nested calls while a pumping call is in progress. */
struct Frame {
    int population;   /* -1: none */
    bool pumping;     /* MakeChromosome, MakeEnumChromosome, Reproduce */
    bool reproducing;
    int pumps;
};
std::vector<Frame> frames;
/* TESMO_FUZZ_TRACE=1 prints every step and status, to read a finding. */
bool tracing = false;
#define TRACE(...) do { if (tracing) std::fprintf(stderr, __VA_ARGS__); } while (0)
int hookBudget = 0;
uint32_t growthArmed = 0, freeArmed = 0;
/* SetPumpInterval's interval; a long call pumps at points 1, k+1, 2k+1 ...
 * of its own, with the k it started with. */
int pumpInterval = 1;
int PumpsAt(int points, int k) { return points > 0 ? (points + k - 1) / k : 0; }

bool Busy(int p) {
    for (const Frame &f : frames)
        if (f.pumping && f.population == p) return true;
    return false;
}
/* Fitness of p is mid-scaling while a Reproduce on it is in progress. */
bool FitnessInFlux(int p) {
    for (const Frame &f : frames)
        if (f.reproducing && f.population == p) return true;
    return false;
}
bool InUse(int p) { return p >= 0 && p < 128 && pops[p].inUse; }

/* The status of the population test of an operation that changes it. */
int WritableStatus(int p) {
    if (!InUse(p)) return StatusBadPopulation;
    if (Busy(p)) return StatusPopulationBusy;
    return StatusOk;
}
int ReadableStatus(int p) { return InUse(p) ? StatusOk : StatusBadPopulation; }

/* ---- Reading everything back ------------------------------------------- */

int32_t IntMin(float lo) { return (int32_t)std::floor((double)lo + 0.99999); }
int32_t IntMax(float hi) { return (int32_t)std::ceil((double)hi - 0.99999); }

bool InClosed(float v, float lo, float hi) { return v >= lo && v <= hi; }

/* Checks a symbol sequence of an enum chromosome against what must hold. */
void CheckSymbols(const Enum &e, const uint16_t *s, int i) {
    for (int j = 0; j < e.length; ++j) REQUIRE(s[j] < e.valueCount || e.put[s[j]]);
    const bool distinct = e.kind == 1 && e.distinct && !e.notDistinct[i];
    const bool permutation = distinct && e.permutation && !e.notPermutation[i];
    if (distinct)
        for (int j = 0; j < e.length; ++j)
            for (int k = j + 1; k < e.length; ++k) REQUIRE(s[j] != s[k]);
    if (permutation)
        for (int j = 0; j < e.length; ++j) REQUIRE(s[j] < e.length);
}

/* Reads every value of population p through the interface, checking each
 * read's status, output guards and the value invariants. */
Values ReadPopulation(int p16) {
    int16_t p = (int16_t)p16;
    const Population &m = pops[p];
    Values v;
    uint16_t g = 1, size = 1, cc = 1, pc = 1, ec = 1;
    REQUIRE_EQ(GetPopulParam(&p, &g, &size, &cc, &pc, &ec), StatusOk);
    REQUIRE_EQ(g, m.generation);
    REQUIRE_EQ(size, m.n);
    REQUIRE_EQ(cc, m.chromosomes.size());
    REQUIRE_EQ(pc, m.pools.size());
    REQUIRE_EQ(ec, m.enums.size());
    v.fitness.resize(m.n);
    for (int16_t i = 0; i < m.n; ++i) {
        float f;
        REQUIRE_EQ(GetFitness(&p, &i, &f), StatusOk);
        v.fitness[i] = Bits(f);
    }
    v.scalar.resize(m.chromosomes.size());
    for (int16_t c = 0; c < (int16_t)m.chromosomes.size(); ++c) {
        const Chromosome &d = m.chromosomes[c];
        for (int16_t i = 0; i < m.n; ++i) {
            float x = NAN;
            REQUIRE_EQ(GetChromosome(&p, &i, &c, &x), StatusOk);
            if (d.integer) {
                REQUIRE(x == std::floor(x));
                REQUIRE(x >= (float)d.intMin && x <= (float)d.intMax);
            } else {
                REQUIRE(InClosed(x, d.lo, d.hi));
            }
            v.scalar[c].push_back(Bits(x));
        }
    }
    v.pool.resize(m.pools.size());
    for (int16_t q = 0; q < (int16_t)m.pools.size(); ++q) {
        const Pool &d = m.pools[q];
        for (int16_t i = 0; i < m.n; ++i) {
            float buf[kMaxPoolLength + 2];
            for (float &x : buf) x = Float(0x7FA5A5A5u);
            REQUIRE_EQ(GetChromosomePool(&p, &i, &q, buf + 1), StatusOk);
            REQUIRE_EQ(Bits(buf[0]), 0x7FA5A5A5u);
            REQUIRE_EQ(Bits(buf[d.count + 1]), 0x7FA5A5A5u);
            for (int j = 0; j < d.count; ++j) {
                REQUIRE(InClosed(buf[1 + j], d.lo, d.hi));
                v.pool[q].push_back(Bits(buf[1 + j]));
            }
        }
    }
    v.symbols.resize(m.enums.size());
    for (int16_t e = 0; e < (int16_t)m.enums.size(); ++e) {
        const Enum &d = m.enums[e];
        uint16_t vc = 0, len = 0;
        REQUIRE_EQ(GetEnumChromosomeParm(&p, &e, &vc, &len), StatusOk);
        REQUIRE_EQ(vc, d.valueCount);
        REQUIRE_EQ(len, d.length);
        for (int16_t i = 0; i < m.n; ++i) {
            uint16_t buf[kMaxEnumLength + 2];
            for (uint16_t &x : buf) x = 0xA5A5;
            REQUIRE_EQ(GetEnumChromosome(&p, &i, &e, buf + 1), StatusOk);
            REQUIRE_EQ(buf[0], 0xA5A5);
            REQUIRE_EQ(buf[d.length + 1], 0xA5A5);
            CheckSymbols(d, buf + 1, i);
            v.symbols[e].insert(v.symbols[e].end(), buf + 1, buf + 1 + d.length);
        }
    }
    return v;
}

/* The slot scans agree with the model. */
void CheckSlots() {
    int lowestFree = -1, highest = -1;
    for (int p = 0; p < 128; ++p) {
        if (!pops[p].inUse && lowestFree < 0) lowestFree = p;
        if (pops[p].inUse) highest = p;
    }
    int16_t out = 77;
    int16_t s = GetNextPopulation(&out);
    REQUIRE_EQ(s, lowestFree < 0 ? StatusUnavailable : StatusOk);
    REQUIRE_EQ(out, lowestFree);
    out = 77;
    s = GetMaxPopulNum(&out);
    REQUIRE_EQ(s, highest < 0 ? StatusNoPopulation : StatusOk);
    REQUIRE_EQ(out, highest < 0 ? 0 : highest);
}

/* Every population reads back as the model expects, except fitness of a
 * population whose Reproduce is in progress. */
void CheckAll() {
    CheckSlots();
    for (int p = 0; p < 128; ++p) {
        if (!pops[p].inUse) {
            int16_t q = (int16_t)p;
            uint16_t g, n, c, pc, e;
            REQUIRE_EQ(GetPopulParam(&q, &g, &n, &c, &pc, &e), StatusBadPopulation);
            continue;
        }
        Values now = ReadPopulation(p);
        const Values &was = pops[p].v;
        if (!FitnessInFlux(p)) REQUIRE(now.fitness == was.fitness);
        REQUIRE(now.scalar == was.scalar);
        REQUIRE(now.pool == was.pool);
        REQUIRE(now.symbols == was.symbols);
    }
}

/* ---- Expected values of the documented formulas ------------------------- */

float BestStart() { return Float(0xFF7D87D7u); }

/* FindBest: an individual takes over unless the running best is >= it. */
void ExpectedBest(const std::vector<uint32_t> &f, int *index, uint32_t *bits) {
    float best = BestStart();
    int at = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (!(best >= Float(f[i]))) {
            best = Float(f[i]);
            at = (int)i;
        }
    *index = at;
    *bits = Bits(best);
}

/* The best that Reproduce tracks: strictly larger wins. */
int BreedingBest(const std::vector<uint32_t> &f, float *best) {
    float b = BestStart();
    int at = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (Float(f[i]) > b) {
            b = Float(f[i]);
            at = (int)i;
        }
    *best = b;
    return at;
}

float ExpectedMean(const std::vector<uint32_t> &f) {
    float sum = 0.0f;
    for (uint32_t x : f) sum = Float(x) + sum;
    return sum / (float)f.size();
}

uint32_t EliteCount(float gap, int n) {
    uint32_t e = (uint32_t)((1.0 - (double)gap) * (double)n + 0.00001);
    return e < 1 ? 1 : e;
}

/* The ranking of the elites: a partial selection sort that exchanges only
 * on a strictly smaller value.
 *
 * RankElites and Scale below are copies of the library's plain passes
 * (src/evolution), on purpose: the model predicts what Reproduce leaves
 * (which individuals survive, the scaled fitness) from the formulas as
 * written, with nothing shared with the code under test, so a change to
 * either side that alters the result shows here.  They follow the plain
 * passes, which the unit tests hold equal to the fast ones. */
std::vector<int> RankElites(const std::vector<uint32_t> &bits, uint32_t elites) {
    std::vector<float> s;
    for (uint32_t b : bits) s.push_back(Float(b));
    std::vector<int> index(s.size());
    for (size_t i = 0; i < s.size(); ++i) index[i] = (int)i;
    for (uint32_t j = 0; j < elites; ++j)
        for (size_t k = j; k < s.size(); ++k)
            if (s[j] < s[k]) {
                std::swap(s[j], s[k]);
                std::swap(index[j], index[k]);
            }
    return index;
}

/* The linear scaling: StatusCannotScale (values too close together, not
 * finite, or a scaled total past the float range), StatusNegativeFitness or
 * StatusOk, with the scaled values. */
int Scale(const std::vector<uint32_t> &bits, float multiple, std::vector<uint32_t> *scaled) {
    const size_t n = bits.size();
    double lo = Float(bits[0]), hi = Float(bits[0]), sum = 0.0;
    for (uint32_t b : bits) {
        double f = Float(b);
        sum = sum + f;
        if (hi < f) hi = f;
        if (lo > f) lo = f;
    }
    double m = sum / (double)n;
    if (!(hi - lo >= 1e-20) || !(hi - m >= 1e-20) || !(m - lo >= 1e-20)) return StatusCannotScale;
    double d = 0.0;
    if (lo < 0.0) {
        d = -1.01 * lo;
        lo += d;
        hi += d;
        m += d;
    }
    const double c = multiple;
    double a = (c - 1.0) / (hi / m - 1.0);
    double b = (1.0 - a) * m;
    if (a * lo + b <= 0.0) {
        a = 0.9 / (1.0 - lo / m);
        b = 0.1 * m - a * lo;
    }
    scaled->clear();
    bool negative = false;
    double total = 0.0;
    for (uint32_t x : bits) {
        float s = (float)(((double)Float(x) + d) * a + b);
        negative = negative || s < 0.0f;
        total = total + s;
        scaled->push_back(Bits(s));
    }
    /* A wheel whose total overflows single precision cannot be spun. */
    if (!std::isfinite((float)total)) return StatusCannotScale;
    return negative ? StatusNegativeFitness : StatusOk;
}

/* Individual i of `a` and individual j of `b` hold the same genes (the
 * scalar chromosomes too, if asked). */
bool SameIndividual(const Population &m, const Values &a, int i, const Values &b, int j,
                    bool scalars) {
    if (scalars)
        for (size_t c = 0; c < m.chromosomes.size(); ++c)
            if (a.scalar[c][i] != b.scalar[c][j]) return false;
    for (size_t q = 0; q < m.pools.size(); ++q) {
        const int k = m.pools[q].count;
        if (std::memcmp(&a.pool[q][i * k], &b.pool[q][j * k], 4u * k) != 0) return false;
    }
    for (size_t e = 0; e < m.enums.size(); ++e) {
        const int k = m.enums[e].length;
        if (std::memcmp(&a.symbols[e][i * k], &b.symbols[e][j * k], 2u * k) != 0) return false;
    }
    return true;
}

/* A real value read back after a put lies within the range and within
 * half a code step of the value put (nearest code). */
void CheckRealPut(float put, float got, float hi, float lo, int resolution) {
    static const double scale[4] = {0, 255.0, 65535.0, 4294967295.0};
    const double step = ((double)hi - (double)lo) / scale[resolution];
    const double slack = 1e-6 * ((double)std::fabs(hi) + (double)std::fabs(lo)) +
                         (double)FLT_MIN;
    REQUIRE(InClosed(got, lo, hi));
    REQUIRE(std::fabs((double)got - (double)put) <= 0.5 * step * (1 + 1e-9) + slack);
}

/* ---- The operations ----------------------------------------------------- */

const int16_t kPopulationNumbers[] = {0, 1, 2, 3, 0, 1, 2, 127, -1, 128, -32768, 32767, 0, 1, 4, 126};

int16_t PickPopulation() { return PickInt16(kPopulationNumbers, 16); }

int SizeOf(int p) { return InUse(p) ? pops[p].n : 8; }

int16_t PickIndividual(int p) {
    const int n = SizeOf(p);
    uint8_t b = in.U8();
    if (b < 200) return (int16_t)(b % n);
    const int16_t bad[] = {-1, (int16_t)n, (int16_t)(n + 1), 32767, -32768, 2000, 1999, -2};
    return bad[b % 8];
}

/* A gene number: the next one for a declaration, an existing one for a
 * read or a put, or one out of range. */
int16_t PickGene(int count, bool declaration, int limit) {
    uint8_t b = in.U8();
    if (b < 200) return (int16_t)(declaration ? count : count ? b % count : 0);
    const int16_t bad[] = {(int16_t)(count + 1), (int16_t)(count - 1), -1,  (int16_t)limit,
                           (int16_t)(limit - 1), 32767,                -32768, (int16_t)count};
    return bad[b % 8];
}

enum Op : uint8_t {
    OpMakePopulation, OpKillPopulation, OpGetNextPopulation, OpGetMaxPopulNum,
    OpGetPopulParam, OpGetSize, OpSetGenSeed, OpMakeChromosome, OpGetChromosome,
    OpPutChromosome, OpMakeChromosomePool, OpGetChromosomePool, OpPutChromosomePool,
    OpMakeEnumChromosome, OpGetEnumChromosome, OpPutEnumChromosome, OpGetEnumChromosomeParm,
    OpPutFitness, OpGetFitness, OpFindBest, OpCalcMeanFitness, OpCalcOrderArrayPath,
    OpSetStrategy, OpSetOperators, OpSetEnumOperators, OpSetDiversity, OpSetExtinction,
    OpReproduce,
    /* the whole-population exchange */
    OpGetAllFitness, OpPutAllFitness, OpGetAllChromosome, OpPutAllChromosome,
    OpGetAllChromosomePool, OpPutAllChromosomePool, OpGetAllEnumChromosome,
    OpPutAllEnumChromosome,
    /* harness steps */
    OpFitnessAll, OpEvolve, OpArmGrowthFailure, OpArmFreeFailure, OpHookBudget,
    /* checkpoint and resume */
    OpImage, OpGenState,
    /* the pump interval */
    OpSetPumpInterval,
    OpCount
};

void Execute(bool nested);

/* The hook: counts a pump point of the innermost pumping call and runs
 * one nested call from the stream while the budget lasts. */
void Hook(void *) {
    for (size_t k = frames.size(); k-- > 0;)
        if (frames[k].pumping) {
            ++frames[k].pumps;
            break;
        }
    if (hookBudget <= 0 || frames.size() >= 3 || in.Done()) return;
    --hookBudget;
    /* A refusal armed for the interrupted call is not the nested call's. */
    growthArmed = freeArmed = 0;
    tesmo::platform::FailGrowthAt(0);
    tesmo::platform::FailFreeAt(0);
    Execute(true);
}

/* Runs fn as one library call in a frame; returns its status and the
 * number of pump points seen. */
template <class F> int16_t Call(int p, bool pumping, bool reproducing, int *pumps, F fn) {
    frames.push_back(Frame{p, pumping, reproducing, 0});
    int16_t s = fn();
    *pumps = frames.back().pumps;
    frames.pop_back();
    TRACE("%*s  -> status %d, %d pumps\n", (int)frames.size() * 4, "", s, *pumps);
    return s;
}
template <class F> int16_t Call(F fn) {
    int pumps;
    int16_t s = Call(-1, false, false, &pumps, fn);
    REQUIRE_EQ(pumps, 0);
    return s;
}

/* A fresh model after a successful MakePopulation. */
void Made(int p, int n) {
    Population &m = pops[p];
    m = Population{};
    m.inUse = true;
    m.n = n;
    m.v.fitness.assign(n, 0u);
}

void MakePopulationOp() {
    int16_t p = PickPopulation();
    const int16_t sizes[] = {4, 5, 6, 8, 10, 12, 3, 2001, 0, -1, 7, 4, -32768, 9, 11, 2000};
    int16_t n = PickInt16(sizes, 16);
    int expect = p < 0 || p >= 128 || pops[p].inUse            ? StatusBadPopulation
                 : n < 4 || n > 2000                           ? StatusBadPopulationSize
                 : growthArmed >= 1 && growthArmed <= 10       ? StatusOutOfMemory
                                                               : StatusOk;
    if (expect == StatusOk && n > kMaxSize) return; /* keep executions fast */
    int16_t s = Call([&] { return MakePopulation(&p, &n); });
    REQUIRE_EQ(s, expect);
    if (s == StatusOk) Made(p, n);
}

void KillPopulationOp() {
    int16_t p = PickPopulation();
    int expect = WritableStatus(p);
    if (expect == StatusOk && freeArmed == 1) expect = StatusFreeFailed;
    int16_t s = Call([&] { return KillPopulation(&p); });
    REQUIRE_EQ(s, expect);
    if (s == StatusOk) pops[p] = Population{};
}

void GetPopulParamOp() {
    int16_t p = PickPopulation();
    uint16_t out[5] = {1, 2, 3, 4, 5};
    int16_t s = Call([&] { return GetPopulParam(&p, &out[0], &out[1], &out[2], &out[3], &out[4]); });
    REQUIRE_EQ(s, ReadableStatus(p));
    if (s != StatusOk) {
        for (int k = 0; k < 5; ++k) REQUIRE_EQ(out[k], k + 1);
        return;
    }
    const Population &m = pops[p];
    REQUIRE_EQ(out[0], m.generation);
    REQUIRE_EQ(out[1], m.n);
    REQUIRE_EQ(out[2], m.chromosomes.size());
    REQUIRE_EQ(out[3], m.pools.size());
    REQUIRE_EQ(out[4], m.enums.size());
}

void GetSizeOp() {
    const int16_t selectors[] = {1, 2, 3, 4, 0, 5, -1, -32768, 32767, 1, 2, 3, 4, 6, 100, 256};
    int16_t sel = PickInt16(selectors, 16), out = 4242;
    int16_t s = Call([&] { return GetSize(&sel, &out); });
    const int16_t sizes[] = {0, 36, 12, 108, 27648};
    if (sel >= 1 && sel <= 4) {
        REQUIRE_EQ(s, StatusOk);
        REQUIRE_EQ(out, sizes[sel]);
    } else {
        REQUIRE_EQ(s, StatusUnavailable);
        REQUIRE_EQ(out, 4242);
    }
}

void MakeChromosomeOp() {
    int16_t p = PickPopulation();
    Population &m = pops[InUse(p) ? p : 0];
    int16_t c = PickGene((int)m.chromosomes.size(), true, 5000);
    const int16_t resolutions[] = {1, 2, 3, 0, 4, -1, 1, 2, 3, 32767, -32768, 2, 3, 1, 5, 2};
    int16_t res = PickInt16(resolutions, 16);
    float hi = PickFloat(), lo = PickFloat();
    const int16_t flags[] = {0, 1, 0, -1, 0, 2, 0, 32767};
    int16_t integer = PickInt16(flags, 8);

    int expect = WritableStatus(p);
    int effective = res;
    if (expect == StatusOk) {
        if (c != (int)m.chromosomes.size() || c >= 5000) expect = StatusBadChromosome;
        else if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) expect = StatusBadRange;
        else if (integer && (hi > 32767.0f || hi < -32768.0f || lo > 32767.0f || lo < -32768.0f ||
                             (double)hi - (double)lo < 1.0))
            expect = StatusBadRange;
        else {
            if (integer) effective = 2;
            if (effective < 1 || effective > 3) expect = StatusBadResolution;
            else if (growthArmed == 1 || growthArmed == 2) expect = StatusOutOfMemory;
        }
    }
    if (expect == StatusOk && m.Genes() >= kMaxGenes) return;
    int pumps;
    const int interval = pumpInterval;
    int16_t s = Call(p, true, false, &pumps, [&] {
        return MakeChromosome(&p, &c, &res, &hi, &lo, &integer);
    });
    REQUIRE_EQ(s, expect);
    REQUIRE_EQ(pumps, s == StatusOk ? PumpsAt(m.n, interval) : 0);
    if (s != StatusOk) return;
    Chromosome d{integer != 0, effective, hi, lo, 0, 0};
    if (d.integer) {
        d.intMin = IntMin(lo);
        d.intMax = IntMax(hi);
        REQUIRE(d.intMin <= d.intMax);
    }
    m.chromosomes.push_back(d);
    /* The new gene's values are random; everything else is as it was. */
    Values now = ReadPopulation(p);
    REQUIRE(now.fitness == m.v.fitness);
    REQUIRE(std::equal(m.v.scalar.begin(), m.v.scalar.end(), now.scalar.begin()));
    REQUIRE(now.pool == m.v.pool);
    REQUIRE(now.symbols == m.v.symbols);
    m.v = now;
}

void GetChromosomeOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t c = PickGene(InUse(p) ? (int)pops[p].chromosomes.size() : 0, false, 5000);
    int expect = ReadableStatus(p);
    if (expect == StatusOk) {
        const Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (c < 0 || c >= (int)m.chromosomes.size()) expect = StatusBadChromosome;
    }
    float out = Float(0x7F812345u);
    int16_t s = Call([&] { return GetChromosome(&p, &i, &c, &out); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) {
        REQUIRE_EQ(Bits(out), 0x7F812345u);
        return;
    }
    REQUIRE_EQ(Bits(out), pops[p].v.scalar[c][i]);
}

void PutChromosomeOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t c = PickGene(InUse(p) ? (int)pops[p].chromosomes.size() : 0, false, 5000);
    int expect = WritableStatus(p);
    const Chromosome *d = nullptr;
    if (expect == StatusOk) {
        const Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (c < 0 || c >= (int)m.chromosomes.size()) expect = StatusBadChromosome;
        else d = &m.chromosomes[c];
    }
    float v;
    uint8_t mode = in.U8();
    if (d && mode < 160) {
        /* A value inside the range, at a fraction of it. */
        double lo = d->integer ? d->intMin : d->lo, hi = d->integer ? d->intMax : d->hi;
        v = (float)(lo + (hi - lo) * (mode / 159.0));
        if (!InClosed(v, (float)lo, (float)hi)) v = (float)lo;
    } else {
        v = PickFloat();
    }
    if (d) {
        double lo = d->integer ? d->intMin : d->lo, hi = d->integer ? d->intMax : d->hi;
        if ((double)v > hi || (double)v < lo || std::isnan(v)) expect = StatusValueOutOfRange;
    }
    int16_t s = Call([&] { return PutChromosome(&p, &i, &c, &v); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) return;
    Population &m = pops[p];
    float got;
    REQUIRE_EQ(GetChromosome(&p, &i, &c, &got), StatusOk);
    if (d->integer) REQUIRE(got == (float)std::floor((double)v)); /* truncated toward intMin */
    else CheckRealPut(v, got, d->hi, d->lo, d->resolution);
    m.v.scalar[c][i] = Bits(got);
}

void MakePoolOp() {
    int16_t p = PickPopulation();
    Population &m = pops[InUse(p) ? p : 0];
    int16_t q = PickGene((int)m.pools.size(), true, 200);
    const int16_t counts[] = {1, 2, 3, 4, 5, 6, 0, -1, 10001, -32768, 32767, 1, 2, 3, 10000, 6};
    int16_t count = PickInt16(counts, 16);
    const int16_t resolutions[] = {1, 2, 3, 0, 4, -1, 1, 2};
    int16_t res = PickInt16(resolutions, 8);
    float hi = PickFloat(), lo = PickFloat();
    int expect = WritableStatus(p);
    if (expect == StatusOk) {
        if (q != (int)m.pools.size() || q >= 200) expect = StatusBadPool;
        else if (count < 1 || count > 10000) expect = StatusBadPoolLength;
        else if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) expect = StatusBadPoolRange;
        else if (res < 1 || res > 3) expect = StatusBadPoolResolution;
        else if (growthArmed == 1 || growthArmed == 2) expect = StatusOutOfMemory;
    }
    if (expect == StatusOk && (m.Genes() >= kMaxGenes || count > kMaxPoolLength)) return;
    int16_t s = Call([&] { return MakeChromosomePool(&p, &q, &count, &res, &hi, &lo); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) return;
    m.pools.push_back(Pool{count, res, hi, lo});
    Values now = ReadPopulation(p);
    REQUIRE(now.fitness == m.v.fitness);
    REQUIRE(now.scalar == m.v.scalar);
    REQUIRE(std::equal(m.v.pool.begin(), m.v.pool.end(), now.pool.begin()));
    REQUIRE(now.symbols == m.v.symbols);
    m.v = now;
}

void GetPoolOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t q = PickGene(InUse(p) ? (int)pops[p].pools.size() : 0, false, 200);
    int expect = ReadableStatus(p);
    if (expect == StatusOk) {
        const Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (q < 0 || q >= (int)m.pools.size()) expect = StatusBadPool;
    }
    float buf[kMaxPoolLength + 2];
    for (float &x : buf) x = Float(0x7FA5A5A5u);
    int16_t s = Call([&] { return GetChromosomePool(&p, &i, &q, buf + 1); });
    REQUIRE_EQ(s, expect);
    const int count = s == StatusOk ? pops[p].pools[q].count : 0;
    for (int j = 0; j < kMaxPoolLength + 2; ++j)
        if (j == 0 || j > count) REQUIRE_EQ(Bits(buf[j]), 0x7FA5A5A5u);
        else REQUIRE_EQ(Bits(buf[j]), pops[p].v.pool[q][i * count + j - 1]);
}

void PutPoolOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t q = PickGene(InUse(p) ? (int)pops[p].pools.size() : 0, false, 200);
    int expect = WritableStatus(p);
    const Pool *d = nullptr;
    if (expect == StatusOk) {
        const Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (q < 0 || q >= (int)m.pools.size()) expect = StatusBadPool;
        else d = &m.pools[q];
    }
    float buf[kMaxPoolLength + 2];
    for (float &x : buf) x = Float(0x7FA5A5A5u);
    int firstBad = -1;
    for (int j = 0; j < kMaxPoolLength; ++j) {
        uint8_t mode = in.U8();
        float v;
        if (d && mode < 200)
            v = (float)((double)d->lo + ((double)d->hi - (double)d->lo) * (mode / 199.0));
        else
            v = PickFloat();
        if (d && !InClosed(v, d->lo, d->hi) && (mode & 1)) v = d->lo;
        buf[1 + j] = v;
        if (d && j < d->count && firstBad < 0 &&
            ((double)v > (double)d->hi || (double)v < (double)d->lo || std::isnan(v)))
            firstBad = j;
    }
    if (d && firstBad >= 0) expect = StatusPoolValueOutOfRange;
    float sent[kMaxPoolLength + 2];
    std::memcpy(sent, buf, sizeof buf);
    int16_t s = Call([&] { return PutChromosomePool(&p, &i, &q, buf + 1); });
    REQUIRE_EQ(s, expect);
    REQUIRE(std::memcmp(sent, buf, sizeof buf) == 0); /* an input array is only read */
    if (!d || (s != StatusOk && s != StatusPoolValueOutOfRange)) return;
    /* The elements before the first refused one are stored, the rest kept. */
    Population &m = pops[p];
    float got[kMaxPoolLength];
    REQUIRE_EQ(GetChromosomePool(&p, &i, &q, got), StatusOk);
    const int stored = firstBad < 0 ? d->count : firstBad;
    for (int j = 0; j < d->count; ++j) {
        uint32_t &was = m.v.pool[q][i * d->count + j];
        if (j < stored) CheckRealPut(buf[1 + j], got[j], d->hi, d->lo, d->resolution);
        else REQUIRE_EQ(Bits(got[j]), was);
        was = Bits(got[j]);
    }
}

void MakeEnumOp() {
    int16_t p = PickPopulation();
    Population &m = pops[InUse(p) ? p : 0];
    int16_t e = PickGene((int)m.enums.size(), true, 2000);
    const uint16_t counts[] = {2, 3, 4, 5, 6, 8, 12, 0, 1, 40000, 65535, 32768, 32769, 7, 2, 100};
    uint8_t b = in.U8();
    uint16_t vc = b >= 250 ? in.U16() : counts[b % 16];
    const int16_t lengths[] = {2, 3, 4, 5, 6, 8, 12, 0, 1, 501, 500, -1, -32768, 7, 2, 3};
    int16_t len = PickInt16(lengths, 16);
    const int16_t kinds[] = {0, 1, 0, 1, 2, -1, 0, 1};
    int16_t kind = PickInt16(kinds, 8);
    /* A permutation often: the length equal to the value count. */
    if (in.U8() < 96 && vc >= 2 && vc <= kMaxEnumLength) len = (int16_t)vc;
    int expect = WritableStatus(p);
    if (expect == StatusOk) {
        if (e != (int)m.enums.size() || e >= 2000) expect = StatusBadEnumChromosome;
        else if (vc < 2) expect = StatusBadEnumRange;
        else if (len < 2 || len > 500) expect = StatusBadEnumLength;
        else if (kind != 0 && kind != 1) expect = StatusBadEnumKind;
        else if (growthArmed == 1 || growthArmed == 2) expect = StatusOutOfMemory;
    }
    if (expect == StatusOk && (m.Genes() >= kMaxGenes || len > kMaxEnumLength)) return;
    int pumps;
    const int interval = pumpInterval;
    int16_t s = Call(p, true, false, &pumps, [&] {
        return MakeEnumChromosome(&p, &e, &vc, &len, &kind);
    });
    REQUIRE_EQ(s, expect);
    REQUIRE_EQ(pumps, s == StatusOk ? PumpsAt(m.n, interval) : 0);
    if (s != StatusOk) return;
    Enum d;
    d.valueCount = vc;
    d.length = len;
    d.kind = kind;
    d.distinct = len <= vc; /* kind 1 cannot draw more distinct symbols than there are */
    d.permutation = len == vc;
    d.notDistinct.assign(m.n, false);
    d.notPermutation.assign(m.n, false);
    d.put.assign(65536, false);
    m.enums.push_back(d);
    Values now = ReadPopulation(p);
    REQUIRE(now.fitness == m.v.fitness);
    REQUIRE(now.scalar == m.v.scalar);
    REQUIRE(now.pool == m.v.pool);
    REQUIRE(std::equal(m.v.symbols.begin(), m.v.symbols.end(), now.symbols.begin()));
    m.v = now;
}

void GetEnumOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t e = PickGene(InUse(p) ? (int)pops[p].enums.size() : 0, false, 2000);
    int expect = ReadableStatus(p);
    if (expect == StatusOk) {
        const Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (e < 0 || e >= (int)m.enums.size()) expect = StatusBadEnumChromosome;
    }
    uint16_t buf[kMaxEnumLength + 2];
    for (uint16_t &x : buf) x = 0xA5A5;
    int16_t s = Call([&] { return GetEnumChromosome(&p, &i, &e, buf + 1); });
    REQUIRE_EQ(s, expect);
    const int len = s == StatusOk ? pops[p].enums[e].length : 0;
    for (int j = 0; j < kMaxEnumLength + 2; ++j)
        if (j == 0 || j > len) REQUIRE_EQ(buf[j], 0xA5A5);
        else REQUIRE_EQ(buf[j], pops[p].v.symbols[e][i * len + j - 1]);
}

void PutEnumOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int16_t e = PickGene(InUse(p) ? (int)pops[p].enums.size() : 0, false, 2000);
    int expect = WritableStatus(p);
    Enum *d = nullptr;
    if (expect == StatusOk) {
        Population &m = pops[p];
        if (i < 0 || i >= m.n) expect = StatusBadIndividual;
        else if (e < 0 || e >= (int)m.enums.size()) expect = StatusBadEnumChromosome;
        else d = &m.enums[e];
    }
    uint16_t buf[kMaxEnumLength + 2];
    for (uint16_t &x : buf) x = 0xA5A5;
    const int len = d ? d->length : kMaxEnumLength;
    const uint8_t mode = in.U8() % 4;
    for (int j = 0; j < len; ++j) buf[1 + j] = (uint16_t)j;
    if (mode == 0) {
        /* A shuffle of 0..length-1: a permutation when that is the set. */
        for (int j = len - 1; j > 0; --j) std::swap(buf[1 + j], buf[1 + in.U8() % (j + 1)]);
    } else if (mode == 1) {
        for (int j = 0; j < len; ++j) buf[1 + j] = in.U16();
    } else {
        const uint32_t vc = d ? d->valueCount : 65535;
        for (int j = 0; j < len; ++j) buf[1 + j] = (uint16_t)(in.U16() % vc);
    }
    uint16_t sent[kMaxEnumLength + 2];
    std::memcpy(sent, buf, sizeof buf);
    int16_t s = Call([&] { return PutEnumChromosome(&p, &i, &e, buf + 1); });
    REQUIRE_EQ(s, expect);
    REQUIRE(std::memcmp(sent, buf, sizeof buf) == 0);
    if (s != StatusOk) return;
    Population &m = pops[p];
    uint16_t got[kMaxEnumLength + 2];
    for (uint16_t &x : got) x = 0xA5A5;
    REQUIRE_EQ(GetEnumChromosome(&p, &i, &e, got + 1), StatusOk);
    REQUIRE(std::memcmp(got + 1, buf + 1, 2u * len) == 0); /* stored as given */
    REQUIRE_EQ(got[len + 1], 0xA5A5);
    bool distinct = true, permutation = true;
    for (int j = 0; j < len; ++j) {
        for (int k = j + 1; k < len; ++k) distinct = distinct && buf[1 + j] != buf[1 + k];
        permutation = permutation && buf[1 + j] < len;
        if (buf[1 + j] >= d->valueCount) d->put[buf[1 + j]] = true;
    }
    permutation = permutation && distinct;
    d->notDistinct[i] = !distinct;
    d->notPermutation[i] = !permutation;
    std::memcpy(&m.v.symbols[e][i * len], buf + 1, 2u * len);
}

void GetEnumParmOp() {
    int16_t p = PickPopulation();
    int16_t e = PickGene(InUse(p) ? (int)pops[p].enums.size() : 0, false, 2000);
    int expect = ReadableStatus(p);
    if (expect == StatusOk && (e < 0 || e >= (int)pops[p].enums.size()))
        expect = StatusBadEnumChromosome;
    uint16_t vc = 4321, len = 1234;
    int16_t s = Call([&] { return GetEnumChromosomeParm(&p, &e, &vc, &len); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) {
        REQUIRE_EQ(vc, 4321);
        REQUIRE_EQ(len, 1234);
        return;
    }
    REQUIRE_EQ(vc, pops[p].enums[e].valueCount);
    REQUIRE_EQ(len, pops[p].enums[e].length);
}

void PutFitnessOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    float f = PickFloat();
    int expect = WritableStatus(p);
    if (expect == StatusOk && (i < 0 || i >= pops[p].n)) expect = StatusBadIndividual;
    int16_t s = Call([&] { return PutFitness(&p, &i, &f); });
    REQUIRE_EQ(s, expect);
    if (s == StatusOk) pops[p].v.fitness[i] = Bits(f); /* bit for bit */
}

void GetFitnessOp() {
    int16_t p = PickPopulation();
    int16_t i = PickIndividual(p);
    int expect = ReadableStatus(p);
    if (expect == StatusOk && (i < 0 || i >= pops[p].n)) expect = StatusBadIndividual;
    float f = Float(0x7F812345u);
    int16_t s = Call([&] { return GetFitness(&p, &i, &f); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) REQUIRE_EQ(Bits(f), 0x7F812345u);
    else if (!FitnessInFlux(p)) REQUIRE_EQ(Bits(f), pops[p].v.fitness[i]);
}

void FindBestOp() {
    int16_t p = PickPopulation(), i = -7;
    float f = Float(0x7F812345u);
    int16_t s = Call([&] { return FindBest(&p, &i, &f); });
    REQUIRE_EQ(s, ReadableStatus(p));
    if (s != StatusOk) {
        REQUIRE_EQ(i, -7);
        REQUIRE_EQ(Bits(f), 0x7F812345u);
        return;
    }
    REQUIRE(i >= 0 && i < pops[p].n);
    if (FitnessInFlux(p)) return;
    int index;
    uint32_t bits;
    ExpectedBest(pops[p].v.fitness, &index, &bits);
    REQUIRE_EQ(i, index);
    REQUIRE_EQ(Bits(f), bits);
}

void MeanOp() {
    int16_t p = PickPopulation();
    float f = Float(0x7F812345u);
    int16_t s = Call([&] { return CalcMeanFitness(&p, &f); });
    REQUIRE_EQ(s, ReadableStatus(p));
    if (s != StatusOk) {
        REQUIRE_EQ(Bits(f), 0x7F812345u);
        return;
    }
    if (!FitnessInFlux(p)) REQUIRE(SameResult(f, ExpectedMean(pops[p].v.fitness)));
}

void TourOp() {
    const int16_t counts[] = {0, 1, 2, 3, 4, 5, 8, 12, -1, -32768, 2, 3};
    int16_t count = PickInt16(counts, 12);
    if (count > 12) count = 12; /* counts beyond the arrays are the host's fault */
    const int points = count > 0 ? count : 1;
    uint16_t order[14];
    float x[14], y[14];
    for (int k = 0; k < 14; ++k) {
        order[k] = 0xA5A5;
        x[k] = y[k] = Float(0x7FA5A5A5u);
    }
    for (int k = 0; k < points; ++k) {
        order[1 + k] = (uint16_t)(in.U8() % points);
        uint8_t mode = in.U8();
        x[1 + k] = mode < 128 ? (float)(mode % 17) : PickFloat();
        y[1 + k] = mode < 128 ? (float)(mode / 17) : PickFloat();
    }
    float length = Float(0x7F812345u);
    int16_t s = Call([&] { return CalcOrderArrayPath(&count, order + 1, x + 1, y + 1, &length); });
    REQUIRE_EQ(s, StatusOk);
    float expect = 0.0f;
    if (count > 0) {
        double sum = 0.0;
        double px = x[1 + order[1]], py = y[1 + order[1]];
        for (int k = 0; k < count; ++k) {
            uint16_t next = k < count - 1 ? order[2 + k] : order[1];
            double qx = x[1 + next], qy = y[1 + next];
            double dx = qx - px, dy = qy - py;
            sum += std::sqrt(dx * dx + dy * dy);
            px = qx;
            py = qy;
        }
        expect = (float)sum;
    }
    REQUIRE(SameResult(length, expect));
}

bool ClosedUnit(float v) { return v >= 0.0f && v <= 1.0f; }
bool OpenUnit(float v) { return v > 0.0f && v <= 1.0f; }

void SettersOp(uint8_t op) {
    int16_t p = PickPopulation();
    const int16_t ints[] = {0, 1, 2, -1, 0, 1, 32767, -32768, 3, 1, 0, 100, 5, 1, 0, 10};
    int16_t k = PickInt16(ints, 16);
    float a = PickFloat(), b = PickFloat();
    int expect = WritableStatus(p);
    Population *m = expect == StatusOk ? &pops[p] : nullptr;
    int16_t s = 0;
    /* Each argument is stored as soon as it passes its test. */
    switch (op) {
    case OpSetStrategy:
        if (m) {
            if (k != 0 && k != 1) expect = StatusBadStrategy;
            else if ((m->strategy = k, !OpenUnit(a))) expect = StatusBadGenerationGap;
            else if ((m->gap = a, !(b > 1.0f && b <= 100.0f))) expect = StatusBadScaling;
            else m->scaling = b;
        }
        s = Call([&] { return SetStrategy(&p, &k, &a, &b); });
        break;
    case OpSetOperators:
        if (m) {
            if (k != 1) expect = StatusBadCrossoverKind;
            else if (!ClosedUnit(a)) expect = StatusBadCrossoverProbability;
            else if (!ClosedUnit(b)) expect = StatusBadMutationProbability;
        }
        s = Call([&] { return SetOperators(&p, &k, &a, &b); });
        break;
    case OpSetEnumOperators:
        if (m) {
            if (k != 0 && k != 1) expect = StatusBadEnumOperatorKind;
            else if ((m->enumKind = k, !OpenUnit(a))) expect = StatusBadEnumCrossoverProbability;
            else if (!ClosedUnit(b)) expect = StatusBadEnumMutationProbability;
        }
        s = Call([&] { return SetEnumOperators(&p, &k, &a, &b); });
        break;
    case OpSetDiversity:
        if (m) {
            if (!ClosedUnit(a)) expect = StatusBadDiversityProbability;
            else if ((m->diversityProbability = a, !ClosedUnit(b))) expect = StatusBadDiversityAmplitude;
            else m->diversityAmplitude = b;
        }
        s = Call([&] { return SetDiversity(&p, &a, &b); });
        break;
    case OpSetExtinction:
        if (m) {
            if (k < 0) expect = StatusBadExtinctionThreshold;
            else if ((m->extinctionThreshold = (uint16_t)k, !ClosedUnit(a))) expect = StatusBadExtinctionRate;
        }
        s = Call([&] { return SetExtinction(&p, &k, &a); });
        break;
    }
    REQUIRE_EQ(s, expect);
}

/* Reproduce, with everything the interface lets the harness see of it. */
void ReproduceOp(int16_t p) {
    int expect = WritableStatus(p);
    Population *m = expect == StatusOk ? &pops[p] : nullptr;
    if (m && m->Genes() == 0) expect = StatusNoChromosomes;
    bool restart = false, clone = false;
    std::vector<uint32_t> scaled;
    std::vector<int> rank;
    int expectedPumps = 0, best = 0;
    uint32_t elites = 0;
    if (expect == StatusOk) {
        /* Stagnation is tracked before anything can fail. */
        const std::vector<uint32_t> &f = m->v.fitness;
        float b;
        best = BreedingBest(f, &b);
        if (m->generation == 0) m->lastBest = b;
        else if (m->lastBest == b) ++m->stagnation;
        else {
            m->stagnation = 0;
            m->lastBest = b;
        }
        if (m->stagnation >= m->extinctionThreshold) {
            restart = true;
            m->stagnation = 0;
        } else {
            expect = Scale(f, m->scaling, &scaled);
            if (m->strategy == 1) {
                elites = EliteCount(m->gap, m->n);
                rank = RankElites(f, elites);
                clone = elites < (uint32_t)m->n && m->diversityProbability != 0.0f &&
                        m->diversityAmplitude != 0.0f;
            }
            expectedPumps = m->n - (int)elites - (clone ? 1 : 0);
            if (expectedPumps < 0) expectedPumps = 0;
        }
    }
    int pumps;
    const int interval = pumpInterval;
    int16_t s = Call(p, true, true, &pumps, [&] { return Reproduce(&p); });
    REQUIRE_EQ(s, expect);
    REQUIRE_EQ(pumps, s == StatusOk ? PumpsAt(expectedPumps, interval) : 0);
    if (!m || s == StatusCannotScale || s == StatusNoChromosomes) return; /* nothing readable changed */
    if (s == StatusNegativeFitness) {
        /* The scaled values are stored, the genes kept. */
        Values now = ReadPopulation(p);
        REQUIRE(SameResults(now.fitness, scaled));
        m->v.fitness = now.fitness;
        return;
    }
    /* A new generation. */
    ++m->generation;
    for (Enum &e : m->enums) {
        for (int i = 0; i < m->n; ++i) {
            if (e.notDistinct[i]) e.distinct = false;
            if (e.notPermutation[i]) e.permutation = false;
        }
        if (m->enumKind == 0 && !restart) e.distinct = e.permutation = false; /* one-point */
        e.notDistinct.assign(m->n, false);
        e.notPermutation.assign(m->n, false);
    }
    const Values old = m->v;
    Values now = ReadPopulation(p);
    if (restart) {
        /* Individual 0 is the best one exactly; every other one its copy
         * mutated, whose symbols are only exchanged. */
        REQUIRE(SameIndividual(*m, old, best, now, 0, true));
        for (size_t e = 0; e < m->enums.size(); ++e) {
            const int len = m->enums[e].length;
            std::vector<uint16_t> want(&old.symbols[e][best * len], &old.symbols[e][best * len] + len);
            std::sort(want.begin(), want.end());
            for (int i = 1; i < m->n; ++i) {
                std::vector<uint16_t> got(&now.symbols[e][i * len], &now.symbols[e][i * len] + len);
                std::sort(got.begin(), got.end());
                REQUIRE(got == want);
            }
        }
    } else {
        REQUIRE(SameResults(now.fitness, scaled));
        for (uint32_t k = 0; k < elites; ++k)
            REQUIRE(SameIndividual(*m, old, rank[k], now, (int)k, true));
        if (clone) REQUIRE(SameIndividual(*m, old, rank[0], now, (int)elites, false));
    }
    m->v = now;
}

/* Every fitness of a population at once, in one of a few patterns. */
void FitnessAllOp() {
    int16_t p = PickPopulation();
    if (!InUse(p) || Busy(p)) return;
    uint8_t mode = in.U8();
    float base = PickFloat();
    for (int16_t i = 0; i < pops[p].n; ++i) {
        float f;
        switch (mode % 6) {
        case 0: f = (float)i; break;
        case 1: f = (float)(pops[p].n - i); break;
        case 2: f = base; break;
        case 3: f = base + (float)i; break;
        case 4: f = i == 0 ? base : (float)i * 0.5f; break;
        default: f = PickFloat(); break;
        }
        int16_t s = Call([&] { return PutFitness(&p, &i, &f); });
        REQUIRE_EQ(s, StatusOk);
        pops[p].v.fitness[i] = Bits(f);
    }
}

/* ---- Whole-population exchange ------------------------------------------ */

/* The families of the exchange, in the order of the Op enum. */
enum Family { WholeFitness, WholeChromosome, WholePool, WholeEnum };

constexpr int kWholeMax = kMaxSize * kMaxEnumLength; /* the largest array */

/* A Get: the status of the frame's tests, nothing written on a refusal,
 * and on success exactly the N (x count) values the model holds. */
void WholeGetOp(Family family) {
    int16_t p = PickPopulation();
    const int count = family == WholeChromosome ? (InUse(p) ? (int)pops[p].chromosomes.size() : 0)
                      : family == WholePool     ? (InUse(p) ? (int)pops[p].pools.size() : 0)
                      : family == WholeEnum     ? (InUse(p) ? (int)pops[p].enums.size() : 0)
                                                : 0;
    const int limit = family == WholeChromosome ? 5000 : family == WholePool ? 200 : 2000;
    int16_t g = family == WholeFitness ? 0 : PickGene(count, false, limit);
    int expect = ReadableStatus(p);
    if (expect == StatusOk && family != WholeFitness && (g < 0 || g >= count))
        expect = family == WholeChromosome ? StatusBadChromosome
                 : family == WholePool     ? StatusBadPool
                                           : StatusBadEnumChromosome;
    float buf[kWholeMax + 2];
    uint16_t sym[kWholeMax + 2];
    for (float &x : buf) x = Float(0x7FA5A5A5u);
    for (uint16_t &x : sym) x = 0xA5A5;
    float *f = buf + 1;
    int16_t s = Call([&] {
        switch (family) {
        case WholeFitness: return GetAllFitness(&p, f);
        case WholeChromosome: return GetAllChromosome(&p, &g, f);
        case WholePool: return GetAllChromosomePool(&p, &g, f);
        default: return GetAllEnumChromosome(&p, &g, sym + 1);
        }
    });
    REQUIRE_EQ(s, expect);
    int written = 0;
    if (s == StatusOk) {
        const Population &m = pops[p];
        const Values &v = m.v;
        if (family == WholeFitness) {
            written = m.n;
            if (!FitnessInFlux(p)) REQUIRE(std::memcmp(buf + 1, v.fitness.data(), 4u * m.n) == 0);
        } else if (family == WholeChromosome) {
            written = m.n;
            REQUIRE(std::memcmp(buf + 1, v.scalar[g].data(), 4u * m.n) == 0);
        } else if (family == WholePool) {
            written = m.n * m.pools[g].count;
            REQUIRE(std::memcmp(buf + 1, v.pool[g].data(), 4u * written) == 0);
        } else {
            written = m.n * m.enums[g].length;
            REQUIRE(std::memcmp(sym + 1, v.symbols[g].data(), 2u * written) == 0);
        }
    }
    for (int k = 0; k < kWholeMax + 2; ++k) {
        if (family != WholeEnum && (k == 0 || k > written)) REQUIRE_EQ(Bits(buf[k]), 0x7FA5A5A5u);
        if (family == WholeEnum && (k == 0 || k > written)) REQUIRE_EQ(sym[k], 0xA5A5);
    }
}

/* A Put: all values tested first, in individual order; a refusal (the
 * status of the first failing single Put) stores nothing, which CheckAll
 * then confirms against the unchanged model. */
void WholePutOp(Family family) {
    int16_t p = PickPopulation();
    Population *m = InUse(p) ? &pops[p] : nullptr;
    const int count = !m                        ? 0
                      : family == WholeChromosome ? (int)m->chromosomes.size()
                      : family == WholePool       ? (int)m->pools.size()
                      : family == WholeEnum       ? (int)m->enums.size()
                                                  : 0;
    const int limit = family == WholeChromosome ? 5000 : family == WholePool ? 200 : 2000;
    int16_t g = family == WholeFitness ? 0 : PickGene(count, false, limit);
    int expect = WritableStatus(p);
    bool geneOk = family == WholeFitness || (g >= 0 && g < count);
    if (expect == StatusOk && !geneOk)
        expect = family == WholeChromosome ? StatusBadChromosome
                 : family == WholePool     ? StatusBadPool
                                           : StatusBadEnumChromosome;
    const bool known = m && geneOk;
    const int n = m ? m->n : kMaxSize;
    /* Values per individual, and the range they are drawn towards. */
    int per = 1;
    double lo = 0.0, hi = 1.0;
    if (known && family == WholeChromosome) {
        const Chromosome &d = m->chromosomes[g];
        lo = d.integer ? d.intMin : d.lo;
        hi = d.integer ? d.intMax : d.hi;
    } else if (known && family == WholePool) {
        per = m->pools[g].count;
        lo = m->pools[g].lo;
        hi = m->pools[g].hi;
    } else if (known && family == WholeEnum) {
        per = m->enums[g].length;
    }
    const int total = known ? n * per : kWholeMax;
    float vals[kWholeMax + 2];
    uint16_t sym[kWholeMax + 2];
    for (float &x : vals) x = Float(0x7FA5A5A5u);
    for (uint16_t &x : sym) x = 0xA5A5;
    /* Mostly values that pass, sometimes one that fails: a whole array of
     * random floats would nearly always be refused. */
    const uint8_t spoil = in.U8();
    bool firstBad = false;
    for (int k = 0; k < total; ++k) {
        if (family == WholeEnum) {
            sym[1 + k] = (spoil & 1) ? in.U16() : (uint16_t)(k % per);
            continue;
        }
        float v;
        if (family == WholeFitness) {
            v = (spoil & 3) == 0 ? PickFloat() : (float)((k * 7 + spoil) % 13);
        } else {
            v = (float)(lo + (hi - lo) * ((k * 37 + spoil) % 200) / 199.0);
            if (!InClosed(v, (float)lo, (float)hi)) v = (float)lo;
            if (spoil >= 192 && k == (int)(spoil - 192) % total) v = PickFloat();
        }
        vals[1 + k] = v;
        if (known && family != WholeFitness && !firstBad &&
            ((double)v > hi || (double)v < lo || std::isnan(v)))
            firstBad = true;
    }
    if (expect == StatusOk && firstBad)
        expect = family == WholeChromosome ? StatusValueOutOfRange : StatusPoolValueOutOfRange;
    float sentVals[kWholeMax + 2];
    uint16_t sentSym[kWholeMax + 2];
    std::memcpy(sentVals, vals, sizeof vals);
    std::memcpy(sentSym, sym, sizeof sym);
    int16_t s = Call([&] {
        switch (family) {
        case WholeFitness: return PutAllFitness(&p, vals + 1);
        case WholeChromosome: return PutAllChromosome(&p, &g, vals + 1);
        case WholePool: return PutAllChromosomePool(&p, &g, vals + 1);
        default: return PutAllEnumChromosome(&p, &g, sym + 1);
        }
    });
    REQUIRE_EQ(s, expect);
    REQUIRE(std::memcmp(sentVals, vals, sizeof vals) == 0); /* input arrays are only read */
    REQUIRE(std::memcmp(sentSym, sym, sizeof sym) == 0);
    if (s != StatusOk) return;
    /* Stored: what the single Puts would have stored, read back singly. */
    Values &v = m->v;
    if (family == WholeFitness) {
        for (int i = 0; i < n; ++i) v.fitness[i] = Bits(vals[1 + i]);
    } else if (family == WholeChromosome) {
        const Chromosome &d = m->chromosomes[g];
        for (int16_t i = 0; i < n; ++i) {
            float got;
            REQUIRE_EQ(GetChromosome(&p, &i, &g, &got), StatusOk);
            if (d.integer) REQUIRE(got == (float)std::floor((double)vals[1 + i]));
            else CheckRealPut(vals[1 + i], got, d.hi, d.lo, d.resolution);
            v.scalar[g][i] = Bits(got);
        }
    } else if (family == WholePool) {
        const Pool &d = m->pools[g];
        float got[kMaxPoolLength];
        for (int16_t i = 0; i < n; ++i) {
            REQUIRE_EQ(GetChromosomePool(&p, &i, &g, got), StatusOk);
            for (int j = 0; j < d.count; ++j) {
                CheckRealPut(vals[1 + i * d.count + j], got[j], d.hi, d.lo, d.resolution);
                v.pool[g][i * d.count + j] = Bits(got[j]);
            }
        }
    } else {
        Enum &d = m->enums[g];
        for (int i = 0; i < n; ++i) {
            const uint16_t *b = sym + 1 + i * per;
            bool distinct = true, permutation = true;
            for (int j = 0; j < per; ++j) {
                for (int k = j + 1; k < per; ++k) distinct = distinct && b[j] != b[k];
                permutation = permutation && b[j] < per;
                if (b[j] >= d.valueCount) d.put[b[j]] = true;
            }
            d.notDistinct[i] = !distinct;
            d.notPermutation[i] = !(permutation && distinct);
        }
        std::memcpy(v.symbols[g].data(), sym + 1, 2u * n * per);
    }
}


/* ---- Images: save, damage, load ----------------------------------------- */

/* Reads an image by the documented layout (docs/format.md), independently
 * of the library: true when every field is one the library can hold, with
 * the population it describes in *m (values not filled in). */
uint32_t ImageU16(const std::vector<uint8_t> &b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t ImageU32(const std::vector<uint8_t> &b, size_t at) {
    return ImageU16(b, at) | ImageU16(b, at + 2) << 16;
}
float ImageF32(const std::vector<uint8_t> &b, size_t at) { return Float(ImageU32(b, at)); }

bool ReadImage(const std::vector<uint8_t> &b, Population *m) {
    const size_t size = b.size();
    if (size < 80 || std::memcmp(b.data(), "TESMOPOP", 8) != 0 || ImageU16(b, 8) != 1 ||
        ImageU16(b, 10) != 0 || ImageU32(b, 12) != size ||
        check::Crc32(b.data(), size - 4) != ImageU32(b, size - 4))
        return false;
    *m = Population{};
    m->inUse = true;
    m->n = (int)ImageU16(b, 16);
    m->generation = (uint16_t)ImageU16(b, 18);
    const uint32_t counts[3] = {ImageU16(b, 20), ImageU16(b, 22), ImageU16(b, 24)};
    m->stagnation = (uint16_t)ImageU16(b, 26);
    m->extinctionThreshold = (uint16_t)ImageU16(b, 28);
    m->strategy = (int16_t)ImageU16(b, 30);
    m->enumKind = (int16_t)ImageU16(b, 34);
    m->gap = ImageF32(b, 36);
    m->scaling = ImageF32(b, 40);
    m->diversityProbability = ImageF32(b, 60);
    m->diversityAmplitude = ImageF32(b, 64);
    m->lastBest = ImageF32(b, 72);
    if (m->n < 4 || m->n > 2000 || counts[0] > 5000 || counts[1] > 200 || counts[2] > 2000)
        return false;
    if ((m->strategy != 0 && m->strategy != 1) || (int16_t)ImageU16(b, 32) != 1 ||
        (m->enumKind != 0 && m->enumKind != 1) || !OpenUnit(m->gap) ||
        !(m->scaling > 1.0f && m->scaling <= 100.0f) || !ClosedUnit(ImageF32(b, 44)) ||
        !ClosedUnit(ImageF32(b, 48)) || !OpenUnit(ImageF32(b, 52)) ||
        !ClosedUnit(ImageF32(b, 56)) || !ClosedUnit(m->diversityProbability) ||
        !ClosedUnit(m->diversityAmplitude) || !ClosedUnit(ImageF32(b, 68)) ||
        m->extinctionThreshold > 32767 || m->stagnation >= 32767 || std::isnan(m->lastBest) ||
        m->lastBest < BestStart())
        return false;
    const size_t genes = counts[0] + counts[1] + counts[2];
    size_t at = 76 + 16 * genes + 8 * (size_t)m->n;
    if (at + 4 > size) return false;
    std::vector<size_t> integerColumns;
    std::vector<int32_t> spans;
    for (size_t g = 0; g < genes; ++g) {
        const size_t r = 76 + 16 * g;
        const uint32_t family = ImageU16(b, r), tag = ImageU16(b, r + 2);
        const uint32_t a = ImageU32(b, r + 4), bb = ImageU32(b, r + 8), c = ImageU32(b, r + 12);
        const float hi = Float(a), lo = Float(bb);
        const bool range = lo < hi && std::isfinite(lo) && std::isfinite(hi);
        const size_t w = tag == 1 ? 1 : tag == 2 ? 2 : 4;
        if (family == 1 && tag >= 1 && tag <= 3 && range && c == 0) {
            m->chromosomes.push_back(Chromosome{false, (int)tag, hi, lo, 0, 0});
            at += m->n * w;
        } else if (family == 2 && tag == 2 && c == 0 && (int32_t)bb >= -32768 &&
                   (int32_t)bb <= (int32_t)a && (int32_t)a <= 32767) {
            m->chromosomes.push_back(Chromosome{true, 2, 0.0f, 0.0f, (int32_t)bb, (int32_t)a});
            integerColumns.push_back(at);
            spans.push_back((int32_t)a - (int32_t)bb);
            at += m->n * 2;
        } else if (family == 3 && tag >= 1 && tag <= 3 && range && c >= 1 && c <= 10000) {
            m->pools.push_back(Pool{(int)c, (int)tag, hi, lo});
            at += (size_t)m->n * c * w;
        } else if (family == 4 && tag <= 1 && a >= 2 && a <= 65535 && bb >= 2 && bb <= 500 &&
                   c == 0) {
            Enum e;
            e.valueCount = (uint16_t)a;
            e.length = (int)bb;
            e.kind = (int)tag;
            e.distinct = e.permutation = false;
            e.notDistinct.assign(m->n, false);
            e.notPermutation.assign(m->n, false);
            e.put.assign(65536, false);
            for (size_t k = 0; k < (size_t)m->n * bb && at + 2 * k + 2 <= size; ++k)
                e.put[ImageU16(b, at + 2 * k)] = true; /* whatever it holds was stored */
            m->enums.push_back(e);
            at += (size_t)m->n * bb * 2;
        } else {
            return false;
        }
        if (at + 4 > size) return false;
    }
    if (m->chromosomes.size() != counts[0] || m->pools.size() != counts[1] ||
        m->enums.size() != counts[2] || at + 4 != size)
        return false;
    for (size_t k = 0; k < integerColumns.size(); ++k)
        for (int i = 0; i < m->n; ++i)
            if ((int32_t)ImageU16(b, integerColumns[k] + 2 * i) > spans[k]) return false;
    return true;
}

/* The harness's read buffers hold populations it could have made itself. */
bool FitsHarness(const Population &m) {
    if (m.n > kMaxSize || m.Genes() > kMaxGenes) return false;
    for (const Pool &q : m.pools)
        if (q.count > kMaxPoolLength) return false;
    for (const Enum &e : m.enums)
        if (e.length > kMaxEnumLength) return false;
    return true;
}

std::vector<uint8_t> SaveThrough(int16_t p) {
    int32_t size = 0;
    REQUIRE_EQ(GetPopulationImageSize(&p, &size), StatusOk);
    std::vector<uint8_t> b((size_t)size + 1, 0xA5);
    int32_t capacity = size;
    REQUIRE_EQ(SavePopulation(&p, b.data(), &capacity), StatusOk);
    REQUIRE_EQ(capacity, size);
    REQUIRE_EQ(b[(size_t)size], 0xA5);
    b.pop_back();
    return b;
}

/* Saves a population (or takes raw bytes), damages the image as the stream
 * says, and loads it into a slot; the outcome must be the one the reader
 * above predicts, and a loaded population must hold what the image says
 * (it saves back to the same bytes) and keep every invariant from then on. */
void ImageOp() {
    /* Mostly a population in use, saved into a free slot. */
    int16_t p = PickPopulation(), q;
    if (!InUse(p) && in.U8() < 192)
        for (int k = 0; k < 128; ++k)
            if (pops[k].inUse) {
                p = (int16_t)k;
                break;
            }
    const uint8_t to = in.U8();
    if (to < 200) {
        q = (int16_t)(to % 128);
        while (q < 127 && pops[q].inUse) ++q;
    } else {
        q = PickPopulation();
    }
    std::vector<uint8_t> image;
    int32_t size = 4242;
    int16_t s = Call([&] { return GetPopulationImageSize(&p, &size); });
    REQUIRE_EQ(s, ReadableStatus(p));
    if (s == StatusOk) {
        /* Too small a buffer: refused, the size given back, nothing written. */
        int32_t capacity = (int32_t)(in.U8() % 8) - 4 + (in.U8() < 128 ? 0 : size);
        if (capacity < size) {
            std::vector<uint8_t> guard(16, 0x5A);
            REQUIRE_EQ(Call([&] { return SavePopulation(&p, guard.data(), &capacity); }),
                       StatusBufferTooSmall);
            REQUIRE_EQ(capacity, size);
            REQUIRE(guard == std::vector<uint8_t>(16, 0x5A));
        }
        image = SaveThrough(p);
        REQUIRE_EQ(image.size(), size);
    } else {
        REQUIRE_EQ(size, 4242);
        for (int k = in.U8() % 96; k > 0; --k) image.push_back(in.U8());
    }
    const std::vector<uint8_t> saved = image;
    for (int k = in.U8() % 4; k > 0 && !image.empty(); --k) {
        const uint8_t kind = in.U8() % 4;
        if (kind == 0) {
            image[in.U16() % image.size()] ^= (uint8_t)(in.U8() | 1);
        } else if (kind == 1) {
            /* A field of the header or of a gene record set to a value
             * at or beside a limit. */
            static const uint16_t values[] = {0, 1, 2, 3, 4, 5, 0xFFFF, 0x7FFF, 0x8000, 500,
                                              501, 2000, 2001, 32766, 32767, 10000};
            const size_t at = (size_t)(in.U8() % 80) * 2;
            if (at + 2 <= image.size()) {
                const uint16_t v = values[in.U8() % 16];
                image[at] = (uint8_t)v;
                image[at + 1] = (uint8_t)(v >> 8);
            }
        } else if (kind == 2) {
            image.resize(in.U16() % image.size());
        } else {
            for (int j = in.U8() % 16; j > 0; --j) image.push_back(in.U8());
        }
    }
    if (in.U8() & 1 && image.size() >= 80) {
        /* Put the size and the CRC right, so the fields must be checked. */
        const uint32_t n = (uint32_t)image.size();
        for (int k = 0; k < 4; ++k) image[12 + k] = (uint8_t)(n >> (8 * k));
        const uint32_t crc = check::Crc32(image.data(), n - 4);
        for (int k = 0; k < 4; ++k) image[n - 4 + k] = (uint8_t)(crc >> (8 * k));
    }

    /* A load grows like MakePopulation (two creates and eight resizes) and
     * then once for all the columns (two resizes). */
    Population model;
    const bool valid = ReadImage(image, &model);
    int expect = q < 0 || q >= 128 || pops[q].inUse ? StatusBadPopulation
                 : !valid                            ? StatusBadImage
                 : growthArmed >= 1 && growthArmed <= (model.Genes() ? 12u : 10u) ? StatusOutOfMemory
                                                     : StatusOk;
    int32_t length = (int32_t)image.size();
    s = Call([&] { return LoadPopulation(&q, image.data(), &length); });
    REQUIRE_EQ(s, expect);
    if (s != StatusOk) return;
    REQUIRE(SaveThrough(q) == image);
    if (!FitsHarness(model)) {
        REQUIRE_EQ(KillPopulation(&q), StatusOk);
        return;
    }
    const bool copy = image == saved && InUse(p);
    if (copy) model = pops[p]; /* keeps what the model knows of its enum symbols */
    pops[q] = model;
    pops[q].v = ReadPopulation(q);
    for (int i = 0; i < model.n; ++i)
        REQUIRE_EQ(pops[q].v.fitness[i], ImageU32(image, 76 + 16 * model.Genes() + 4 * i));
    if (copy) {
        const Values &was = pops[p].v;
        if (!FitnessInFlux(p)) REQUIRE(pops[q].v.fitness == was.fitness);
        REQUIRE(pops[q].v.scalar == was.scalar);
        REQUIRE(pops[q].v.pool == was.pool);
        REQUIRE(pops[q].v.symbols == was.symbols);
    }
}

/* The generator's state reads back as it was set. */
void GenStateOp() {
    int32_t state = 0, set = in.U8() < 128 ? (int32_t)in.U32() : 0, got = 0;
    REQUIRE_EQ(Call([&] { return GetGenState(&state); }), StatusOk);
    if (set == 0) set = state;
    REQUIRE_EQ(Call([&] { return SetGenState(&set); }), StatusOk);
    REQUIRE_EQ(Call([&] { return GetGenState(&got); }), StatusOk);
    REQUIRE_EQ(got, set);
}

void Execute(bool nested) {
    const uint8_t op = in.U8() % OpCount;
    TRACE("%*sstep %d%s at byte %zu\n", (int)frames.size() * 4, "", op, nested ? " (nested)" : "",
          in.at);
    const bool armed = !nested && (growthArmed || freeArmed);
    switch (op) {
    case OpMakePopulation: MakePopulationOp(); break;
    case OpKillPopulation: KillPopulationOp(); break;
    case OpGetNextPopulation: case OpGetMaxPopulNum: CheckSlots(); break;
    case OpGetPopulParam: GetPopulParamOp(); break;
    case OpGetSize: GetSizeOp(); break;
    case OpSetGenSeed: {
        int16_t seed = (int16_t)in.U16();
        REQUIRE_EQ(Call([&] { return SetGenSeed(&seed); }), StatusOk);
        break;
    }
    case OpMakeChromosome: MakeChromosomeOp(); break;
    case OpGetChromosome: GetChromosomeOp(); break;
    case OpPutChromosome: PutChromosomeOp(); break;
    case OpMakeChromosomePool: MakePoolOp(); break;
    case OpGetChromosomePool: GetPoolOp(); break;
    case OpPutChromosomePool: PutPoolOp(); break;
    case OpMakeEnumChromosome: MakeEnumOp(); break;
    case OpGetEnumChromosome: GetEnumOp(); break;
    case OpPutEnumChromosome: PutEnumOp(); break;
    case OpGetEnumChromosomeParm: GetEnumParmOp(); break;
    case OpPutFitness: PutFitnessOp(); break;
    case OpGetFitness: GetFitnessOp(); break;
    case OpFindBest: FindBestOp(); break;
    case OpCalcMeanFitness: MeanOp(); break;
    case OpCalcOrderArrayPath: TourOp(); break;
    case OpSetStrategy: case OpSetOperators: case OpSetEnumOperators: case OpSetDiversity:
    case OpSetExtinction: SettersOp(op); break;
    case OpReproduce: ReproduceOp(PickPopulation()); break;
    case OpGetAllFitness: WholeGetOp(WholeFitness); break;
    case OpPutAllFitness: WholePutOp(WholeFitness); break;
    case OpGetAllChromosome: WholeGetOp(WholeChromosome); break;
    case OpPutAllChromosome: WholePutOp(WholeChromosome); break;
    case OpGetAllChromosomePool: WholeGetOp(WholePool); break;
    case OpPutAllChromosomePool: WholePutOp(WholePool); break;
    case OpGetAllEnumChromosome: WholeGetOp(WholeEnum); break;
    case OpPutAllEnumChromosome: WholePutOp(WholeEnum); break;
    case OpFitnessAll: FitnessAllOp(); break;
    case OpEvolve: {
        /* Fitness from a pattern, then a generation: breeding is reached
         * often even by short inputs. */
        int16_t p = PickPopulation();
        if (!InUse(p) || Busy(p)) break;
        for (int16_t i = 0; i < pops[p].n; ++i) {
            float f = (float)((i * 7 + in.U8()) % 13);
            REQUIRE_EQ(Call([&] { return PutFitness(&p, &i, &f); }), StatusOk);
            pops[p].v.fitness[i] = Bits(f);
        }
        ReproduceOp(p);
        break;
    }
    case OpArmGrowthFailure:
        if (!nested) {
            /* One refusal at a time: a growth and a release refused in the
             * same call is not a platform's behaviour. */
            freeArmed = 0;
            tesmo::platform::FailFreeAt(0);
            growthArmed = 1 + in.U8() % 12;
            tesmo::platform::FailGrowthAt(growthArmed);
        }
        return;
    case OpArmFreeFailure:
        if (!nested) {
            growthArmed = 0;
            tesmo::platform::FailGrowthAt(0);
            freeArmed = 1;
            tesmo::platform::FailFreeAt(1);
        }
        return;
    case OpHookBudget: hookBudget = in.U8() % 6; return;
    case OpImage: ImageOp(); break;
    case OpGenState: GenStateOp(); break;
    case OpSetPumpInterval: {
        const int16_t intervals[] = {1, 2, 3, 7, 100, 2000, 32767, 0, -1, -32768};
        int16_t k = intervals[in.U8() % 10];
        const int16_t expect = k < 1 ? StatusBadPumpInterval : StatusOk;
        REQUIRE_EQ(Call([&] { return SetPumpInterval(&k); }), expect);
        if (expect == StatusOk) pumpInterval = k;
        break;
    }
    }
    /* An armed refusal serves the one call after it. */
    if (armed) {
        growthArmed = freeArmed = 0;
        tesmo::platform::FailGrowthAt(0);
        tesmo::platform::FailFreeAt(0);
    }
    CheckAll();
}

void Reset() {
    SetMessageHook(nullptr, nullptr);
    tesmo::platform::FailGrowthAt(0);
    tesmo::platform::FailFreeAt(0);
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) REQUIRE_EQ(KillPopulation(&p), StatusOk);
    for (Population &m : pops) m = Population{};
    frames.clear();
    hookBudget = 0;
    growthArmed = freeArmed = 0;
    int16_t one = 1;
    REQUIRE_EQ(SetPumpInterval(&one), StatusOk);
    pumpInterval = 1;
}

} // namespace

/* loader.cpp includes this file for its model and checks, and has an
 * entry point of its own. */
#ifndef TESMO_FUZZ_CHECKS_ONLY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reset();
    tracing = std::getenv("TESMO_FUZZ_TRACE") != nullptr;
    in = Input{data, size, 0};
    int16_t seed = (int16_t)in.U16();
    SetGenSeed(&seed);
    SetMessageHook(Hook, nullptr);
    for (int calls = 0; calls < 300 && !in.Done(); ++calls) Execute(false);
    Reset();
    return 0;
}
#endif
