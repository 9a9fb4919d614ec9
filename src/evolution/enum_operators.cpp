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
 * The plain routines move symbols through local buffers: a column may
 * start at an odd byte offset.
 *
 * Each routine has a fast twin (...Fast, after the plain ones) with the
 * same draws in the same order and the firing tests as integer compares
 * against the settings' limits: the crossover's few draws one at a time
 * from a local state, the mutation's runs of trials that do not fire
 * skipped in registers (fast_enum.h).  The fast mapped
 * crossover moves the symbols in the offspring's slot itself, B copied
 * there and A's segment read in place, looking each symbol's position up
 * in a table while the child's symbols are distinct and small (every
 * tour); otherwise it scans for "the first position holding v" 8 symbols
 * per SSE2 compare where the build has SSE2 (every x86 target here, the
 * i686 one included), the plain scan elsewhere; either finds the same
 * first position.  Symbols move inline, not through the C runtime's
 * memcpy.  The workload that shaped them: tours of 100 cities at
 * N = 1000, mapped crossover (a segment of about a third of the tour, each
 * position a move) and 100 mutation trials per offspring.
 */
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "limits.h"
#include "evolution/breeding.h"
#include "random/random.h"
#include "evolution/fast_enum.h"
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

/* Symbol k of a column, which may start at an odd byte. */
static inline uint16_t SymbolAt(const unsigned char *s, uint32_t k) {
    uint16_t v;
    std::memcpy(&v, s + 2u * k, 2);
    return v;
}
static inline void PutSymbol(unsigned char *s, uint32_t k, uint16_t v) { std::memcpy(s + 2u * k, &v, 2); }

/* count symbols from s to d (no overlap), inline: a chromosome is a few
 * hundred bytes, and a call of the C runtime's memcpy for each (four per
 * offspring) costs more than the move on some runtimes. */
static inline void CopySymbols(unsigned char *d, const unsigned char *s, uint32_t count) {
#if defined(__SSE2__)
    const uint32_t bytes = 2u * count;
    if (bytes >= 16) {
        /* Whole groups of 16 bytes, the last one ending at the end. */
        const __m128i last = _mm_loadu_si128((const __m128i *)(s + bytes - 16));
        for (uint32_t k = 0; k + 16 < bytes; k += 16)
            _mm_storeu_si128((__m128i *)(d + k), _mm_loadu_si128((const __m128i *)(s + k)));
        _mm_storeu_si128((__m128i *)(d + bytes - 16), last);
        return;
    }
    for (uint32_t k = 0; k < count; ++k) PutSymbol(d, k, SymbolAt(s, k));
#else
    std::memcpy(d, s, 2u * count);
#endif
}

/* The OR of count symbols at s: an upper bound of every one of them.
 * With Copy they are copied to d on the way (no overlap, or d == s). */
template <bool Copy>
static inline uint32_t OrOfSymbols(unsigned char *d, const unsigned char *s, uint32_t count) {
#if defined(__SSE2__)
    if (count >= 8) {
        /* Groups of 8, the last one ending at the end (symbols ORed twice
         * change nothing). */
        const __m128i last = _mm_loadu_si128((const __m128i *)(s + 2u * (count - 8)));
        __m128i t = last;
        for (uint32_t k = 0; k + 8 < count; k += 8) {
            const __m128i x = _mm_loadu_si128((const __m128i *)(s + 2u * k));
            if (Copy) _mm_storeu_si128((__m128i *)(d + 2u * k), x);
            t = _mm_or_si128(t, x);
        }
        if (Copy) _mm_storeu_si128((__m128i *)(d + 2u * (count - 8)), last);
        t = _mm_or_si128(t, _mm_srli_si128(t, 8));
        t = _mm_or_si128(t, _mm_srli_si128(t, 4));
        t = _mm_or_si128(t, _mm_srli_si128(t, 2));
        return (uint32_t)_mm_cvtsi128_si32(t) & 0xFFFFu;
    }
#endif
    uint32_t t = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint16_t v = SymbolAt(s, k);
        if (Copy) PutSymbol(d, k, v);
        t |= v;
    }
    return t;
}

/* The position table: one entry per symbol value below entries (a
 * multiple of 8), kAbsent where no position holds it. */
constexpr uint16_t kAbsent = 0xFFFF; /* no position: lengths stay below it */
static_assert(kMaxEnumLength < kAbsent && kMapTableSymbols % 8 == 0);

/* Every entry absent. */
static inline void ClearPositions(uint16_t *at, uint32_t entries) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi16((short)kAbsent);
    for (uint32_t v = 0; v < entries; v += 8) _mm_storeu_si128((__m128i *)(at + v), none);
#else
    std::memset(at, 0xFF, 2u * entries);
#endif
}

