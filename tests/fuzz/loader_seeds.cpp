/*
 * loader_seeds.cpp - writes the seed inputs of the loader fuzzer
 * (tests/fuzz/loader-corpus): images the library itself saved, of every
 * gene family, after some generations, with both strategies, the clone, an
 * extinction restart, and a population without genes.
 *
 *   cmake --build --preset fuzz --target fuzz_loader_seeds
 *   build/fuzz/bin/fuzz_loader_seeds tests/fuzz/loader-corpus
 *   build/fuzz/bin/fuzz_loader_seeds --large FOLDER
 *
 * With --large it writes instead three images of the size real hosts
 * save, 2 to 4 MB each (2000 individuals with a pool of 1000 16-bit
 * codes, or a permutation of 500 symbols; 400 individuals with 5000 8-bit
 * chromosomes): too large to commit, so the fuzz leg writes them into its
 * build tree before the loader's run (ctest fuzz.loader.seeds).
 *
 * Each file is the loader's two leading bytes (put the size and CRC right;
 * the slot and how to breed) and the image.  Only the public interface is
 * used, so the seeds are what any host could save.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tesmo32.h"

namespace {

void Must(int16_t status, const char *what) {
    if (status != StatusOk) {
        std::fprintf(stderr, "%s: status %d\n", what, status);
        std::exit(1);
    }
}

int16_t Make(int16_t n) {
    int16_t p = 0;
    Must(GetNextPopulation(&p), "GetNextPopulation");
    Must(MakePopulation(&p, &n), "MakePopulation");
    return p;
}
void Real(int16_t p, int16_t c, int16_t res, float hi, float lo, int16_t integer) {
    Must(MakeChromosome(&p, &c, &res, &hi, &lo, &integer), "MakeChromosome");
}
void Pool(int16_t p, int16_t q, int16_t count, int16_t res, float hi, float lo) {
    Must(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), "MakeChromosomePool");
}
void Enum(int16_t p, int16_t e, uint16_t values, int16_t length, int16_t kind) {
    Must(MakeEnumChromosome(&p, &e, &values, &length, &kind), "MakeEnumChromosome");
}

/* Generations with a fitness from the first chromosome (or the same every
 * generation, to reach the extinction restart). */
void Breed(int16_t p, int generations, bool constant) {
    uint16_t g, n, c, pc, ec;
    Must(GetPopulParam(&p, &g, &n, &c, &pc, &ec), "GetPopulParam");
    for (int k = 0; k < generations; ++k) {
        for (int16_t i = 0; i < (int16_t)n; ++i) {
            float f = constant ? (float)(i % 3) : (float)(i % 5) + 0.25f * (float)k;
            if (!constant && c > 0) {
                int16_t zero = 0;
                Must(GetChromosome(&p, &i, &zero, &f), "GetChromosome");
                f = f * f + 1.0f;
            }
            Must(PutFitness(&p, &i, &f), "PutFitness");
        }
        Must(Reproduce(&p), "Reproduce");
    }
    /* The fitness of the last generation, as a host stores it before the
     * next Reproduce. */
    for (int16_t i = 0; i < (int16_t)n; ++i) {
        float f = (float)(i * 3 % 7);
        Must(PutFitness(&p, &i, &f), "PutFitness");
    }
}

void Write(const std::string &folder, const char *name, int16_t p, uint8_t how) {
    int32_t size = 0;
    Must(GetPopulationImageSize(&p, &size), "GetPopulationImageSize");
    std::vector<uint8_t> bytes(2 + (size_t)size);
    bytes[0] = 0;
    bytes[1] = how;
    int32_t capacity = size;
    Must(SavePopulation(&p, bytes.data() + 2, &capacity), "SavePopulation");
    const std::string path = folder + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("%s: %d bytes\n", name, (int)bytes.size());
    Must(KillPopulation(&p), "KillPopulation");
}

} // namespace

/* The images of real hosts' size (see the top of the file), one
 * generation bred. */
void WriteLarge(const std::string &folder) {
    int16_t p = Make(2000);
    Pool(p, 0, 1000, 2, 1.0f, -1.0f);
    Breed(p, 1, false);
    Write(folder, "large-pool", p, 5);
    p = Make(2000);
    Enum(p, 0, 500, 500, 1);
    Breed(p, 1, false);
    Write(folder, "large-enum", p, 0x80 | 7);
    p = Make(400);
    for (int16_t c = 0; c < 5000; ++c) Real(p, c, 1, 1.0f, 0.0f, 0);
    Breed(p, 1, false);
    Write(folder, "large-chromosomes", p, 9);
}

int main(int argc, char **argv) {
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: %s [--large] FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[argc - 1];
    int16_t seed = 2026;
    Must(SetGenSeed(&seed), "SetGenSeed");
    if (large) {
        WriteLarge(folder);
        return 0;
    }

    /* Real chromosomes of the three resolutions, strategy 1 with the clone. */
    int16_t p = Make(8);
    Real(p, 0, 1, 5.0f, -5.0f, 0);
    Real(p, 1, 2, 100.0f, 0.5f, 0);
    Real(p, 2, 3, 1.0f, -1.0f, 0);
    float prob = 0.5f, amp = 0.25f;
    Must(SetDiversity(&p, &prob, &amp), "SetDiversity");
    Breed(p, 5, false);
    Write(folder, "real-clone", p, 5);

    /* An integer chromosome and pools, strategy 0 with a gap. */
    p = Make(10);
    Real(p, 0, 2, 20.0f, -5.0f, 1);
    Pool(p, 0, 4, 2, 3.0f, -3.0f);
    Pool(p, 1, 2, 1, 1.0f, 0.0f);
    int16_t strategy = 0;
    float gap = 0.5f, scaling = 2.0f;
    Must(SetStrategy(&p, &strategy, &gap, &scaling), "SetStrategy");
    Breed(p, 6, false);
    Write(folder, "integer-pool", p, 0x80 | 7);

    /* Enum chromosomes: a permutation under the mapped crossover and a
     * one-point sequence. */
    p = Make(6);
    Enum(p, 0, 8, 8, 1);
    Enum(p, 1, 5, 3, 0);
    Breed(p, 4, false);
    Write(folder, "enum", p, 9);
    p = Make(6);
    Enum(p, 0, 10, 4, 1);
    int16_t kind = 0;
    float cross = 0.8f, mutation = 0.1f;
    Must(SetEnumOperators(&p, &kind, &cross, &mutation), "SetEnumOperators");
    Breed(p, 3, false);
    Write(folder, "enum-one-point", p, 0x80 | 11);

    /* Every family, genes declared in mixed order, a constant fitness and a
     * low extinction threshold: restarts, and a stagnation count left over. */
    p = Make(12);
    Enum(p, 0, 6, 6, 1);
    Real(p, 0, 3, 2.0f, -2.0f, 0);
    Pool(p, 0, 3, 3, 10.0f, 0.0f);
    Real(p, 1, 2, 7.0f, -7.0f, 1);
    int16_t threshold = 2;
    float rate = 0.3f;
    Must(SetExtinction(&p, &threshold, &rate), "SetExtinction");
    Breed(p, 6, true);
    Write(folder, "mixed-restart", p, 13);

    /* Generation 0, just declared. */
    p = Make(4);
    Real(p, 0, 1, 1.0f, 0.0f, 0);
    Enum(p, 0, 3, 2, 0);
    Write(folder, "fresh", p, 0x80 | 3);

    /* No genes at all: saved and loaded like any other; breeding refuses. */
    p = Make(4);
    Write(folder, "no-genes", p, 1);
    return 0;
}
