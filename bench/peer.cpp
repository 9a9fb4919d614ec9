/*
 * peer.cpp - TESMO32 generations beside a peer GA library's comparable
 * ones, in one run, with their ratio.
 *
 * The peer is Debian's libga-dev, an unrelated C++ GA library used only as
 * a yardstick.  Each pair does the same kind of work per generation:
 *
 *   W1  TESMO32: N = 2000, one pool of 1000 16-bit elements (16000 bits),
 *       defaults (elite 1, roulette, linear scaling 2, crossover 0.8,
 *       mutation 0.02 per bit).
 *       Peer: simple GA with elitism, roulette selection, linear scaling
 *       2, a 16000-bit binary string, one-point crossover 0.8, flip
 *       mutation 0.02, population 2000.
 *   W3  TESMO32: N = 1000, a 100-city tour, mapped crossover 0.7, swap
 *       mutation 0.01.
 *       Peer: the same simple GA on a 100-city permutation, partial-match
 *       crossover 0.7 and swap mutation 0.01, population 1000.
 *   W4  TESMO32: N = 2000, strategy 1 with gap 0.5, one pool of 100 16-bit
 *       elements.
 *       Peer: steady-state GA replacing half of 2000 per generation, a
 *       1600-bit string, the W1 operators.
 *
 * Evaluation is kept out of the comparison: TESMO32's host stores fitness
 * with the clock stopped, and the peer's objective (which it calls inside
 * its step) reads two genes and returns at once.  TESMO32 runs through its
 * public interface on the path its CPU check chooses.
 *
 * The Google Benchmark runs time each side alone; the summary at the end
 * times the two in turn (alternate.h: 7 rounds, each a slice of at least 5
 * generations and 0.1 s per side) and forms peer/tesmo32 inside each
 * round, so the machine's drift between runs cannot enter the ratio.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <ga/GA1DArrayGenome.h>
#include <ga/GA1DBinStrGenome.h>
#include <ga/GASStateGA.h>
#include <ga/GASimpleGA.h>
#include <ga/GAScaling.h>
#include <ga/GASelector.h>
#include <ga/garandom.h>

#include "alternate.h"
#include "tesmo32.h"

namespace {

/* ---- TESMO32 ---------------------------------------------------------- */

void StoreFitness(int16_t p, int16_t n, uint32_t generation) {
    for (int16_t i = 0; i < n; ++i) {
        uint32_t h = (uint32_t)i * 2654435761u ^ generation * 40503u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        float f = 1.0f + (float)(h % 100000u) * 0.001f;
        PutFitness(&p, &i, &f);
    }
}

int16_t MakeTesmo(int w) {
    int16_t p = 0, n = w == 3 ? 1000 : 2000;
    int16_t seed = 1234;
    SetGenSeed(&seed);
    MakePopulation(&p, &n);
    if (w == 3) {
        int16_t e = 0, length = 100, kind = 1, opKind = 1;
        uint16_t values = 100;
        MakeEnumChromosome(&p, &e, &values, &length, &kind);
        float cross = 0.7f, mutation = 0.01f;
        SetEnumOperators(&p, &opKind, &cross, &mutation);
    } else {
        if (w == 4) {
            int16_t strategy = 1;
            float gap = 0.5f, scaling = 2.0f;
            SetStrategy(&p, &strategy, &gap, &scaling);
        }
        int16_t q = 0, count = w == 1 ? 1000 : 100, res = 2;
        float hi = 1.0f, lo = 0.0f;
        MakeChromosomePool(&p, &q, &count, &res, &hi, &lo);
    }
    return p;
}

void Tesmo(benchmark::State &state, int w) {
    int16_t p = MakeTesmo(w), n = w == 3 ? 1000 : 2000;
    uint32_t generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StoreFitness(p, n, generation++);
        state.ResumeTiming();
        if (Reproduce(&p) != StatusOk) state.SkipWithError("Reproduce failed");
    }
    KillPopulation(&p);
}

/* ---- Peer ------------------------------------------------------------- */

float BitsObjective(GAGenome &g) {
    GA1DBinaryStringGenome &b = (GA1DBinaryStringGenome &)g;
    return 1.0f + (float)b.gene(0) + 2.0f * (float)b.gene(1);
}

float TourObjective(GAGenome &g) {
    GA1DArrayGenome<int> &t = (GA1DArrayGenome<int> &)g;
    return 1.0f + (float)(t.gene(0) % 7) + (float)(t.gene(1) % 5);
}

/* A random permutation of 0..length-1. */
void TourInitializer(GAGenome &g) {
    GA1DArrayGenome<int> &t = (GA1DArrayGenome<int> &)g;
    const int n = t.length();
    for (int i = 0; i < n; ++i) t.gene(i, i);
    for (int i = n - 1; i > 0; --i) t.swap(i, GARandomInt(0, i));
}

void Configure(GAGeneticAlgorithm &ga, int size, float cross, float mutation) {
    ga.populationSize(size);
    ga.pCrossover(cross);
    ga.pMutation(mutation);
    GARouletteWheelSelector selector;
    ga.selector(selector);
    GALinearScaling scaling(2.0);
    ga.scaling(scaling);
}

