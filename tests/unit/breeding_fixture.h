/*
 * breeding_fixture.h - a small population whose blocks a test can set and
 * read directly, with a breeding context as Reproduce would build it.
 */
#ifndef TESMO_TEST_BREEDING_FIXTURE_H
#define TESMO_TEST_BREEDING_FIXTURE_H

#include <cstring>

#include "evolution/breeding.h"
#include "genes/encoding.h"
#include "tesmo32.h"

struct Fixture {
    int16_t p;
    explicit Fixture(int16_t size, int16_t population = 0) : p(population) {
        MakePopulation(&p, &size);
    }
    ~Fixture() { KillPopulation(&p); }

    int16_t Chromosome(int16_t resolution, float hi, float lo, bool integer = false) {
        int16_t c = (int16_t)tesmo::CurrentRecord(p).chromosomeCount, flag = integer;
        return MakeChromosome(&p, &c, &resolution, &hi, &lo, &flag);
    }
    int16_t Pool(int16_t count, int16_t resolution, float hi = 1.0f, float lo = 0.0f) {
        int16_t q = (int16_t)tesmo::CurrentRecord(p).poolCount;
        return MakeChromosomePool(&p, &q, &count, &resolution, &hi, &lo);
    }
    int16_t Enum(uint16_t values, int16_t length, int16_t kind) {
        int16_t e = (int16_t)tesmo::CurrentRecord(p).enumCount;
        return MakeEnumChromosome(&p, &e, &values, &length, &kind);
    }
    /* A setting written as the setters write it, into both records, which
     * agree in every shared field: Set(&PopulationRecord::extinctionRate,
     * 1.0f).  The rules read the current record; the next one must not
     * fall behind, or the first Reproduce's swap would undo the setting. */
    template <class T> void Set(T tesmo::PopulationRecord::*field, T value) const {
        tesmo::CurrentRecord(p).*field = value;
        tesmo::NextRecord(p).*field = value;
    }
};

/* The locked view and context of one fixture, for the scope. */
struct Bred {
    tesmo::LockedPopulation lock;
    tesmo::BreedContext ctx;
    explicit Bred(int16_t p) : lock(p), ctx(tesmo::MakeBreedContext(p, lock.view())) {}

    unsigned char *Code(bool next, uint32_t c, uint32_t i) const {
        const tesmo::ChromosomeDescriptor &d = ctx.view.curChromosomes[c];
        return (next ? ctx.view.nextBase : ctx.view.curBase) + d.dataOffset +
               i * tesmo::CodeBytes(d.resolution);
    }
    uint32_t Get(bool next, uint32_t c, uint32_t i) const {
        return tesmo::LoadCode(Code(next, c, i), tesmo::CodeBytes(ctx.view.curChromosomes[c].resolution));
    }
    void Set(bool next, uint32_t c, uint32_t i, uint32_t code) const {
        tesmo::StoreCode(Code(next, c, i), tesmo::CodeBytes(ctx.view.curChromosomes[c].resolution), code);
    }
    uint16_t *Symbols(bool next, uint32_t e, uint32_t i) const {
        const tesmo::EnumDescriptor &d = ctx.view.curEnums[e];
        /* Fixtures declare enum chromosomes first or after even-sized
         * columns, so the symbols are aligned. */
        return (uint16_t *)((next ? ctx.view.nextBase : ctx.view.curBase) + d.dataOffset +
                            2u * i * d.length);
    }
};

#endif
