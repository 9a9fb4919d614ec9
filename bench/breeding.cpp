/*
 * breeding.cpp - the breeding workloads on the fast path and on the forced
 * plain path, in one run, with their ratio and the cost per mandated draw.
 *
 *   W1  N = 2000, one pool of 1000 16-bit elements, default settings
 *   W2  N = 2000, 100 real scalar chromosomes (8/16/32-bit in turn) and 20
 *       integer chromosomes
 *   W3  N = 1000, one distinct enum chromosome of length 100 (a tour),
 *       mapped crossover, enum mutation 0.01
 *   W4  N = 2000, strategy 1 with gap 0.5 (1000 elites ranked), one pool
 *       of 100 16-bit elements
 *   W5  MakeChromosomePool filling 2000 x 10000 32-bit codes
 *   W6  N = 2000, one pool of 10 16-bit elements, default settings: the
 *       fixed cost of an offspring (pick, copy, the operators' start)
 *
 * A generation is one whole Reproduce; the fitness values it needs are
 * stored by the benchmark with the clock stopped.  The mandated draws of
 * a generation are counted once per workload by walking the generator
 * from the state before the call to the state after it (the generator has
 * period 2^32, so the walk is exact).  The draw floor is that count times
 * the cost of a draw in the cheaper batch kernel (RawDraws: generate and
 * store; FlipBits: generate, compare, one bit out).  Per-operator figures follow for W1, W2 and W3.
 * The summary at the end prints the table of the report.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "random/random.h"
#include "random/random_batch.h"
#include "tesmo32.h"

using tesmo::fast::Path;

namespace {

int16_t Pop(int16_t p, int16_t n) {
    int16_t s = MakePopulation(&p, &n);
    if (s != StatusOk) std::fprintf(stderr, "MakePopulation: %d\n", s);
    return p;
}
void Pool(int16_t p, int16_t count, int16_t res) {
    int16_t q = (int16_t)tesmo::CurrentRecord(p).poolCount;
    float hi = 1.0f, lo = 0.0f;
    MakeChromosomePool(&p, &q, &count, &res, &hi, &lo);
}
void Scalar(int16_t p, int16_t res, float hi, float lo, int16_t integer) {
    int16_t c = (int16_t)tesmo::CurrentRecord(p).chromosomeCount;
    MakeChromosome(&p, &c, &res, &hi, &lo, &integer);
}

struct Workload {
    const char *name;
    int16_t size;
    void (*declare)(int16_t p);
};

void DeclareW1(int16_t p) { Pool(p, 1000, 2); }
void DeclareW2(int16_t p) {
    for (int c = 0; c < 100; ++c) Scalar(p, (int16_t)(c % 3 + 1), 10.0f, -10.0f, 0);
    for (int c = 0; c < 20; ++c) Scalar(p, 2, 500.0f, -500.0f, 1);
}
void DeclareW3(int16_t p) {
    int16_t e = 0, length = 100, kind = 1, opKind = 1;
    uint16_t values = 100;
    MakeEnumChromosome(&p, &e, &values, &length, &kind);
    float cross = 0.7f, mutation = 0.01f;
    SetEnumOperators(&p, &opKind, &cross, &mutation);
}
void DeclareW4(int16_t p) {
    int16_t strategy = 1;
    float gap = 0.5f, scaling = 2.0f;
    SetStrategy(&p, &strategy, &gap, &scaling);
    Pool(p, 100, 2);
}

const Workload kW1{"W1", 2000, DeclareW1};
const Workload kW2{"W2", 2000, DeclareW2};
const Workload kW3{"W3", 1000, DeclareW3};
const Workload kW4{"W4", 2000, DeclareW4};
void DeclareW6(int16_t p) { Pool(p, 10, 2); }
const Workload kW6{"W6", 2000, DeclareW6};

/* Fitness values that differ from individual to individual and from
 * generation to generation, as a host's would. */
void StoreFitness(int16_t p, int16_t n, uint32_t generation) {
    for (int16_t i = 0; i < n; ++i) {
        uint32_t h = (uint32_t)i * 2654435761u ^ generation * 40503u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        float f = 1.0f + (float)(h % 100000u) * 0.001f;
        PutFitness(&p, &i, &f);
    }
}

/* How many draws the generator made between two states. */
uint64_t DrawsBetween(uint32_t from, uint32_t to) {
    uint64_t k = 0;
    while (from != to) {
        from = from * tesmo::kRandomMultiplier + tesmo::kRandomIncrement;
        ++k;
    }
    return k;
}

