/*
 * breeding.h - the internal routines of the generation step.
 *
 * Every routine runs inside Reproduce with both blocks of the population
 * locked, reads parents from the current block and writes offspring into
 * the next block, and trusts its caller for every index.  A BreedContext
 * carries the locked view and the current record; settings are read from
 * the record at every call, so the extinction restart can lend its rate to
 * the mutation operators by changing the record for its duration.
 *
 * The random draws each routine makes, and their order, are part of its
 * behaviour; each file says what they are.
 */
#ifndef TESMO_EVOLUTION_BREEDING_H
#define TESMO_EVOLUTION_BREEDING_H

#include <cstdint>

#include "frame/frame.h"
#include "population/record.h"
#include "population/storage.h"

namespace tesmo {

struct BreedContext {
    int population;
    const PopulationRecord *record; /* the current record */
    PopulationView view;
    uint32_t n;                     /* population size */
};

inline BreedContext MakeBreedContext(int p, const PopulationView &view) {
    return BreedContext{p, &CurrentRecord(p), view, CurrentRecord(p).populationSize};
}

/* The operators of one path, so the generation step and the restart run
 * one loop whichever path is in force.  selectParent takes the keys that
 * fast::PrepareSelection left in the next block's index array; the plain
 * pick ignores them and scans the wheel. */
struct BreedingOperators {
    uint32_t (*selectParent)(const BreedContext &ctx, const int32_t *keys, float total);
    void (*crossChromosomes)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutateChromosomes)(const BreedContext &ctx, uint32_t k);
    void (*crossEnumChromosomes)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutateEnumChromosomes)(const BreedContext &ctx, uint32_t k);
    void (*crossPools)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutatePools)(const BreedContext &ctx, uint32_t k);
};
extern const BreedingOperators kPlainOperators, kFastOperators;

/* copy.cpp */
void CopyIndividual(const BreedContext &ctx, uint32_t source, uint32_t destination);
void RepopulateFromBest(const BreedContext &ctx, uint32_t n, uint32_t chromosomeCount,
                        uint32_t enumCount, uint32_t poolCount, uint32_t seed);

/* operators.cpp: scalar chromosomes and pools */
/* Bits below the cut from a, the cut and above from b, in a code of
 * widthBits bits; a cut at the width gives a whole. */
inline uint32_t MixCodes(uint32_t a, uint32_t b, uint32_t cut, uint32_t widthBits) {
    const uint32_t full = widthBits == 32 ? 0xFFFFFFFFu : (1u << widthBits) - 1u;
    const uint32_t m = cut >= widthBits ? 0u : (full << cut) & full;
    return (a & ~m) | (b & m);
}
uint32_t MutationMask(uint32_t widthBits, double probability);
uint32_t CrossIntegerCodes(uint32_t a, uint32_t b, const ChromosomeDescriptor &d);
void CrossChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateChromosomes(const BreedContext &ctx, uint32_t k);
void CrossPools(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutatePools(const BreedContext &ctx, uint32_t k);
/* Their fast twins: the same draws, the same codes, the same final state
 * (tests/unit/fast_*.cpp), on the path fast::ActivePath() names. */
void CrossChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateChromosomesFast(const BreedContext &ctx, uint32_t k);
void CrossPoolsFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutatePoolsFast(const BreedContext &ctx, uint32_t k);

/* enum_operators.cpp */
void CrossEnumChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateEnumChromosomes(const BreedContext &ctx, uint32_t k);
/* The mapped crossover on plain arrays: C = B, then A's segment i..j. */
void MapSegment(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j);
/* fast_enum.cpp: the fast twins, and MapSegment with a vector search; c
 * must have room for n rounded up to 8 symbols. */
void CrossEnumChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateEnumChromosomesFast(const BreedContext &ctx, uint32_t k);
void MapSegmentFast(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j);

/* diversity.cpp */
float DecodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c);
void EncodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c, float v);
void DiversifyChromosomes(const BreedContext &ctx, uint32_t k);

/* scaling.cpp */
StatusCode ScaleFitness(const BreedContext &ctx);
StatusCode WheelTotal(const BreedContext &ctx, float *total);
uint32_t SelectParent(const BreedContext &ctx, float total);
/* SelectParent from the keys of fast::PrepareSelection: the same draw and
 * the same parent, by binary search. */
uint32_t SelectParentFast(const int32_t *keys, uint32_t n, float total);

/* reproduce.cpp */
void RankElites(float *fitness, int32_t *index, uint32_t n, uint32_t elites);
/* Its fast twin: the same exchanges, found with a vector search. */
void RankElitesFast(float *fitness, int32_t *index, uint32_t n, uint32_t elites);
uint32_t EliteCount(float generationGap, uint32_t n);

} // namespace tesmo

#endif
