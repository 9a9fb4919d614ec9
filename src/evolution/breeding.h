/*
 * breeding.h - the internal routines of the generation step.
 *
 * Every routine runs inside Reproduce with both blocks of the population
 * locked, reads parents from the current block and writes offspring into
 * the next block, and trusts its caller for every index.  A BreedContext
 * carries the locked view, the current record (gene counts) and the
 * settings the routines breed with: worked out once per generation from
 * the record (GenerationSettings), or for the extinction restart from its
 * rate (RestartSettings).  No routine reads a probability from the record.
 *
 * The random draws each routine makes, and their order, are part of its
 * behaviour; each file says what they are.
 *
 * Plain and fast twins.  A routine with a fast twin has it beside it, in
 * the same file, after the plain ones, named ...Fast.  The twin makes the
 * same draws in the same order and leaves the same codes and the same
 * generator state (tests/unit/fast_*.cpp prove it on every path the
 * machine can run); the plain routine is the portable path and the oracle.
 * The kernels the twins share are in fast_*.cpp (portable C++) and
 * fast_breeding.h; only CPU-specific kernels live in *_avx2.cpp.  Which
 * twins run is one choice, ActiveOperators().
 */
#ifndef TESMO_EVOLUTION_BREEDING_H
#define TESMO_EVOLUTION_BREEDING_H

#include <cstdint>

#include "evolution/fast_breeding.h"
#include "frame/frame.h"
#include "random/random_jump.h"
#include "population/record.h"
#include "population/storage.h"