std::map<std::string, double> drawCounts; /* per workload, one generation */

const char *PathName(Path path) {
    return path == Path::Plain ? "plain" : path == Path::Portable ? "portable" : "fast";
}

void Generations(benchmark::State &state, const Workload *w, Path path) {
    Path was = tesmo::fast::ForcePath(path);
    (void)was;
    int16_t seed = 1234;
    SetGenSeed(&seed);
    int16_t p = Pop(0, w->size);
    w->declare(p);
    uint32_t generation = 0;
    StoreFitness(p, w->size, generation++);
    /* One generation to count the draws of (the same on every path). */
    uint32_t before = tesmo::randomState;
    Reproduce(&p);
    double draws = (double)DrawsBetween(before, tesmo::randomState);
    drawCounts[w->name] = draws;
    for (auto _ : state) {
        state.PauseTiming();
        StoreFitness(p, w->size, generation++);
        state.ResumeTiming();
        int16_t s = Reproduce(&p);
        if (s != StatusOk) state.SkipWithError("Reproduce failed");
    }
    state.counters["draws"] = draws;
    KillPopulation(&p);
    tesmo::fast::ForcePath(tesmo::fast::BestPath());
}

void Fill(benchmark::State &state, Path path) {
    tesmo::fast::ForcePath(path);
    int16_t seed = 99;
    SetGenSeed(&seed);
    for (auto _ : state) {
        state.PauseTiming();
        int16_t p = Pop(0, 2000);
        state.ResumeTiming();
        Pool(p, 10000, 3);
        state.PauseTiming();
        KillPopulation(&p);
        state.ResumeTiming();
    }
    drawCounts["W5"] = 2000.0 * 10000.0 * 4.0;
    state.counters["draws"] = drawCounts["W5"];
    tesmo::fast::ForcePath(tesmo::fast::BestPath());
}

/* The fill's own cost: the W5 codes into blocks already in memory, so the
 * page faults of a fresh block (which MakeChromosomePool pays once per
 * declaration) are left out. */
