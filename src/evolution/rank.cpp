/*
 * rank.cpp - the elite ranking of strategy 1: how many elites, the plain
 * passes (RankElites), and their fast twin in one sweep instead of E
 * passes (RankElitesFast).
 *
 * Pass j of RankElites carries a "hand" along k = j + 1 .. n - 1: the hand
 * starts with place j's value, and wherever s[k] beats it the two are
 * exchanged; at the end place j takes what the hand holds.  Pass j only
 * needs position k as the earlier passes left it, and they are done with
 * position k once they have passed it, so the E passes can run side by
 * side, position-major: the value at position k goes through the hands of
 * passes 0, 1, ... in turn, trading places with every hand it beats, and
 * what comes out of the last hand is position k's final value (for k < E
 * it becomes the hand of pass k).  The hands hold their values in
 * descending order.  Group them by value: a value passes the groups that
 * are not below it, and what it carries on after beating a hand is that
 * hand's old value, which beats only the first hand of each lower group
 * (ties are never exchanged).  So the arrival of a value v:
 *
 *   - every group below v moves its first member to its back (the member
 *     goes to the next group's first hand, and the hands of its own value
 *     are now one place further on), except that
 *   - once E hands exist the lowest group's first member comes out, and
 *     is position k's final value; while fewer exist it goes to the back,
 *     becoming the new last hand;
 *   - v joins the back of its own value's group.
 *
 * A value that is not above the lowest hand, once E hands exist, changes
 * nothing and comes out itself, which is the common case once the hands
 * hold the best values met so far.  NaN never beats and is never beaten:
 * a NaN place keeps its value and index, a NaN beyond the elite stays
 * where it is, and the groups skip both.
 *
 * The groups are known beforehand: the non-NaN values sorted (descending,
 * radix, stable so equal values keep their order of position) give every
 * distinct value a run of slots in `order`, and that run is the ring that
 * holds the group's members, who are only ever positions of that value.
 * A group is named by its run's first slot, so a smaller name is a larger
 * value; bitmaps say which groups hold members and which hold two or more
 * (only those notice a move of their first member to the back).  The
 * sweep moves positions only; s keeps the original values until the
 * final permutation s[i] = s[index[i]] is applied in place, and the values
 * move as bits.  The sort's keys order the values as `<` does (NaN set
 * aside), with one key for -0.0 and 0.0, which form one group.
 *
 * Cost: the sort and the sweep are O(n) but for the moves of groups of
 * ties; at N = 2000 with 1000 elites (the passes make some 600 000
 * exchanges there, their records being dense) about a tenth of the vector
 * passes it replaced.  Up to kRankPlainPasses elites the plain passes run
 * instead, being cheaper than the sort.
 *
 * Scratch: the sort's second buffer and then every group's head and size
 * in `scratch` (n 32-bit words, the next block's index array in
 * Reproduce); each position's group in index[] itself, read once, when
 * the position arrives, before index[] takes its final contents; `order`,
 * the histograms and the bitmaps on the stack (about 7 KB).
 */
#include <cstring>

#include "limits.h"
#include "evolution/breeding.h"

namespace tesmo {

uint32_t EliteCount(float generationGap, uint32_t n) {
    uint32_t e = (uint32_t)((1.0 - (double)generationGap) * (double)n + 0.00001);
    return e < 1 ? 1 : e;
}

/* Partial selection sort of the first `elites` places, exchanging only on a
 * strictly smaller value, so equal values keep their relative places. */
void RankElites(float *s, int32_t *index, uint32_t n, uint32_t elites) {
    for (uint32_t i = 0; i < n; ++i) index[i] = (int32_t)i;
    for (uint32_t j = 0; j < elites; ++j)
        for (uint32_t k = j; k < n; ++k)
            if (s[j] < s[k]) {
                float t = s[j];
                s[j] = s[k];
                s[k] = t;
                int32_t u = index[j];
                index[j] = index[k];
                index[k] = u;
            }
}

/* ---- Fast twin ----------------------------------------------------------- */

namespace {

constexpr uint32_t kWords = kRankTieWords;
static_assert(kWords <= 32, "one summary bit per word");

/* A bitmap over the slots, with a summary of its non-empty words so that
 * a search skips empty stretches at once. */
struct Bits {
    uint64_t word[kWords];
    uint32_t busy; /* bit w: word[w] is not 0 */