namespace tesmo {

/* A probability as both twins test it: the plain ChanceDraw(p) fires
 * exactly when the raw draw is at most limit (ChanceLimit). */
struct Chance {
    double p;
    int32_t limit;
};
inline Chance MakeChance(float p) { return Chance{(double)p, ChanceLimit((double)p)}; }

/* What one generation (or one restart) breeds with. */
struct BreedSettings {
    Chance crossover, mutation;           /* scalar chromosomes and pools */
    Chance enumCrossover, enumMutation;
    bool mappedEnumCrossover;             /* enum operator kind 1 */
    double diversityProbability;
    float diversityAmplitude;
    double scalingMultiple;
};

/* settings.cpp: the record's settings; the same with both mutation
 * probabilities at the extinction rate, for the restart. */
BreedSettings GenerationSettings(const PopulationRecord &rec);
BreedSettings RestartSettings(const PopulationRecord &rec);

/* The scalar codes of a genome of at most kScalarLanes chromosomes, laid
 * out once per generation for the fast routines: its chromosomes grouped
 * by kind (8-, 16-, 32-bit real codes, then integer codes), each a lane
 * of its column's offset and of its code's first byte in the individual's
 * run of codes (low 16 bits) with the chromosome's number (high 16), so
 * that each group works on its codes in a loop of its own width, without
 * reading a descriptor; an integer lane's cut and fold are in fold[]
 * (from the group's first lane).  A larger genome is not laid out
 * (laidOut false) and the fast routines read the descriptors. */
constexpr uint32_t kScalarLanes = 256;
/* An integer lane's cut is (cutScale * draw) >> 15, cutScale intBits + 1;
 * a code folds into the span as code - q * divisor with q from the
 * inverse, less one divisor more where that q was one short. */
struct IntegerLane {
    uint32_t cutScale;
    uint32_t divisor; /* intSpan + 1 */
    uint32_t inverse; /* floor((2^32 - 1) / divisor) */
};
struct ScalarLanes {
    bool laidOut;
    uint32_t count[4]; /* the lanes of each group, in that order */
    uint32_t lane[kScalarLanes][2];
    IntegerLane fold[kScalarLanes];
};
/* operators.cpp: the lanes of count chromosomes (laidOut false above
 * kScalarLanes, or when the codes take more than bytesLimit bytes). */
void LayScalarLanes(const ChromosomeDescriptor *chromosomes, uint32_t count, uint32_t bytesLimit,
                    ScalarLanes *lanes);

struct BreedContext {
    int population;
    const PopulationRecord *record; /* the current record */
    PopulationView view;
    uint32_t n;                     /* population size */
    BreedSettings settings;
    /* The bytes of one individual's scalar codes, worked out once per
     * generation (the scalar mutation draws 8 per byte). */
    uint32_t chromosomeBytes;
    ScalarLanes lanes;
};

/* The fast mutation's buffer of firing bits: a genome of at most this
 * many bytes of codes is flipped at once. */
constexpr uint32_t kFlipBuffer = 2048;

inline BreedContext MakeBreedContext(int p, const PopulationView &view) {
    const PopulationRecord &rec = CurrentRecord(p);
    uint32_t bytes = 0;
    for (uint32_t c = 0; c < rec.chromosomeCount; ++c) bytes += CodeBytes(view.curChromosomes[c].resolution);
    BreedContext ctx{p, &rec, view, rec.populationSize, GenerationSettings(rec), bytes, {}};
    LayScalarLanes(view.curChromosomes, rec.chromosomeCount, kFlipBuffer, &ctx.lanes);
    return ctx;
}

/* The routines of one path, so the generation step and the restart run
 * one loop whichever path is in force.  selectParent takes what
 * prepareSelection built (keys in the next block's index array, a table
 * in the step's frame); the plain path prepares nothing and scans the
 * wheel with the selection's total. */
struct BreedingOperators {
    void (*rankElites)(float *fitness, int32_t *index, uint32_t n, uint32_t elites, int32_t *scratch);
    void (*prepareSelection)(const float *scaled, fast::Selection *sel);
    uint32_t (*selectParent)(const BreedContext &ctx, const fast::Selection &sel);
    void (*crossChromosomes)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    /* Offspring k's scalar codes from its previous occupant (individual k
     * of the current generation) crossed with a and b: CopyScalars(k, k)
     * then crossChromosomes, with the same draws and codes.  The step
     * calls it in place of copying the occupant's scalar codes. */
    void (*crossScalarsFromOccupant)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutateChromosomes)(const BreedContext &ctx, uint32_t k);
    /* What the step runs for offspring k's scalar chromosomes:
     * crossScalarsFromOccupant then mutateChromosomes, with the same
     * draws and codes (the fast one in one pass over the codes). */
    void (*breedScalars)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*crossEnumChromosomes)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    /* The same for enum chromosomes: CopyEnums(k, k) then crossEnumChromosomes. */
    void (*crossEnumsFromOccupant)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutateEnumChromosomes)(const BreedContext &ctx, uint32_t k);
    void (*crossPools)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    /* The same for pools: CopyPools(k, k) then crossPools. */
    void (*crossPoolsFromOccupant)(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
    void (*mutatePools)(const BreedContext &ctx, uint32_t k);
    /* Positions first..n-1 of the step: per position the replacement
     * draw ChanceDraw(gap) when drawReplacement (strategy 0), then a kept
     * individual copied whole, or two parents picked and the operators
     * above run (scalars, enums, pools: cross from the occupant, mutate);
     * a pump point after each position. */
    void (*breedPositions)(const BreedContext &ctx, const fast::Selection &sel, uint32_t first,
                           bool drawReplacement, double gap);
};
extern const BreedingOperators kPlainOperators, kFastOperators;
/* The fast twins unless the plain path is forced (fast::ForcePath). */
const BreedingOperators &ActiveOperators();

/* reproduce.cpp: breedPositions on a table's operators, one call per
 * operator per position: the plain table's, and the fast one's for the
 * genomes that BreedPositionsFast leaves to it. */
void BreedPositionsWith(const BreedingOperators &op, const BreedContext &ctx,
                        const fast::Selection &sel, uint32_t first, bool drawReplacement,
                        double gap);
/* fast_offspring.cpp: the fast table's breedPositions.  A genome of pools
 * alone is bred by its own loop (short pools, of fast::kShortCrossRun
 * elements at most, with the step's draws as one stream in a buffer; long
 * ones with the next offspring's rows asked for ahead); any other with
 * BreedPositionsWith(kFastOperators). */