/* How many entries name a position. */
static inline uint32_t PositionsHeld(const uint16_t *at, uint32_t entries) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi16((short)kAbsent);
    __m128i absent = _mm_setzero_si128(); /* per lane, at most 128 */
    for (uint32_t v = 0; v < entries; v += 8)
        absent = _mm_sub_epi16(absent, _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i *)(at + v)), none));
    absent = _mm_add_epi16(absent, _mm_srli_si128(absent, 8));
    absent = _mm_add_epi16(absent, _mm_srli_si128(absent, 4));
    absent = _mm_add_epi16(absent, _mm_srli_si128(absent, 2));
    return entries - ((uint32_t)_mm_cvtsi128_si32(absent) & 0xFFFFu);
#else
    uint32_t held = 0;
    for (uint32_t v = 0; v < entries; ++v) held += at[v] != kAbsent;
    return held;
#endif
}

/* MapSegment on a column c (n symbols, any byte offset) that it first
 * fills with B's symbols from b (apart from c, or c itself), with A's
 * symbols read at a + 2p for p in i..j only: the position of each symbol
 * of c is looked up in a table instead of searched for.  The table holds one position per symbol, so it serves while c's symbols are
 * distinct (then "the first position holding v" is the only one) and
 * small enough to index it, which every permutation of up to
 * kMapTableSymbols values is; the moves keep c distinct (a symbol written
 * in place replaces the only copy of the old one).  Distinct exactly when
 * the table, filled with the last position of each symbol, holds n
 * positions.  Returns false, c holding B, where the table does not serve. */
static bool MapSegmentTable(const unsigned char *a, const unsigned char *b, unsigned char *c, uint32_t n,
                            uint32_t i, uint32_t j) {
    const uint32_t top = OrOfSymbols<true>(c, b, n) | OrOfSymbols<false>(nullptr, a + 2u * i, j - i + 1);
    if (top >= kMapTableSymbols) return false;
    const uint32_t entries = (top + 8) & ~7u;
    uint16_t at[kMapTableSymbols];
    ClearPositions(at, entries);
    uint32_t q = 0;
    for (; q + 4 <= n; q += 4) {
        /* Four symbols a load. */
        uint64_t w;
        std::memcpy(&w, b + 2u * q, 8);
        at[w & 0xFFFFu] = (uint16_t)q;
        at[(w >> 16) & 0xFFFFu] = (uint16_t)(q + 1);
        at[(w >> 32) & 0xFFFFu] = (uint16_t)(q + 2);
        at[w >> 48] = (uint16_t)(q + 3);
    }
    for (; q < n; ++q) at[SymbolAt(b, q)] = (uint16_t)q;
    if (PositionsHeld(at, entries) != n) return false;
    /* v moves in at p; the old symbol moves to v's place, or is gone when
     * v was absent (its entry then says absent too, and its store lands in
     * a spare).  Two positions a round: the second one's symbol and entry
     * are read before the first one's moves and corrected for them in
     * registers, so a round waits once on the stores before it, not
     * twice (each position's reads would wait on the moves before). */
    unsigned char spare[2];
    uint32_t p = i;
    for (; p < j; p += 2) {
        const uint16_t v1 = SymbolAt(a, p), v2 = SymbolAt(a, p + 1);
        const uint16_t old1 = SymbolAt(c, p), held2 = SymbolAt(c, p + 1);
        const uint16_t from1 = at[v1], at2 = at[v2];
        /* The first move: old1 to from1, v1 to p. */
        unsigned char *to1 = from1 != kAbsent ? c + 2u * from1 : spare;
        at[old1] = from1;
        std::memcpy(to1, &old1, 2);
        PutSymbol(c, p, v1);
        at[v1] = (uint16_t)p;
        /* What the second position reads after it. */
        const uint16_t old2 = from1 == p + 1 ? old1 : held2;
        const uint16_t from2 = v2 == v1 ? (uint16_t)p : v2 == old1 ? from1 : at2;
        unsigned char *to2 = from2 != kAbsent ? c + 2u * from2 : spare;
        at[old2] = from2;
        std::memcpy(to2, &old2, 2);
        PutSymbol(c, p + 1, v2);
        at[v2] = (uint16_t)(p + 1);
    }
    if (p == j) {
        const uint16_t v = SymbolAt(a, p), old = SymbolAt(c, p);
        const uint16_t from = at[v];
        unsigned char *to = from != kAbsent ? c + 2u * from : spare;
        at[old] = from;
        std::memcpy(to, &old, 2);
        PutSymbol(c, p, v);
        at[v] = (uint16_t)p;
    }
    return true;
}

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

