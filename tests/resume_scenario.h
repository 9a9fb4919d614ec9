/*
 * resume_scenario.h - a seeded run of several populations that can be
 * interrupted, saved, killed and resumed: shared by api/resume.cpp (every
 * break point of many seeds, on each target) and api/run_file.cpp (a run
 * saved by the win32 build, resumed on every target).
 *
 * The seed chooses the populations (sizes, and a mix of every gene family
 * declared in a random order), and the generations at which each changes
 * its settings.  Every population goes through the diversity clone under
 * strategy 1, strategy 0 with a generation gap, a refused step (every
 * fitness equal), extinction restarts under both strategies (its best is
 * pinned so it stagnates), host-stored enum symbols outside the value
 * count, and a gene declared after breeding.  Each generation is two
 * halves: Evaluate (settings, every value read, fitness stored) and Breed
 * (Reproduce and the statistics); a run can be broken before either half.
 * Everything read and every status goes into the digest of its half, so
 * two runs agree exactly when their digests do.
 *
 * Populations are named by their index in the run; the slot of each is the
 * run's business (slots[]), so a resumed run may use other numbers.
 */
#ifndef TESMO_TEST_RESUME_SCENARIO_H
#define TESMO_TEST_RESUME_SCENARIO_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "calls.h"
#include "tesmo32.h"

namespace resume {

using Digest = ::Digest; /* calls.h */

/* The scenario's own choices: splitmix64, independent of the library. */
struct Choices {
    uint64_t s;
    uint32_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (uint32_t)((z ^ (z >> 31)) >> 32);
    }
    int Below(int n) { return (int)(Next() % (uint32_t)n); }
};

constexpr int kGenerations = 14;
constexpr int kMaxPopulations = 3;

struct Gene {
    int family; /* 0 scalar, 1 pool, 2 enum */
    int16_t res, integer, count, kind;
    float hi, lo;
    uint16_t values;
};

struct Plan {
    int16_t n;
    std::vector<Gene> genes;     /* declared at the start, in this order */
    Gene late;                   /* declared at generation lateAt */
    int lateAt, zeroAt, restartAt, refuseAt, strategy1At, putAt;
};

class Scenario {
public:
    int16_t slots[kMaxPopulations];
    int populations;

    explicit Scenario(uint32_t seed) : seed_(seed) {
        Choices c{seed};
        populations = 2 + c.Below(2);
        for (int p = 0; p < populations; ++p) {
            Plan &pl = plans_[p];
            pl.n = (int16_t)(4 + c.Below(20));
            /* Population 0 has every family; the others a random mix. */
            int families[3] = {1 + c.Below(3), c.Below(3), c.Below(3)};
            if (p == 0) families[1] = 1 + c.Below(2), families[2] = 1 + c.Below(2);
            for (int f = 0; f < 3; ++f)
                for (int k = 0; k < families[f]; ++k) pl.genes.push_back(RandomGene(c, f));
            for (size_t i = pl.genes.size(); i > 1; --i) std::swap(pl.genes[i - 1], pl.genes[c.Below((int)i)]);
            pl.late = RandomGene(c, c.Below(3));
            pl.lateAt = 1 + c.Below(kGenerations - 2);
            pl.putAt = c.Below(kGenerations);
            pl.refuseAt = 1 + c.Below(kGenerations - 1);
            pl.zeroAt = 2 + c.Below(4);              /* strategy 0 from here */
            pl.restartAt = pl.zeroAt + c.Below(3);   /* best pinned from here */
            pl.strategy1At = pl.restartAt + 2 + c.Below(4);
            slots[p] = (int16_t)(3 + 40 * p);
        }
    }