void FillKernel(benchmark::State &state, Path path) {
    const uint32_t codes = 2000u * 10000u;
    static std::vector<unsigned char> first(4u * codes, 1), second(4u * codes, 2);
    uint32_t s = 7;
    for (auto _ : state) {
        if (path == Path::Plain) {
            tesmo::SeedRandom(s);
            for (uint32_t k = 0; k < codes; ++k) {
                uint32_t code = tesmo::Code32Draw();
                std::memcpy(first.data() + 4 * k, &code, 4);
                std::memcpy(second.data() + 4 * k, &code, 4);
            }
            s = tesmo::randomState;
        } else {
            s = tesmo::fast::FillRealCodes(path, first.data(), second.data(), codes, 3, s);
        }
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 4.0 * codes;
}

/* A population set up for calling the operators directly on offspring
 * slot k, with the blocks locked for the benchmark's duration. */
struct Bench {
    int16_t p;
    explicit Bench(const Workload &w) {
        int16_t seed = 5;
        SetGenSeed(&seed);
        p = Pop(0, w.size);
        w.declare(p);
        StoreFitness(p, w.size, 1);
    }
    ~Bench() { KillPopulation(&p); }
};

enum class Op { CrossPools, MutatePools, Select, CrossScalars, MutateScalars, CrossEnums, MutateEnums };

void Operator(benchmark::State &state, const Workload *w, Op op, Path path) {
    tesmo::fast::ForcePath(path);
    Bench b(*w);
    {
        tesmo::LockedPopulation lock(b.p);
        tesmo::BreedContext ctx = tesmo::MakeBreedContext(b.p, lock.view());
        const bool fast = path != Path::Plain;
        float total = 0;
        std::vector<int32_t> keys(ctx.n);
        tesmo::fast::Selection sel;
        if (op == Op::Select) {
            tesmo::ScaleFitness(ctx);
            tesmo::WheelTotal(ctx, &total);
            sel.keys = keys.data();
            sel.n = ctx.n;
            sel.total = total;
            tesmo::fast::PrepareSelection(ctx.view.curFitness, &sel);
        }
        uint32_t k = 1, before = tesmo::randomState;
        for (auto _ : state) {
            k = k + 1 < ctx.n ? k + 1 : 1;
            switch (op) {
            case Op::CrossPools: fast ? CrossPoolsFast(ctx, k, 3, 7) : CrossPools(ctx, k, 3, 7); break;
            case Op::MutatePools: fast ? MutatePoolsFast(ctx, k) : MutatePools(ctx, k); break;
            case Op::Select:
                benchmark::DoNotOptimize(fast ? tesmo::SelectParentFast(sel)
                                              : tesmo::SelectParent(ctx, total));
                break;
            case Op::CrossScalars:
                fast ? CrossChromosomesFast(ctx, k, 3, 7) : CrossChromosomes(ctx, k, 3, 7);
                break;
            case Op::MutateScalars: fast ? MutateChromosomesFast(ctx, k) : MutateChromosomes(ctx, k); break;
            case Op::CrossEnums:
                fast ? CrossEnumChromosomesFast(ctx, k, 3, 7) : CrossEnumChromosomes(ctx, k, 3, 7);
                break;
            case Op::MutateEnums:
                fast ? MutateEnumChromosomesFast(ctx, k) : MutateEnumChromosomes(ctx, k);
                break;
            }
        }
        /* Draws per call, from a short replay of the same calls. */
        const uint64_t calls = state.iterations() < 200 ? state.iterations() : 200;
        (void)before;
        uint32_t s0 = tesmo::randomState;
        for (uint64_t i = 0; i < calls; ++i) {
            k = k + 1 < ctx.n ? k + 1 : 1;
            switch (op) {
            case Op::CrossPools: CrossPoolsFast(ctx, k, 3, 7); break;
            case Op::MutatePools: MutatePoolsFast(ctx, k); break;
            case Op::Select: tesmo::UniformDraw(); break;
            case Op::CrossScalars: CrossChromosomesFast(ctx, k, 3, 7); break;
            case Op::MutateScalars: MutateChromosomesFast(ctx, k); break;
            case Op::CrossEnums: CrossEnumChromosomesFast(ctx, k, 3, 7); break;
            case Op::MutateEnums: MutateEnumChromosomesFast(ctx, k); break;
            }
        }
        state.counters["draws"] = calls ? (double)DrawsBetween(s0, tesmo::randomState) / (double)calls : 0.0;
    }
    tesmo::fast::ForcePath(tesmo::fast::BestPath());
}

/* The draw floor: FlipBits over 2000 bytes (16000 draws) in L1. */
void Floor(benchmark::State &state, Path path) {
    static unsigned char bytes[2000];
    uint32_t s = 1;
    for (auto _ : state) {
        s = tesmo::fast::FlipBits(path, bytes, sizeof bytes, 655, s);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 8.0 * sizeof bytes;
}

void RawFloor(benchmark::State &state, Path path) {
    static uint16_t out[1024];
    uint32_t s = 1;
    for (auto _ : state) {
        s = tesmo::fast::RawDraws(path, s, out, 1024);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 1024.0;
}

/* Collects every run for the summary. */
struct Result {
    double ns = 0;    /* real time per iteration */
    double draws = 0; /* per iteration */
};
std::map<std::string, Result> results;

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            Result x;
            x.ns = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                   benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto d = r.counters.find("draws");
            if (d != r.counters.end()) x.draws = d->second.value;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/min_time"));
            results[name] = x;
        }
    }
};

void Register() {
    std::vector<Path> paths = {Path::Avx2, Path::Portable, Path::Plain};
    std::vector<Path> available;
    for (Path path : paths)
        if (tesmo::fast::PathAvailable(path)) available.push_back(path);
    auto name = [](const char *a, const char *b, Path path) {
        return std::string(a) + "/" + b + "/" + PathName(path);
    };
    for (Path path : available) {
        benchmark::RegisterBenchmark(name("Floor", "FlipBits", path).c_str(), Floor, path);
        benchmark::RegisterBenchmark(name("Floor", "RawDraws", path).c_str(), RawFloor, path);
    }
    for (const Workload *w : {&kW1, &kW2, &kW3, &kW4, &kW6})
        for (Path path : available)
            benchmark::RegisterBenchmark(name(w->name, "Reproduce", path).c_str(), Generations, w, path)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(path == Path::Plain ? 1.0 : 0.5);
    for (Path path : available)
        benchmark::RegisterBenchmark(name("W5", "MakeChromosomePool", path).c_str(), Fill, path)
            ->Unit(benchmark::kMillisecond);
    for (Path path : available)
        benchmark::RegisterBenchmark(name("W5", "FillRealCodes", path).c_str(), FillKernel, path)
            ->Unit(benchmark::kMillisecond);
    struct { const char *w; const Workload *load; const char *op; Op id; } ops[] = {
        {"W1", &kW1, "MutatePools", Op::MutatePools},
        {"W1", &kW1, "CrossPools", Op::CrossPools},
        {"W1", &kW1, "SelectParent", Op::Select},
        {"W2", &kW2, "MutateChromosomes", Op::MutateScalars},
        {"W2", &kW2, "CrossChromosomes", Op::CrossScalars},
        {"W3", &kW3, "CrossEnumChromosomes", Op::CrossEnums},
        {"W3", &kW3, "MutateEnumChromosomes", Op::MutateEnums},
    };
    for (const auto &o : ops)
        for (Path path : available)
            benchmark::RegisterBenchmark(name(o.w, o.op, path).c_str(), Operator, o.load, o.id, path);
}