/* MapSegment with the vector search: any symbols. */
static void MapSegmentSearch(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j) {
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

/* The position table where it serves, otherwise the vector search. */
void MapSegmentFast(const uint16_t *a, uint16_t *c, uint32_t n, uint32_t i, uint32_t j) {
    if (!MapSegmentTable((const unsigned char *)a, (const unsigned char *)c, (unsigned char *)c, n, i, j))
        MapSegmentSearch(a, c, n, i, j);
}

/* The few draws of the crossover (one firing draw per chromosome, a cut or
 * a pair where it fires) made one at a time from a local state, as the
 * plain routine makes them: a batch of draws would cost more than the
 * three or so each chromosome takes. */
class SerialDraws {
public:
    explicit SerialDraws(uint32_t state) : state_(state) {}
    uint32_t Next() {
        state_ = state_ * kRandomMultiplier + kRandomIncrement;
        return (state_ >> 16) & 0x7FFFu;
    }
    uint32_t Index(uint32_t n) { return (n * Next()) >> 15; }
    void DistinctPair(uint32_t n, uint32_t *a, uint32_t *b) {
        *a = Index(n);
        do *b = Index(n);
        while (*b == *a);
    }
    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

/* The enum crossover on serial draws.  A chromosome the crossover does not
 * fire for keeps what the slot holds, or with FromOccupant takes the
 * occupant's symbols, offspring k's in the current block (one that fires
 * is written whole either way), so the slot need not have been copied.
 * The mapped crossover moves the symbols in the slot itself (B copied
 * there, A's segment read in place) where the position table serves, and
 * through local buffers for the vector search otherwise. */
template <bool FromOccupant>
static void CrossEnumsWith(const BreedContext &ctx, uint32_t k, uint32_t a, uint32_t b) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.enumCrossover.limit;
    const bool mapped = ctx.settings.mappedEnumCrossover;
    SerialDraws draws(randomState);
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        unsigned char *out = v.nextBase + d.dataOffset + k * bytes;
        if ((int32_t)draws.Next() > limit) {
            if (FromOccupant) CopySymbols(out, v.curBase + d.dataOffset + k * bytes, n);
            continue;
        }
        const unsigned char *pa = v.curBase + d.dataOffset + a * bytes;
        const unsigned char *pb = v.curBase + d.dataOffset + b * bytes;
        if (!mapped) {
            const uint32_t cut = draws.Index(n - 1);
            CopySymbols(out, pa, cut + 1);
            CopySymbols(out + 2u * (cut + 1), pb + 2u * (cut + 1), n - cut - 1);
            continue;
        }
        uint32_t i, j;
        draws.DistinctPair(n, &i, &j);
        OrderSegment(&i, &j);
        if (MapSegmentTable(pa, pb, out, n, i, j)) continue;
        /* Room past the length: the vector search reads whole groups of 8,
         * whose symbols past the length (set to zero here) it ignores.
         * Only A's segment is read. */
        uint16_t sa[kEnumBufferSymbols8], sc[kEnumBufferSymbols8];
        std::memcpy(sc, out, bytes);
        std::memset(sc + n, 0, 2u * (kEnumBufferSymbols8 - n < 8 ? kEnumBufferSymbols8 - n : 8));
        std::memcpy(sa + i, pa + 2u * i, 2u * (j - i + 1));
        MapSegmentSearch(sa, sc, n, i, j);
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

/* The state k draws after state: AdvanceState without its branch per bit
 * of k, whose pattern changes from call to call; k up to a chromosome's
 * length takes a few steps of 64. */
static inline uint32_t StateAfter(uint32_t state, uint32_t k) {
    for (; k > 64; k -= 64) state = kJumps.small[64].Apply(state);
    return kJumps.small[k].Apply(state);
}

/* The mutation: the trials that do not fire skipped by FirstFiring, a
 * group of draws at a time without storing them, each fired one's pair
 * drawn one at a time. */
void MutateEnumChromosomesFast(const BreedContext &ctx, uint32_t k) {
    const PopulationView &v = ctx.view;
    const int32_t limit = ctx.settings.enumMutation.limit;
    const fast::Path path = fast::ActivePath();
    uint32_t state = randomState;
    for (uint32_t e = 0; e < ctx.record->enumCount; ++e) {
        const EnumDescriptor &d = v.curEnums[e];
        const uint32_t n = d.length, bytes = 2u * n;
        unsigned char *slot = v.nextBase + d.dataOffset + k * bytes;
        for (uint32_t trial = 0; trial < n;) {
            const uint32_t skipped = fast::FirstFiring(path, state, n - trial, limit);
            if (skipped == n - trial) {
                state = StateAfter(state, skipped);
                break;
            }
            trial += skipped + 1;
            SerialDraws pair(StateAfter(state, skipped + 1));
            uint32_t x, y;
            pair.DistinctPair(n, &x, &y);
            state = pair.State();
            /* Few trials fire: swap in the column itself. */
            const uint16_t sx = SymbolAt(slot, x), sy = SymbolAt(slot, y);
            PutSymbol(slot, x, sy);
            PutSymbol(slot, y, sx);
        }
    }
    SeedRandom(state);
}

} // namespace tesmo