void PeerW1(benchmark::State &state) {
    GA1DBinaryStringGenome genome(16000, BitsObjective);
    genome.crossover(GA1DBinaryStringGenome::OnePointCrossover);
    GASimpleGA ga(genome);
    Configure(ga, 2000, 0.8f, 0.02f);
    ga.elitist(gaTrue);
    ga.initialize(1234);
    for (auto _ : state) ga.step();
}

void PeerW3(benchmark::State &state) {
    GA1DArrayGenome<int> genome(100, TourObjective);
    genome.initializer(TourInitializer);
    genome.crossover(GA1DArrayGenome<int>::PartialMatchCrossover);
    genome.mutator(GA1DArrayGenome<int>::SwapMutator);
    GASimpleGA ga(genome);
    Configure(ga, 1000, 0.7f, 0.01f);
    ga.elitist(gaTrue);
    ga.initialize(1234);
    for (auto _ : state) ga.step();
}

void PeerW4(benchmark::State &state) {
    GA1DBinaryStringGenome genome(1600, BitsObjective);
    genome.crossover(GA1DBinaryStringGenome::OnePointCrossover);
    GASteadyStateGA ga(genome);
    Configure(ga, 2000, 0.8f, 0.02f);
    ga.pReplacement(0.5f);
    ga.initialize(1234);
    for (auto _ : state) ga.step();
}

/* ---- The two in turn ---------------------------------------------------- */

struct TesmoRow {
    int16_t p, n;
    uint32_t generation;
};

double TesmoSample(void *arg) {
    TesmoRow &t = *(TesmoRow *)arg;
    StoreFitness(t.p, t.n, t.generation++);
    const double t0 = AltSeconds();
    Reproduce(&t.p);
    return AltSeconds() - t0;
}

double PeerSample(void *arg) {
    GAGeneticAlgorithm &ga = *(GAGeneticAlgorithm *)arg;
    const double t0 = AltSeconds();
    ga.step();
    return AltSeconds() - t0;
}

/* Workload w's TESMO32 generations and the peer's in turn; prints its line. */
void InTurn(int w, GAGeneticAlgorithm &ga) {
    TesmoRow t{MakeTesmo(w), (int16_t)(w == 3 ? 1000 : 2000), 0};
    AltRow rows[2] = {{"tesmo32", TesmoSample, &t, 1, {0}}, {"peer", PeerSample, &ga, 1, {0}}};
    const AltPlan plan = {7, 5, 0.1};
    AltRun(rows, 2, &plan);
    char a[48], b[48], r[48];
    std::printf("W%-3d %-24s %-24s %-20s\n", w, AltFormat(a, sizeof a, AltTime(&rows[0], plan.rounds, 1e3), 3),
                AltFormat(b, sizeof b, AltTime(&rows[1], plan.rounds, 1e3), 3),
                AltFormat(r, sizeof r, AltRatio(&rows[1], &rows[0], plan.rounds, 1.0), 2));
    std::fflush(stdout);
    KillPopulation(&t.p);
}

void AlternatedSummary() {
    std::printf("\nSummary, the two in turn (7 rounds): ms per generation, median (lowest-highest"
                " round); peer/tesmo32 within each round\n%-4s %-24s %-24s %-20s\n",
                "", "tesmo32", "peer", "peer/tesmo32");
    {
        GA1DBinaryStringGenome genome(16000, BitsObjective);
        genome.crossover(GA1DBinaryStringGenome::OnePointCrossover);
        GASimpleGA ga(genome);
        Configure(ga, 2000, 0.8f, 0.02f);
        ga.elitist(gaTrue);
        ga.initialize(1234);
        InTurn(1, ga);
    }
    {
        GA1DArrayGenome<int> genome(100, TourObjective);
        genome.initializer(TourInitializer);
        genome.crossover(GA1DArrayGenome<int>::PartialMatchCrossover);
        genome.mutator(GA1DArrayGenome<int>::SwapMutator);
        GASimpleGA ga(genome);
        Configure(ga, 1000, 0.7f, 0.01f);
        ga.elitist(gaTrue);
        ga.initialize(1234);
        InTurn(3, ga);
    }
    {
        GA1DBinaryStringGenome genome(1600, BitsObjective);
        genome.crossover(GA1DBinaryStringGenome::OnePointCrossover);
        GASteadyStateGA ga(genome);
        Configure(ga, 2000, 0.8f, 0.02f);
        ga.pReplacement(0.5f);
        ga.initialize(1234);
        InTurn(4, ga);
    }
}

std::map<std::string, double> results; /* ms per generation */

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred)
                results[r.benchmark_name().substr(0, r.benchmark_name().find("/min_time"))] =
                    r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                    benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("W1/tesmo32", Tesmo, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("W1/peer", PeerW1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("W3/tesmo32", Tesmo, 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("W3/peer", PeerW3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("W4/tesmo32", Tesmo, 4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("W4/peer", PeerW4)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\nGoogle Benchmark runs, each side alone: ms per generation\n%-4s %12s %12s %10s\n",
                "", "tesmo32", "peer", "peer/tesmo");
    for (const char *w : {"W1", "W3", "W4"}) {
        double t = results[std::string(w) + "/tesmo32"], q = results[std::string(w) + "/peer"];
        std::printf("%-4s %12.3f %12.3f %10.1f\n", w, t, q, t > 0 ? q / t : 0.0);
    }
    AlternatedSummary();
    benchmark::Shutdown();
    return 0;
}