void Summary() {
    auto get = [](const std::string &key) {
        auto it = results.find(key);
        return it == results.end() ? Result{} : it->second;
    };
    const Path best = tesmo::fast::BestPath();
    /* The floor: the cheaper of the two batch kernels per draw, raw draws
     * out (RawDraws) or firing bits out (FlipBits). */
    Result flip = get(std::string("Floor/FlipBits/") + PathName(best));
    Result raw = get(std::string("Floor/RawDraws/") + PathName(best));
    const double flipNs = flip.draws > 0 ? flip.ns / flip.draws : 0;
    const double rawNs = raw.draws > 0 ? raw.ns / raw.draws : 0;
    const double floorNs = flipNs > 0 && (rawNs == 0 || flipNs < rawNs) ? flipNs : rawNs;
    std::printf("\nSummary (%s path against the forced plain path; floor: %.4f ns a draw,"
                " RawDraws %.4f, FlipBits %.4f)\n",
                PathName(best), floorNs, rawNs, flipNs);
    std::printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %10s %9s\n", "", "what", "fast", "portable",
                "plain", "ratio", "draws", "fast", "floor", "x floor");
    std::printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %10s %9s\n", "", "", "ms", "ms", "ms",
                "plain/f", "per gen", "ns/draw", "ms", "");
    struct { const char *w, *what; } rows[] = {
        {"W1", "Reproduce"}, {"W2", "Reproduce"}, {"W3", "Reproduce"},
        {"W4", "Reproduce"}, {"W5", "MakeChromosomePool"}, {"W6", "Reproduce"},
    };
    for (const auto &row : rows) {
        std::string base = std::string(row.w) + "/" + row.what + "/";
        Result f = get(base + PathName(best)), q = get(base + "portable"), pl = get(base + "plain");
        double draws = drawCounts[row.w];
        double floorMs = draws * floorNs * 1e-6;
        std::printf("%-4s %-22s %11.3f %11.3f %11.3f %7.1f %9.0f %9.4f %10.3f %9.2f\n", row.w,
                    row.what, f.ns * 1e-6, q.ns * 1e-6, pl.ns * 1e-6, f.ns > 0 ? pl.ns / f.ns : 0.0,
                    draws, draws > 0 ? f.ns / draws : 0.0, floorMs,
                    floorMs > 0 ? f.ns * 1e-6 / floorMs : 0.0);
    }
    std::printf("\nPer operator (per call; ns)\n");
    std::printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %9s\n", "", "what", "fast", "portable",
                "plain", "ratio", "draws", "fast", "plain");
    std::printf("%-4s %-22s %11s %11s %11s %7s %9s %9s %9s\n", "", "", "ns", "ns", "ns", "plain/f",
                "per call", "ns/draw", "ns/draw");
    struct { const char *w, *what; } ops[] = {
        {"W1", "MutatePools"}, {"W1", "CrossPools"}, {"W1", "SelectParent"},
        {"W2", "MutateChromosomes"}, {"W2", "CrossChromosomes"},
        {"W3", "CrossEnumChromosomes"}, {"W3", "MutateEnumChromosomes"},
        {"W5", "FillRealCodes"},
    };
    for (const auto &row : ops) {
        std::string base = std::string(row.w) + "/" + row.what + "/";
        Result f = get(base + PathName(best)), q = get(base + "portable"), pl = get(base + "plain");
        std::printf("%-4s %-22s %11.1f %11.1f %11.1f %7.1f %9.0f %9.4f %9.4f\n", row.w, row.what,
                    f.ns, q.ns, pl.ns, f.ns > 0 ? pl.ns / f.ns : 0.0, f.draws,
                    f.draws > 0 ? f.ns / f.draws : 0.0, f.draws > 0 ? pl.ns / f.draws : 0.0);
    }
}

} // namespace

int main(int argc, char **argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    Summary();
    benchmark::Shutdown();
    return 0;
}
