/*
 * operators.cpp - crossover and mutation of scalar chromosomes and pools.
 *
 * Both work on codes, never on values.  Crossover cuts the two parents'
 * codes at one bit position: bits below the cut from parent A, the cut and
 * above from parent B.  Mutation flips each bit independently and makes one
 * draw per bit, bit 0 first, whether or not it fires: the draw sequence,
 * not just the distribution, is the behaviour.  Integer chromosomes must
 * keep their codes at or below intSpan, so their crossover retries a cut
 * until a mixed code fits and their mutation folds an overflow back.
 *
 * Draws: per scalar chromosome, the firing draw, then if it fires the cut
 * draw (several for an integer retry); in mutation w draws per code.  Per
 * pool element the same, element by element.
 */
#include "evolution/breeding.h"
#include "genes/encoding.h"
#include "population/random.h"

namespace tesmo {

uint32_t MixCodes(uint32_t a, uint32_t b, uint32_t cut, uint32_t widthBits) {
    const uint32_t full = widthBits == 32 ? 0xFFFFFFFFu : (1u << widthBits) - 1u;
    const uint32_t m = cut >= widthBits ? 0u : (full << cut) & full;
    return (a & ~m) | (b & m);
}

uint32_t MutationMask(uint32_t widthBits, double probability) {
    uint32_t mask = 0;
    for (uint32_t bit = 0; bit < widthBits; ++bit)
        if (ChanceDraw(probability)) mask |= 1u << bit;
    return mask;
}

/* Retry cuts 0..intBits until a mix, or the mix with the parents' roles
 * exchanged, stays within the span.  A cut at intBits gives a, a cut at 0
 * gives b, so the loop ends. */
uint32_t CrossIntegerCodes(uint32_t a, uint32_t b, const ChromosomeDescriptor &d) {
    for (;;) {
        uint32_t cut = IndexDraw((uint32_t)d.intBits + 1);
        uint32_t c1 = MixCodes(a, b, cut, 16);
        if (c1 <= d.intSpan) return c1;
        uint32_t c2 = MixCodes(b, a, cut, 16);
        if (c2 <= d.intSpan) return c2;
    }
}

void CrossChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->crossoverProbability;
    for (uint32_t c = 0; c < ctx.record->chromosomeCount; ++c) {
        if (!ChanceDraw(p)) continue;
        const ChromosomeDescriptor &d = v.curChromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        const unsigned char *column = v.curBase + d.dataOffset;
        uint32_t ca = LoadCode(column + a * w, w), cb = LoadCode(column + b * w, w);
        uint32_t child = d.isInteger ? CrossIntegerCodes(ca, cb, d)
                                     : MixCodes(ca, cb, BitPositionDraw(8 * w), 8 * w);
        StoreCode(v.nextBase + d.dataOffset + k * w, w, child);
    }
}

void MutateChromosomes(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->mutationProbability;
    for (uint32_t c = 0; c < ctx.record->chromosomeCount; ++c) {
        const ChromosomeDescriptor &d = v.curChromosomes[c];
        const uint32_t w = CodeBytes(d.resolution);
        unsigned char *slot = v.nextBase + d.dataOffset + k * w;
        uint32_t code = LoadCode(slot, w) ^ MutationMask(8 * w, p);
        if (d.isInteger && code > d.intSpan) code %= (uint32_t)d.intSpan + 1;
        StoreCode(slot, w, code);
    }
}

void CrossPools(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->crossoverProbability;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t w = CodeBytes(d.resolution), bits = 8 * w;
        const uint32_t stride = w * (uint32_t)d.elementCount;
        const unsigned char *pa = v.curBase + d.dataOffset + a * stride;
        const unsigned char *pb = v.curBase + d.dataOffset + b * stride;
        unsigned char *pk = v.nextBase + d.dataOffset + k * stride;
        for (int32_t j = 0; j < d.elementCount; ++j) {
            if (!ChanceDraw(p)) continue;
            uint32_t ca = LoadCode(pa + j * w, w), cb = LoadCode(pb + j * w, w);
            StoreCode(pk + j * w, w, MixCodes(ca, cb, BitPositionDraw(bits), bits));
        }
    }
}

void MutatePools(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->mutationProbability;
    for (uint32_t q = 0; q < ctx.record->poolCount; ++q) {
        const PoolDescriptor &d = v.curPools[q];
        const uint32_t w = CodeBytes(d.resolution), bits = 8 * w;
        unsigned char *pk = v.nextBase + d.dataOffset + k * w * (uint32_t)d.elementCount;
        for (int32_t j = 0; j < d.elementCount; ++j)
            StoreCode(pk + j * w, w, LoadCode(pk + j * w, w) ^ MutationMask(bits, p));
    }
}

} // namespace tesmo