    /* Seed, make and declare: generation 0 not yet evaluated. */
    void Begin(Digest &d) {
        int16_t seed = (int16_t)(seed_ & 0x7FFF);
        d.Status(SetGenSeed(&seed));
        for (int p = 0; p < populations; ++p) {
            int16_t s = slots[p];
            d.Status(MakePopulation(&s, &plans_[p].n));
            for (const Gene &g : plans_[p].genes) Declare(p, g, d);
            d.Status(call::SetDiversity(s, 0.6f, 0.25f));
            d.Status(call::SetOperators(s, 1, 0.85f, 0.05f));
            d.Status(call::SetEnumOperators(s, 1, 0.9f, 0.2f));
        }
    }

    /* Settings of generation g, every value read, fitness stored. */
    void Evaluate(int g, Digest &d) {
        for (int p = 0; p < populations; ++p) {
            const Plan &pl = plans_[p];
            int16_t s = slots[p];
            if (g == pl.lateAt) Declare(p, pl.late, d);
            if (g == pl.zeroAt) d.Status(call::SetStrategy(s, 0, 0.7f, 1.7f));
            if (g == pl.restartAt) d.Status(call::SetExtinction(s, 2, 0.25f));
            if (g == pl.strategy1At) {
                d.Status(call::SetStrategy(s, 1, 1.0f, 2.0f));
                d.Status(call::SetEnumOperators(s, 0, 0.8f, 0.3f));
            }
            uint16_t gen, n, cc, pc, ec;
            d.Status(GetPopulParam(&s, &gen, &n, &cc, &pc, &ec));
            d.Bytes(&gen, 2);
            if (g == pl.putAt && ec > 0) {
                /* Symbols the library never draws, repeated: they must
                 * survive the image. */
                uint16_t symbols[500];
                for (int j = 0; j < 500; ++j) symbols[j] = (uint16_t)(65535 - (j % 3));
                int16_t e = 0, i = (int16_t)(g % n);
                d.Status(PutEnumChromosome(&s, &i, &e, symbols));
            }
            for (int16_t i = 0; i < (int16_t)n; ++i) {
                float fitness = ReadIndividual(s, i, cc, pc, ec, d);
                if (g == pl.refuseAt) fitness = 3.0f;
                d.Status(PutFitness(&s, &i, &fitness));
            }
            if (g >= pl.restartAt && g != pl.refuseAt) {
                float pinned = 5000.0f;
                int16_t first = 0;
                d.Status(PutFitness(&s, &first, &pinned));
            }
        }
    }

    /* Reproduce every population, and what it leaves to read. */
    void Breed(Digest &d) {
        for (int p = 0; p < populations; ++p) {
            int16_t s = slots[p];
            d.Status(Reproduce(&s));
            int16_t best;
            float bestFitness, mean;
            d.Status(FindBest(&s, &best, &bestFitness));
            d.Bytes(&best, 2);
            d.Float(bestFitness);
            d.Status(CalcMeanFitness(&s, &mean));
            d.Float(mean);
            uint16_t gen, n, cc, pc, ec;
            d.Status(GetPopulParam(&s, &gen, &n, &cc, &pc, &ec));
            d.Bytes(&gen, 2);
            for (int16_t i = 0; i < (int16_t)n; ++i) {
                float f;
                d.Status(GetFitness(&s, &i, &f));
                d.Float(f);
            }
        }
    }

    void KillAll() {
        for (int p = 0; p < populations; ++p) KillPopulation(&slots[p]);
    }

private:
    uint32_t seed_;
    Plan plans_[kMaxPopulations];

    static Gene RandomGene(Choices &c, int family) {
        Gene g{};
        g.family = family;
        if (family == 0) {
            g.integer = (int16_t)(c.Below(3) == 0);
            g.res = (int16_t)(1 + c.Below(3));
            g.lo = (float)(c.Below(200) - 100) * 0.5f;
            g.hi = g.lo + 1.0f + (float)c.Below(300) * 0.25f;
        } else if (family == 1) {
            g.count = (int16_t)(1 + c.Below(5));
            g.res = (int16_t)(1 + c.Below(3));
            g.lo = -(float)c.Below(10);
            g.hi = 1.0f + (float)c.Below(10);
        } else {
            const uint16_t values[] = {2, 5, 9, 12, 40000};
            g.values = values[c.Below(5)];
            g.count = (int16_t)(2 + c.Below(8)); /* the length */
            g.kind = (int16_t)c.Below(2);
        }
        return g;
    }

