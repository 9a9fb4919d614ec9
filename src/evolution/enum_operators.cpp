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
 *
 * Each routine has a fast twin (...Fast, after the plain ones) with the
 * same draws in the same order, taken from a DrawReader, and the firing
 * tests as integer compares against the settings' limits.  The mapped
 * crossover's "first position holding v" scan looks at 8 symbols per SSE2
 * compare where the build has SSE2 (every x86 target here, the i686 one
 * included) and is the plain scan elsewhere; either finds the same first
 * position.  The workload that shaped them: tours of 100 cities at
 * N = 1000, mapped crossover (a segment of about a third of the tour, each
 * position a scan) and 100 mutation trials per offspring.
 */
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "limits.h"
#include "evolution/breeding.h"
#include "random/random.h"
#include "random/random_batch.h"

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

/* The mapped crossover's segment from a distinct pair of positions: the
 * lower one first, whichever was drawn first. */
static inline void OrderSegment(uint32_t *i, uint32_t *j) {
    if (*i > *j) std::swap(*i, *j);
}

void CrossEnumChromosomes(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.enumCrossover.p;
    const bool mapped = ctx.settings.mappedEnumCrossover;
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
            OrderSegment(&i, &j);
            MapSegment(sa, sc, n, i, j);
        }
        std::memcpy(v.nextBase + d.dataOffset + k * bytes, sc, bytes);
    }
}

void MutateEnumChromosomes(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const double p = ctx.settings.enumMutation.p;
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

/* ---- Fast twins --------------------------------------------------------- */

/* The first q < n with c[q] == v, or n; c holds n rounded up to 8. */
static inline uint32_t FindSymbol(const uint16_t *c, uint32_t n, uint16_t v) {
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16((short)v);
    for (uint32_t q = 0; q < n; q += 8) {
        __m128i x;
        std::memcpy(&x, c + q, 16);
        uint32_t hits = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi16(x, key));
        if (hits) {
            uint32_t at = q + (uint32_t)__builtin_ctz(hits) / 2;
            return at < n ? at : n;
        }
    }
    return n;
#else
    uint32_t q = 0;
    while (q < n && c[q] != v) ++q;
    return q;
#endif
}

/* MapSegment with the position of each symbol of c looked up in a table
 * instead of searched for.  The table holds one position per symbol, so
 * it serves while c's symbols are distinct (then "the first position
 * holding v" is the only one) and small enough to index it, which every
 * permutation of up to kMapTableSymbols values is; the moves keep c
 * distinct (a symbol written in place replaces the only copy of the old
 * one).  Otherwise, the vector search. */
void MapSegmentFast(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j) {
    /* An upper bound of every symbol involved (their bits together). */
    uint16_t t0 = 0, t1 = 0, t2 = 0, t3 = 0; /* four chains, not one */
    uint32_t q = 0;
    for (; q + 4 <= n; q += 4) {
        t0 |= c[q];
        t1 |= c[q + 1];
        t2 |= c[q + 2];
        t3 |= c[q + 3];
    }
    for (; q < n; ++q) t0 |= c[q];
    for (uint32_t p = i; p <= j; ++p) t1 |= a[p];
    const uint32_t top = (uint32_t)(t0 | t1 | t2 | t3);
    if (top < kMapTableSymbols) {
        constexpr uint16_t kAbsent = 0xFFFF; /* no position: lengths stay below it */
        static_assert(kMaxEnumLength < kAbsent);
        uint16_t at[kMapTableSymbols];
        std::memset(at, 0xFF, 2u * (top + 1));
        /* Distinct exactly when no symbol finds its entry taken. */
        bool distinct = true;
        for (q = 0; q < n; ++q) {
            distinct &= at[c[q]] == kAbsent;
            at[c[q]] = (uint16_t)q;
        }
        if (distinct) {
            /* v moves in at p; the old symbol moves to v's place, or is
             * gone when v was absent (its entry then says absent too, and
             * its store lands in a spare). */
            uint16_t spare;
            for (uint32_t p = i; p <= j; ++p) {
                const uint16_t v = a[p], old = c[p];
                const uint16_t from = at[v];
                uint16_t *to = from != kAbsent ? c + from : &spare;
                at[old] = from;
                *to = old;
                c[p] = v;
                at[v] = (uint16_t)p;
            }
            return;
        }
    }
    for (uint32_t p = i; p <= j; ++p) {
        const uint16_t v = a[p];
        const uint32_t at = FindSymbol(c, n, v);
        if (at == n) {
            c[p] = v;
        } else {
            c[at] = c[p];
            c[p] = v;
        }
    }
}