    void Reset() { std::memset(this, 0, sizeof *this); }
    bool Get(uint32_t p) const { return word[p >> 6] >> (p & 63) & 1; }
    void Set(uint32_t p) {
        word[p >> 6] |= 1ull << (p & 63);
        busy |= 1u << (p >> 6);
    }
    void Clear(uint32_t p) {
        word[p >> 6] &= ~(1ull << (p & 63));
        if (!word[p >> 6]) busy &= ~(1u << (p >> 6));
    }
    /* The first set bit in [q, end), or end. */
    uint32_t NextFrom(uint32_t q, uint32_t end) const {
        if (q >= end) return end;
        uint32_t w = q >> 6;
        uint64_t bits = word[w] & ~((1ull << (q & 63)) - 1);
        if (!bits) {
            const uint32_t later = w + 1 < 32 ? busy >> (w + 1) << (w + 1) : 0;
            if (!later) return end;
            w = (uint32_t)__builtin_ctz(later);
            bits = word[w];
        }
        const uint32_t r = (w << 6) + (uint32_t)__builtin_ctzll(bits);
        return r < end ? r : end;
    }
    uint32_t NextAfter(uint32_t p, uint32_t end) const { return NextFrom(p + 1, end); }
    /* The last set bit before p, or none when there is none. */
    uint32_t PrevBefore(uint32_t p, uint32_t none) const {
        uint32_t w = p >> 6;
        uint64_t bits = word[w] & ((1ull << (p & 63)) - 1);
        if (!bits) {
            const uint32_t earlier = busy & ((1u << w) - 1);
            if (!earlier) return none;
            w = 31u - (uint32_t)__builtin_clz(earlier);
            bits = word[w];
        }
        return (w << 6) + 63u - (uint32_t)__builtin_clzll(bits);
    }
};

/* The order key of a float (not NaN), decreasing as the value grows, equal
 * for -0.0 and 0.0. */
inline uint32_t DescendingKey(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    if (v == 0.0f) bits = 0;
    const uint32_t ascending = bits >> 31 ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

/* A group's ring: its members in order, from slot head of its run of cap
 * slots, size of them. */
struct Group {
    uint16_t head, size;
};

} // namespace

void RankElitesFast(float *s, int32_t *index, uint32_t n, uint32_t elites, int32_t *scratch) {
    /* A few passes cost less than the sort (about 30 us at N = 2000): up
     * to kRankPlainPasses elites, the passes themselves. */
    if (n > kRankHands || elites <= kRankPlainPasses) {
        RankElites(s, index, n, elites);
        return;
    }
    uint16_t order[kRankHands];
    uint16_t *spare = (uint16_t *)scratch; /* room for 2n positions */

    /* The non-NaN positions in ascending order, then sorted by value,
     * descending, eight bits a pass from the lowest. */
    uint32_t m = 0;
    uint16_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t k = 0; k < n; ++k) {
        const float v = s[k];
        if (v != v) continue;
        const uint32_t key = DescendingKey(v);
        for (int d = 0; d < 4; ++d) ++counts[d][key >> (8 * d) & 255];
        order[m++] = (uint16_t)k;
    }
    uint16_t *from = order, *to = spare;
    const uint32_t firstKey = m ? DescendingKey(s[order[0]]) : 0;
    for (int d = 0; d < 4 && m; ++d) {
        if (counts[d][firstKey >> (8 * d) & 255] == m) continue; /* one digit: no move */
        uint16_t at[256];
        uint16_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            at[b] = sum;
            sum = (uint16_t)(sum + counts[d][b]);
        }
        for (uint32_t i = 0; i < m; ++i) {
            const uint16_t k = from[i];
            to[at[DescendingKey(s[k]) >> (8 * d) & 255]++] = k;
        }
        uint16_t *t = from;
        from = to;
        to = t;
    }
    if (from != order) std::memcpy(order, from, 2u * m);

