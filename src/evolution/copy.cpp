/*
 * copy.cpp - whole-individual copies and the extinction restart.
 *
 * The generation step builds every new individual from a copy of a current
 * one, which the operators then change in place.  Codes are copied bit for
 * bit through the current block's descriptors (both blocks hold the same
 * ones): scalar chromosomes, then enum chromosomes, then pools.  Fitness is
 * never copied.  Each family's copy is there on its own too, for the
 * plain tables' cross...FromOccupant: a bred offspring's genes are written
 * by those from the previous occupant's, not copied first.
 *
 * The restart rebuilds the next generation from one individual: an exact
 * copy at position 0, then N-1 copies mutated by the ordinary operators,
 * with settings of its own whose two mutation probabilities are the
 * extinction rate (RestartSettings).  It makes no draw of its own and does
 * not pump messages.  The mutations are ActiveOperators()'s.
 */
#include <cstring>

#include "limits.h"
#include "evolution/breeding.h"
#include "genes/encoding.h"
#include "population/descriptors.h"

namespace tesmo {

void CopyScalars(const BreedContext &ctx, uint32_t s, uint32_t d) {
    /* One code per scalar chromosome: a move of its fixed width, not a
     * call (120 chromosomes cost a sixth of a generation as calls), with
     * the bases in locals, which the byte stores cannot alias. */
    const ChromosomeDescriptor *const chromosomes = ctx.view.curChromosomes;
    const unsigned char *const cur = ctx.view.curBase;
    unsigned char *const next = ctx.view.nextBase;
    for (uint32_t c = 0, count = ctx.record->chromosomeCount; c < count; ++c) {
        const uint32_t offset = chromosomes[c].dataOffset, w = CodeBytes(chromosomes[c].resolution);
        StoreCode(next + offset + d * w, w, LoadCode(cur + offset + s * w, w));
    }
}

void CopyEnums(const BreedContext &ctx, uint32_t s, uint32_t d) {
    const PopulationRecord &r = *ctx.record;
    const PopulationView &v = ctx.view;
    for (uint32_t e = 0; e < r.enumCount; ++e) {
        const EnumDescriptor &ed = v.curEnums[e];
        uint32_t bytes = 2u * ed.length;
        std::memcpy(v.nextBase + ed.dataOffset + d * bytes, v.curBase + ed.dataOffset + s * bytes,
                    bytes);
    }
}

void CopyPools(const BreedContext &ctx, uint32_t s, uint32_t d) {
    const PopulationRecord &r = *ctx.record;
    const PopulationView &v = ctx.view;
    for (uint32_t q = 0; q < r.poolCount; ++q) {
        const PoolDescriptor &pd = v.curPools[q];
        uint32_t bytes = CodeBytes(pd.resolution) * (uint32_t)pd.elementCount;
        std::memcpy(v.nextBase + pd.dataOffset + d * bytes, v.curBase + pd.dataOffset + s * bytes,
                    bytes);
    }
}

void CopyIndividual(const BreedContext &ctx, uint32_t s, uint32_t d) {
    CopyScalars(ctx, s, d);
    CopyEnums(ctx, s, d);
    CopyPools(ctx, s, d);
}

void RepopulateFromBest(const BreedContext &ctx, uint32_t best) {
    BreedContext restart = ctx;
    restart.settings = RestartSettings(*ctx.record);
    const BreedingOperators &op = ActiveOperators();
    const PopulationRecord &r = *ctx.record;
    CopyIndividual(restart, best, 0);
    for (uint32_t k = 1; k < ctx.n; ++k) {
        CopyIndividual(restart, best, k);
        if (r.chromosomeCount) op.mutateChromosomes(restart, k);
        if (r.enumCount) op.mutateEnumChromosomes(restart, k);
        if (r.poolCount) op.mutatePools(restart, k);
    }
}

} // namespace tesmo
