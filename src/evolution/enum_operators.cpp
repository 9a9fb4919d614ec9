/*
 * enum_operators.cpp - crossover and swap mutation of enum chromosomes.
 *
 * Kind 0 is a one-point crossover for free sequences.  Kind 1, the mapped
 * crossover, keeps permutations: the child starts as parent B, and each
 * position of a random segment takes parent A's symbol by exchanging it
 * with the place where that symbol sits in the child, found by a scan from
 * position 0.  A symbol missing from the child (free sequences, values put
 * by the host) is simply written in place.  The swap mutation exchanges two
 * distinct positions per firing trial, so a permutation stays one.
 *
 * Draws per chromosome: crossover one firing draw, then kind 0 one cut,
 * kind 1 one draw for i and one or more for j; mutation length firing
 * draws, each fired one followed by a distinct pair.
 *
 * Symbols are moved through local buffers: a column may start at an odd
 * byte offset.
 */
#include <cstring>

#include "limits.h"
#include "evolution/breeding.h"
#include "population/random.h"

namespace tesmo {

void MapSegment(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j) {
    for (uint32_t p = i; p <= j; ++p) {
        uint16_t v = a[p];
        uint32_t q = 0;
        while (q < n && c[q] != v) ++q;
        if (q == n) {
            c[p] = v;
        } else {
            c[q] = c[p];
            c[p] = v;
        }
    }
}

void CrossEnumChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->enumCrossoverProbability;
    const bool mapped = ctx.record->enumOperatorKind == 1;
    uint16_t sa[kEnumBufferSymbols], sb[kEnumBufferSymbols], sc[kEnumBufferSymbols];
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        if (!ChanceDraw(p)) continue;
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        std::memcpy(sa, v.curBase + d.dataOffset + a * bytes, bytes);
        std::memcpy(sb, v.curBase + d.dataOffset + b * bytes, bytes);
        if (!mapped) {
            uint32_t cut = IndexDraw(n - 1);
            std::memcpy(sc, sa, 2u * (cut + 1));
            std::memcpy(sc + cut + 1, sb + cut + 1, 2u * (n - cut - 1));
        } else {
            std::memcpy(sc, sb, bytes);
            uint32_t i, j;
            DistinctPairDraw(n, &i, &j);
            if (i > j) {
                uint32_t t = i;
                i = j;
                j = t;
            }
            MapSegment(sa, sc, n, i, j);
        }
        std::memcpy(v.nextBase + d.dataOffset + k * bytes, sc, bytes);
    }
}

void MutateEnumChromosomes(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.record->enumMutationProbability;
    uint16_t s[kEnumBufferSymbols];
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        unsigned char *slot = v.nextBase + d.dataOffset + k * bytes;
        std::memcpy(s, slot, bytes);
        for (uint32_t trial = 0; trial < n; ++trial) {
            if (!ChanceDraw(p)) continue;
            uint32_t x, y;
            DistinctPairDraw(n, &x, &y);
            uint16_t t = s[x];
            s[x] = s[y];
            s[y] = t;
        }
        std::memcpy(slot, s, bytes);
    }
}

} // namespace tesmo
