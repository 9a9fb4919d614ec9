/*
 * breeding.cpp - the breeding workloads (workloads.h) and their operators on
 * each path, and the summary of the report.
 *
 * The Google Benchmark runs time every workload's whole Reproduce on the
 * fast, portable and plain paths, the fill of W5 (MakeChromosomePool
 * filling 2000 x 10000 32-bit codes, and its kernel alone), and each
 * operator per call, with its draws per call from a short replay.  The
 * draw floor is the cheaper per draw of the two batch kernels (RawDraws:
 * generate and store; FlipBits: generate, compare, one bit out).
 *
 * The summary at the end does not reuse those runs, taken minutes apart on
 * a machine whose speed drifts: it times each workload's rows again in
 * turn (fast, portable, plain and the floor, alternate.h) and forms each
 * ratio inside one round.  The per-operator table after it is from the
 * Google Benchmark runs.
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
#include "internals.h"
#include "tesmo32.h"
#include "workloads.h"

using tesmo::fast::Path;

namespace {

const Workload &kW1 = kWorkloads[0], &kW2 = kWorkloads[1], &kW3 = kWorkloads[2];

/* How many draws the generator made between two states. */
uint64_t DrawsBetween(uint32_t from, uint32_t to) { return BenchDrawsBetween(from, to); }

const char *PathName(Path path) { return ::PathName((int)path); }

void Generations(benchmark::State &state, const Workload *w, Path path) {
    tesmo::fast::ForcePath(path);
    int16_t seed = 1234;
    SetGenSeed(&seed);
    int16_t p = 0, size = w->size;
    BenchCheck(MakePopulation(&p, &size), "MakePopulation");
    w->declare(p);
    uint32_t generation = 0;
    StoreFitness(p, w->size, generation++);
    /* One generation to count the draws of (the same on every path). */
    uint32_t before = tesmo::randomState;
    Reproduce(&p);
    double draws = (double)DrawsBetween(before, tesmo::randomState);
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
        int16_t p = 0, size = 2000, q = 0, count = 10000, res = 3;
        float hi = 1.0f, lo = 0.0f;
        BenchCheck(MakePopulation(&p, &size), "MakePopulation");
        state.ResumeTiming();
        MakeChromosomePool(&p, &q, &count, &res, &hi, &lo);
        state.PauseTiming();
        KillPopulation(&p);
        state.ResumeTiming();
    }
    state.counters["draws"] = 2000.0 * 10000.0 * 4.0;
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
        p = 0;
        int16_t size = w.size;
        BenchCheck(MakePopulation(&p, &size), "MakePopulation");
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
    for (const Workload &load : kWorkloads)
        for (Path path : available)
            benchmark::RegisterBenchmark(name(load.name, "Reproduce", path).c_str(), Generations, &load, path)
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
    AltPlan plan = {7, 5, 0.1};
    PrintSummary(&plan, "");
    Result w5 = get(std::string("W5/MakeChromosomePool/") + PathName(best)),
           w5plain = get("W5/MakeChromosomePool/plain");
    std::printf("W5   MakeChromosomePool (Google Benchmark runs): fast %.3f ms, plain %.3f ms\n",
                w5.ns * 1e-6, w5plain.ns * 1e-6);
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
