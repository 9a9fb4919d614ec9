/*
 * reproduce.cpp - the generation step.
 *
 * Reproduce builds the next generation in the next block and then exchanges
 * the population's two records, so the new generation never has to be
 * copied back.  In order: rank the elite (strategy 1), find the best and
 * update the stagnation count, restart from the best when the population
 * has stagnated long enough, copy the elites and the diversity clone, scale
 * the fitness and total the wheel, then breed every remaining position:
 * copy the individual that held it (as the crossovers write the genes,
 * cross...FromOccupant), pick two parents, and cross and
 * mutate scalar chromosomes, enum chromosomes and pools in that order.  Messages
 * are pumped once per position (or every k-th, SetPumpInterval), with the
 * population busy.
 *
 * Draws of one step: the diversity clone's, then per position the
 * replacement draw (strategy 0), two selection draws and the operators'
 * draws; a restart makes only its mutations' draws.
 *
 * A failure of the scaling (StatusCannotScale) or of the wheel
 * (StatusNegativeFitness) returns with the records not exchanged and the
 * generation unchanged; what was done before stays (stagnation tracking,
 * elites, clone, ranking, and after StatusNegativeFitness the scaled
 * values).
 *
 * The settings are read from the record once (MakeBreedContext), and the
 * routines come from one table, ActiveOperators(): the fast twins unless
 * the plain path is forced (fast::ForcePath).  The fast table picks
 * parents from keys built after the scaling in the next block's index
 * array: the generation step never uses that array otherwise, and it
 * belongs to this population, so a message handler's nested call on
 * another population cannot overwrite it while the step is pumping.
 */
#include <cstring>

#include "limits.h"
#include "assertions.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "random/random.h"
#include "platform/call_guard.h"