/* The enum crossover on the reader's draws.  A chromosome the crossover
 * does not fire for keeps what the slot holds, or with FromOccupant takes
 * the occupant's symbols, offspring k's in the current block (one that
 * fires is written whole either way), so the slot need not have been
 * copied. */
template <bool FromOccupant>
static void CrossEnumsWith(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.enumCrossover.limit;
    const bool mapped = ctx.settings.mappedEnumCrossover;
    fast::DrawReader draws(fast::ActivePath(), randomState);
    /* Room past the length: the vector search reads whole groups of 8,
     * whose symbols past the length (set to zero here) it ignores. */
    uint16_t sa[kEnumBufferSymbols8], sc[kEnumBufferSymbols8];
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        unsigned char *out = v.nextBase + d.dataOffset + k * bytes;
        if ((int32_t)draws.Next() > limit) {
            if (FromOccupant) std::memcpy(out, v.curBase + d.dataOffset + k * bytes, bytes);
            continue;
        }
        const unsigned char *pa = v.curBase + d.dataOffset + a * bytes;
        const unsigned char *pb = v.curBase + d.dataOffset + b * bytes;
        if (!mapped) {
            const uint32_t cut = draws.Index(n - 1);
            std::memcpy(out, pa, 2u * (cut + 1));
            std::memcpy(out + 2u * (cut + 1), pb + 2u * (cut + 1), 2u * (n - cut - 1));
            continue;
        }
        std::memcpy(sc, pb, bytes);
        std::memset(sc + n, 0, 2u * (kEnumBufferSymbols8 - n < 8 ? kEnumBufferSymbols8 - n : 8));
        uint32_t i, j;
        draws.DistinctPair(n, &i, &j);
        OrderSegment(&i, &j);
        /* Only A's segment is read. */
        std::memcpy(sa + i, pa + 2u * i, 2u * (j - i + 1));
        MapSegmentFast(sa, sc, n, i, j);
        std::memcpy(out, sc, bytes);
    }
    SeedRandom(draws.State());
}

void CrossEnumChromosomesFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossEnumsWith<false>(ctx, k, a, b);
}

void CrossEnumsFromOccupant(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CopyEnums(ctx, k, k);
    CrossEnumChromosomes(ctx, k, a, b);
}

void CrossEnumsFromOccupantFast(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    CrossEnumsWith<true>(ctx, k, a, b);
}

void MutateEnumChromosomesFast(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.enumMutation.limit;
    fast::DrawReader draws(fast::ActivePath(), randomState);
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        unsigned char *slot = v.nextBase + d.dataOffset + k * bytes;
        for (uint32_t trial = 0; trial < n; ++trial) {
            /* The trials that do not fire, a group of draws at a time. */
            trial += draws.SkipToFiring(limit, n - trial);
            if (trial == n) break;
            uint32_t x, y;
            draws.DistinctPair(n, &x, &y);
            /* Few trials fire: swap in the column itself, a symbol at a
             * time through memcpy (the column may start at an odd byte). */
            uint16_t sx, sy;
            std::memcpy(&sx, slot + 2 * x, 2);
            std::memcpy(&sy, slot + 2 * y, 2);
            std::memcpy(slot + 2 * x, &sy, 2);
            std::memcpy(slot + 2 * y, &sx, 2);
        }
    }
    SeedRandom(draws.State());
}

} // namespace tesmo