    void Declare(int p, const Gene &g, Digest &d) {
        int16_t s = slots[p];
        uint16_t gen, n, cc, pc, ec;
        GetPopulParam(&s, &gen, &n, &cc, &pc, &ec);
        float hi = g.hi, lo = g.lo;
        int16_t res = g.res, integer = g.integer, count = g.count, kind = g.kind;
        uint16_t values = g.values;
        if (g.family == 0) {
            int16_t c = (int16_t)cc;
            d.Status(MakeChromosome(&s, &c, &res, &hi, &lo, &integer));
        } else if (g.family == 1) {
            int16_t q = (int16_t)pc;
            d.Status(MakeChromosomePool(&s, &q, &count, &res, &hi, &lo));
        } else {
            int16_t e = (int16_t)ec;
            d.Status(MakeEnumChromosome(&s, &e, &values, &count, &kind));
        }
    }

    /* Every value of one individual into the digest; its fitness from them. */
    static float ReadIndividual(int16_t s, int16_t i, uint16_t cc, uint16_t pc, uint16_t ec,
                                Digest &d) {
        float fitness = 0.0f;
        for (int16_t c = 0; c < (int16_t)cc; ++c) {
            float v;
            d.Status(GetChromosome(&s, &i, &c, &v));
            d.Float(v);
            fitness += v * (float)(c + 1) * 0.01f;
        }
        for (int16_t q = 0; q < (int16_t)pc; ++q) {
            float v[8] = {}; /* the pools have at most 5 elements */
            d.Status(GetChromosomePool(&s, &i, &q, v));
            d.Bytes(v, sizeof v);
            fitness += v[0] * 0.5f;
        }
        for (int16_t e = 0; e < (int16_t)ec; ++e) {
            uint16_t symbols[500], values, length;
            d.Status(GetEnumChromosomeParm(&s, &e, &values, &length));
            d.Status(GetEnumChromosome(&s, &i, &e, symbols));
            d.Bytes(symbols, 2u * length);
            for (int j = 0; j + 1 < length; ++j)
                fitness += (float)(symbols[j] < symbols[j + 1]) * 0.1f;
        }
        return fitness;
    }
};

/* A saved run: one image per population and the generator's state. */
struct Checkpoint {
    std::vector<std::vector<uint8_t>> images;
    int32_t state = 0;
};

/* Save every population of the run and the generator; every status must
 * be StatusOk (returns false otherwise). */
inline bool SaveRun(const Scenario &run, Checkpoint *out) {
    out->images.clear();
    for (int p = 0; p < run.populations; ++p) {
        int16_t s = run.slots[p];
        int32_t size = 0;
        if (GetPopulationImageSize(&s, &size) != StatusOk) return false;
        std::vector<uint8_t> image((size_t)size);
        int32_t capacity = size;
        if (SavePopulation(&s, image.data(), &capacity) != StatusOk || capacity != size)
            return false;
        out->images.push_back(image);
    }
    return GetGenState(&out->state) == StatusOk;
}

/* Load every image into the run's slots and restore the generator. */
inline bool LoadRun(const Scenario &run, const Checkpoint &cp) {
    for (int p = 0; p < run.populations; ++p) {
        int16_t s = run.slots[p];
        int32_t length = (int32_t)cp.images[p].size();
        if (LoadPopulation(&s, cp.images[p].data(), &length) != StatusOk) return false;
    }
    int32_t state = cp.state;
    return SetGenState(&state) == StatusOk;
}

} // namespace resume

#endif