namespace tesmo {

/* The best of the host's fitness values: strictly larger wins, from
 * BestStart(). */
static uint32_t BestIndividual(const float *f, uint32_t n, float *best) {
    float b = BestStart();
    uint32_t index = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (f[i] > b) {
            b = f[i];
            index = i;
        }
    *best = b;
    return index;
}

static uint32_t PickOnWheel(const BreedContext &ctx, const fast::Selection &sel) {
    return SelectParent(ctx, sel.total);
}

static uint32_t PickOnKeys(const BreedContext &, const fast::Selection &sel) {
    return SelectParentFast(sel);
}

/* The plain ranking works in place. */
static void RankInPlace(float *s, int32_t *index, uint32_t n, uint32_t elites, int32_t *) {
    RankElites(s, index, n, elites);
}

/* The wheel scan needs no keys. */
static void PrepareNothing(const float *, fast::Selection *) {}

static void BreedPositionsPlain(const BreedContext &ctx, const fast::Selection &sel,
                                uint32_t first, bool drawReplacement, double gap);

const BreedingOperators kPlainOperators = {
    RankInPlace,          PrepareNothing,           PickOnWheel,
    CrossChromosomes,     CrossScalarsFromOccupant, MutateChromosomes,    BreedScalars,
    CrossEnumChromosomes, CrossEnumsFromOccupant,   MutateEnumChromosomes,
    CrossPools,           CrossPoolsFromOccupant,   MutatePools,
    BreedPositionsPlain,
};

const BreedingOperators kFastOperators = {
    RankElitesFast,           fast::PrepareSelection,       PickOnKeys,
    CrossChromosomesFast,     CrossScalarsFromOccupantFast, MutateChromosomesFast, BreedScalarsFast,
    CrossEnumChromosomesFast, CrossEnumsFromOccupantFast,   MutateEnumChromosomesFast,
    CrossPoolsFast,           CrossPoolsFromOccupantFast,   MutatePoolsFast,
    BreedPositionsFast,
};

const BreedingOperators &ActiveOperators() {
    return fast::ActivePath() != fast::Path::Plain ? kFastOperators : kPlainOperators;
}

static void BreedPositionsPlain(const BreedContext &ctx, const fast::Selection &sel,
                                uint32_t first, bool drawReplacement, double gap) {
    BreedPositionsWith(kPlainOperators, ctx, sel, first, drawReplacement, gap);
}

void BreedPositionsWith(const BreedingOperators &op, const BreedContext &ctx,
                        const fast::Selection &sel, uint32_t first, bool drawReplacement,
                        double gap) {
    const PopulationRecord &rec = *ctx.record;
    PumpPoints pump;
    for (uint32_t k = first; k < ctx.n; ++k) {
        /* The copy makes no draw, so it may follow the replacement draw:
         * a kept individual is copied whole; a bred one is written by the
         * crossovers from its occupant's genes (the tables'
         * cross...FromOccupant), not copied first. */
        const bool replace = drawReplacement ? ChanceDraw(gap) : true;
        if (!replace) {
            CopyIndividual(ctx, k, k);
        } else {
            uint32_t a = op.selectParent(ctx, sel);
            uint32_t b = op.selectParent(ctx, sel);
            if (rec.chromosomeCount) op.breedScalars(ctx, k, a, b);
            if (rec.enumCount) {
                op.crossEnumsFromOccupant(ctx, k, a, b);
                op.mutateEnumChromosomes(ctx, k);
            }
            if (rec.poolCount) {
                op.crossPoolsFromOccupant(ctx, k, a, b);
                op.mutatePools(ctx, k);
            }
        }
        pump.Point();
    }
}

static StatusCode Generation(int p, const BreedContext &ctx) {
    PopulationRecord &rec = CurrentRecord(p);
    const PopulationView &v = ctx.view;
    const uint32_t n = ctx.n;
    const BreedingOperators &op = ActiveOperators();
    uint32_t elites = 0;

    if (rec.strategy == 1) {
        elites = EliteCount(rec.generationGap, n);
        std::memcpy(v.nextFitness, v.curFitness, 4u * n);
        /* Scratch: the next block's index array, free until the selection
         * keys go there. */
        op.rankElites(v.nextFitness, v.rank, n, elites, (int32_t *)(v.nextBase + rec.rankOffset));
        TESMO_ASSERT(IsPermutation(v.rank, n));
    }

    float best;
    const uint32_t bestIndex = BestIndividual(v.curFitness, n, &best);
    if (rec.generation == 0) {
        WriteBoth(p, lastBestFitness, best);
    } else if (rec.lastBestFitness == best) {
        WriteBoth(p, stagnationCount, (uint16_t)(rec.stagnationCount + 1));
    } else {
        WriteBoth(p, stagnationCount, (uint16_t)0);
        WriteBoth(p, lastBestFitness, best);
    }

    if (rec.stagnationCount >= rec.extinctionThreshold) {
        RepopulateFromBest(ctx, bestIndex);
        WriteBoth(p, stagnationCount, (uint16_t)0);
        return StatusOk;
    }

    for (uint32_t k = 0; k < elites; ++k) CopyIndividual(ctx, (uint32_t)v.rank[k], k);

    uint32_t first = elites;
    if (elites >= 1 && elites < n && ctx.settings.diversityProbability != 0.0 &&
        ctx.settings.diversityAmplitude != 0.0f) {
        CopyIndividual(ctx, (uint32_t)v.rank[0], elites);
        DiversifyChromosomes(ctx, elites);
        first = elites + 1;
    }

    if (StatusCode s = ScaleFitness(ctx)) return s;
    float total;
    if (StatusCode s = WheelTotal(ctx, &total)) return s;

    if (elites < n) {
        const double gap = rec.generationGap;
        fast::Selection sel;
        sel.keys = (int32_t *)(v.nextBase + rec.rankOffset);
        sel.n = n;
        sel.total = total;
        op.prepareSelection(v.curFitness, &sel);
        op.breedPositions(ctx, sel, first, elites == 0, gap);
    }
    return StatusOk;
}

} // namespace tesmo

using namespace tesmo;

extern "C" TESMO_API int16_t TESMO_CALL Reproduce(int16_t *population) {
    TESMO_ENTER();
    int p = *population;
    if (StatusCode s = CheckWritablePopulation(p)) return s;
    const PopulationRecord &rec = CurrentRecord(p);
    if (rec.chromosomeCount + rec.poolCount + rec.enumCount == 0) return StatusNoChromosomes;
    StatusCode status;
    {
        BusyScope busy(p);
        LockedPopulation view(p);
        status = Generation(p, MakeBreedContext(p, view.view()));
    }
    TESMO_ASSERT(RecordsAgree(p));
    if (status != StatusOk) return status;
    ExchangeRecords(p);
    WriteBoth(p, generation, (uint16_t)(CurrentRecord(p).generation + 1));
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}
