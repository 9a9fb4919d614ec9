/*
 * copy.cpp - whole-individual copies and the extinction restart.
 *
 * The generation step builds every new individual from a copy of a current
 * one, which the operators then change in place.  Codes are copied bit for
 * bit through the current block's descriptors (both blocks hold the same
 * ones): scalar chromosomes, then enum chromosomes, then pools.  Fitness is
 * never copied.
 *
 * The restart rebuilds the next generation from one individual: an exact
 * copy at position 0, then N-1 copies mutated by the ordinary operators at
 * the extinction rate, which it lends to both mutation probabilities and
 * takes back before it returns.  It makes no draw of its own and does not
 * pump messages.  The mutations run on the fast path unless the plain one
 * is forced; both make the same draws and give the same codes.
 */
#include <cstring>

#include "limits.h"
#include "evolution/breeding.h"
#include "genes/descriptors.h"
#include "population/random_batch.h"

namespace tesmo {

void CopyIndividual(const BreedContext &ctx, uint32_t s, uint32_t d) {
    const PopulationRecord &r = *ctx.record;
    const PopulationView &v = ctx.view;
    for (uint32_t c = 0; c < r.chromosomeCount; ++c) {
        const ChromosomeDescriptor &cd = v.curChromosomes[c];
        uint32_t w = CodeBytes(cd.resolution);
        std::memcpy(v.nextBase + cd.dataOffset + d * w, v.curBase + cd.dataOffset + s * w, w);
    }
    for (uint32_t e = 0; e < r.enumCount; ++e) {
        const EnumDescriptor &ed = v.curEnums[e];
        uint32_t bytes = 2u * ed.length;
        std::memcpy(v.nextBase + ed.dataOffset + d * bytes, v.curBase + ed.dataOffset + s * bytes,
                    bytes);
    }
    for (uint32_t q = 0; q < r.poolCount; ++q) {
        const PoolDescriptor &pd = v.curPools[q];
        uint32_t bytes = CodeBytes(pd.resolution) * (uint32_t)pd.elementCount;
        std::memcpy(v.nextBase + pd.dataOffset + d * bytes, v.curBase + pd.dataOffset + s * bytes,
                    bytes);
    }
}

void RepopulateFromBest(const BreedContext &ctx, uint32_t n, uint32_t nc, uint32_t ne,
                        uint32_t np, uint32_t seed) {
    const int p = ctx.population;
    const float savedMutation = CurrentRecord(p).mutationProbability;
    const float savedEnumMutation = CurrentRecord(p).enumMutationProbability;
    const float rate = CurrentRecord(p).extinctionRate;
    WriteBoth(p, mutationProbability, rate);
    WriteBoth(p, enumMutationProbability, rate);

    const BreedingOperators &op =
        fast::ActivePath() != fast::Path::Plain ? kFastOperators : kPlainOperators;
    CopyIndividual(ctx, seed, 0);
    for (uint32_t k = 1; k < n; ++k) {
        CopyIndividual(ctx, seed, k);
        if (nc) op.mutateChromosomes(ctx, k);
        if (ne) op.mutateEnumChromosomes(ctx, k);
        if (np) op.mutatePools(ctx, k);
    }

    WriteBoth(p, mutationProbability, savedMutation);
    WriteBoth(p, enumMutationProbability, savedEnumMutation);
}

} // namespace tesmo