void BreedPositionsFast(const BreedContext &ctx, const fast::Selection &sel, uint32_t first,
                        bool drawReplacement, double gap);

/* copy.cpp: the whole individual, or its scalar codes, or the rest */
void CopyIndividual(const BreedContext &ctx, uint32_t source, uint32_t destination);
void CopyScalars(const BreedContext &ctx, uint32_t source, uint32_t destination);
void CopyEnums(const BreedContext &ctx, uint32_t source, uint32_t destination);
void CopyPools(const BreedContext &ctx, uint32_t source, uint32_t destination);
/* The extinction restart: the next generation rebuilt from individual
 * best of the current one. */
void RepopulateFromBest(const BreedContext &ctx, uint32_t best);

/* operators.cpp: scalar chromosomes and pools */
/* MixCodes, the mix of two codes at a cut, is in fast_breeding.h: both
 * twins make it. */
uint32_t MutationMask(uint32_t widthBits, double probability);
uint32_t CrossIntegerCodes(uint32_t a, uint32_t b, const ChromosomeDescriptor &d);
void CrossChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateChromosomes(const BreedContext &ctx, uint32_t k);
void CrossPools(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutatePools(const BreedContext &ctx, uint32_t k);
/* Their fast twins, on the path fast::ActivePath() names. */
void CrossChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateChromosomesFast(const BreedContext &ctx, uint32_t k);
/* crossScalarsFromOccupant of each table: the plain one copies then
 * crosses; the fast one writes each code once, the mix where the
 * crossover fires and the occupant's code where it does not. */
void CrossScalarsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void CrossScalarsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
/* breedScalars of each table; the fast one is in fast_scalars.cpp. */
void BreedScalars(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void BreedScalarsFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void CrossPoolsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void CrossPoolsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void CrossPoolsFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutatePoolsFast(const BreedContext &ctx, uint32_t k);

/* enum_operators.cpp */
void CrossEnumChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateEnumChromosomes(const BreedContext &ctx, uint32_t k);
/* The mapped crossover on plain arrays: C = B, then A's segment i..j. */
void MapSegment(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j);
/* The fast twins, and MapSegment with a position table or a vector
 * search; it reads a only at i..j, and c must have room for n rounded up
 * to 8 symbols, all set (those past n are ignored). */
void CrossEnumChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MutateEnumChromosomesFast(const BreedContext &ctx, uint32_t k);
/* crossEnumsFromOccupant of each table. */
void CrossEnumsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void CrossEnumsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b);
void MapSegmentFast(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j);

/* diversity.cpp */
float DecodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c);
void EncodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c, float v);
void DiversifyChromosomes(const BreedContext &ctx, uint32_t k);

/* scaling.cpp */
StatusCode ScaleFitness(const BreedContext &ctx);
StatusCode WheelTotal(const BreedContext &ctx, float *total);
uint32_t SelectParent(const BreedContext &ctx, float total);
/* SelectParent from what fast::PrepareSelection built: the same draw and
 * the same parent, by table and binary search. */
inline uint32_t SelectParentFast(const fast::Selection &sel) {
    return fast::PickParentOfDraw(sel, (uint32_t)NextRandom());
}

/* rank.cpp: the elite count of a generation gap, the plain ranking and
 * its fast twin, the same final arrays from one sweep; scratch holds n
 * 32-bit words.  Both leave index[] a permutation of 0..n-1, asserted
 * after every ranking (IsPermutation, TESMO_ASSERT in Reproduce): the
 * elites are copied from the positions it names. */
uint32_t EliteCount(float generationGap, uint32_t n);
void RankElites(float *fitness, int32_t *index, uint32_t n, uint32_t elites);
void RankElitesFast(float *fitness, int32_t *index, uint32_t n, uint32_t elites, int32_t *scratch);
bool IsPermutation(const int32_t *index, uint32_t n);

} // namespace tesmo

#endif