    /* Groups: a run of equal values, named by its first slot. */
    Bits starts, present, ties;
    starts.Reset();
    present.Reset();
    ties.Reset();
    /* groups[g] is group g's ring; a group of two or more slots keeps its
     * slot count in the head of its second slot, which no group uses. */
    Group *groups = (Group *)scratch;
    for (uint32_t i = 0, g = 0; i <= m; ++i) {
        if (i == m || i == 0 || s[order[i - 1]] > s[order[i]]) {
            if (i - g >= 2) groups[g + 1].head = (uint16_t)(i - g);
            if (i == m) break;
            g = i;
            starts.Set(g);
            groups[g] = Group{0, 0};
        }
        index[order[i]] = (int32_t)g;
    }
    auto capacity = [&](uint32_t g) -> uint32_t {
        return g + 1 == m || starts.Get(g + 1) ? 1u : groups[g + 1].head;
    };

    /* The sweep.  lowest: the group of the smallest hands, m when none. */
    uint32_t lowest = m;
    for (uint32_t k = 0; k < n; ++k) {
        const float v = s[k];
        const bool place = k < elites;
        if (v != v) {
            if (!place) index[k] = (int32_t)k;
            continue;
        }
        const uint32_t g = (uint32_t)index[k];
        uint32_t rotateEnd = m; /* groups below g up to here move a member */
        int32_t out = (int32_t)k;
        if (!place) {
            if (lowest == m || g >= lowest) {
                index[k] = (int32_t)k; /* beats no hand */
                continue;
            }
            /* The lowest group's first member comes out. */
            Group &low = groups[lowest];
            const uint32_t cap = capacity(lowest);
            out = order[lowest + low.head];
            low.head = (uint16_t)(low.head + 1u == cap ? 0u : low.head + 1u);
            --low.size;
            if (low.size == 1) ties.Clear(lowest);
            rotateEnd = lowest;
            if (low.size == 0) {
                present.Clear(lowest);
                lowest = present.PrevBefore(lowest, m);
            }
        }
        /* Every group of two or more below g moves its first member to its
         * back (a full ring just turns). */
        for (uint32_t t = ties.NextAfter(g, rotateEnd); t < rotateEnd; t = ties.NextAfter(t, rotateEnd)) {
            Group &r = groups[t];
            const uint32_t cap = capacity(t);
            uint32_t back = r.head + r.size;
            if (back >= cap) back -= cap;
            order[t + back] = order[t + r.head];
            r.head = (uint16_t)(r.head + 1u == cap ? 0u : r.head + 1u);
        }
        /* v joins its group's back. */
        Group &own = groups[g];
        const uint32_t cap = capacity(g);
        uint32_t back = own.head + own.size;
        if (back >= cap) back -= cap;
        order[g + back] = (uint16_t)k;
        if (++own.size == 2) ties.Set(g);
        if (own.size == 1) present.Set(g);
        if (lowest == m || g > lowest) lowest = g;
        if (!place) index[k] = out;
    }

    /* The hands, group by group from the largest value, into the places
     * that are not NaN. */
    uint32_t j = 0;
    for (uint32_t g = present.NextFrom(0, m); g < m; g = present.NextAfter(g, m)) {
        const Group &r = groups[g];
        const uint32_t cap = capacity(g);
        for (uint32_t i = 0, slot = r.head; i < r.size; ++i, slot = slot + 1 == cap ? 0 : slot + 1) {
            while (s[j] != s[j]) {
                index[j] = (int32_t)j;
                ++j;
            }
            index[j++] = order[g + slot];
        }
    }
    for (; j < elites; ++j) index[j] = (int32_t)j; /* NaN places after the last hand */

    /* s[i] = s[index[i]] for every i, in place, cycle by cycle; the values
     * move as bits. */
    Bits &done = starts;
    done.Reset();
    for (uint32_t i = 0; i < n; ++i) {
        if (done.Get(i) || index[i] == (int32_t)i) continue;
        uint32_t first;
        std::memcpy(&first, s + i, 4);
        for (uint32_t at = i;;) {
            done.Set(at);
            const uint32_t source = (uint32_t)index[at];
            if (source == i) {
                std::memcpy(s + at, &first, 4);
                break;
            }
            std::memcpy(s + at, s + source, 4);
            at = source;
        }
    }
}

} // namespace tesmo
