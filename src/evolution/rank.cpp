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
 * value; its run's length is its span; bitmaps say which groups hold
 * members and which hold two or more (only those notice a move of their
 * first member to the back).  The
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
 * The phases (class Ranking): Sort (the radix order), FormGroups, Sweep,
 * HandOut (the hands into the elite's places), Permute (the values after
 * the index).  Scratch: the sort's second buffer and then every group's
 * head and size in `scratch` (n 32-bit words, the next block's index array
 * in Reproduce); each position's group in index[] itself, read once, when
 * the position arrives, before index[] takes its final contents; the
 * order, the spans, the histograms and the bitmaps on the stack (about
 * 9 KB).
 */
#include <cstring>

#include "limits.h"
#include "assertions.h"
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

#if defined(TESMO_ASSERTIONS)
/* Only the assertion builds call it (TESMO_ASSERT never evaluates its
 * condition elsewhere). */
bool IsPermutation(const int32_t *index, uint32_t n) {
    bool seen[kMaxPopulationSize] = {};
    if (n > kMaxPopulationSize) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (index[i] < 0 || (uint32_t)index[i] >= n || seen[index[i]]) return false;
        seen[index[i]] = true;
    }
    return true;
}
#endif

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

/* A group's ring: its members in order, from slot head of its run of
 * slots (span_, the group's count of equal values), size of them. */
struct Group {
    uint16_t head, size;
};

/* The ranking's state, phase by phase: Sort, FormGroups, Sweep, HandOut,
 * Permute (the file's note says what each does). */
class Ranking {
public:
    Ranking(float *s, int32_t *index, uint32_t n, uint32_t elites, int32_t *scratch)
        : s_(s), index_(index), n_(n), elites_(elites), scratch_(scratch) {}

    /* The non-NaN positions into order_, sorted by value, descending, and
     * stable: eight bits a pass from the lowest (radix), the passes whose
     * digit is the same for every value skipped.  The sort's second buffer
     * is the scratch (room for 2n positions). */
    void Sort() {
        uint16_t counts[4][256];
        std::memset(counts, 0, sizeof counts);
        m_ = 0;
        for (uint32_t k = 0; k < n_; ++k) {
            const float v = s_[k];
            if (v != v) continue;
            const uint32_t key = DescendingKey(v);
            for (int d = 0; d < 4; ++d) ++counts[d][key >> (8 * d) & 255];
            order_[m_++] = (uint16_t)k;
        }
        uint16_t *from = order_, *to = (uint16_t *)scratch_;
        const uint32_t firstKey = m_ ? DescendingKey(s_[order_[0]]) : 0;
        for (int d = 0; d < 4 && m_; ++d) {
            if (counts[d][firstKey >> (8 * d) & 255] == m_) continue; /* one digit: no move */
            uint16_t at[256];
            uint16_t sum = 0;
            for (int b = 0; b < 256; ++b) {
                at[b] = sum;
                sum = (uint16_t)(sum + counts[d][b]);
            }
            for (uint32_t i = 0; i < m_; ++i) {
                const uint16_t k = from[i];
                to[at[DescendingKey(s_[k]) >> (8 * d) & 255]++] = k;
            }
            uint16_t *t = from;
            from = to;
            to = t;
        }
        if (from != order_) std::memcpy(order_, from, 2u * m_);
    }

    /* Groups: a run of equal values in order_, named by its first slot;
     * each position's group into index_ (read once, when the position
     * arrives in the sweep).  The groups' rings are in the scratch, now
     * that the sort is done with it. */
    void FormGroups() {
        groups_ = (Group *)scratch_;
        static_assert(sizeof(Group) <= sizeof(int32_t), "a group per slot in the scratch's n words");
        present_.Reset();
        ties_.Reset();
        for (uint32_t i = 0, g = 0; i <= m_; ++i) {
            if (i == m_ || i == 0 || s_[order_[i - 1]] > s_[order_[i]]) {
                if (i > 0) span_[g] = (uint16_t)(i - g);
                if (i == m_) break;
                g = i;
                groups_[g] = Group{0, 0};
            }
            index_[order_[i]] = (int32_t)g;
        }
    }

    /* The positions in turn through the hands; lowest_ is the group of the
     * smallest hands, m_ when none. */
    void Sweep() {
        lowest_ = m_;
        for (uint32_t k = 0; k < n_; ++k) {
            const float v = s_[k];
            const bool place = k < elites_;
            if (v != v) {
                if (!place) index_[k] = (int32_t)k;
                continue;
            }
            const uint32_t g = (uint32_t)index_[k];
            uint32_t rotateEnd = m_; /* groups below g up to here move a member */
            int32_t out = (int32_t)k;
            if (!place) {
                if (lowest_ == m_ || g >= lowest_) {
                    index_[k] = (int32_t)k; /* beats no hand */
                    continue;
                }
                out = TakeLowest();
                rotateEnd = lowestTaken_;
            }
            /* Every group of two or more below g moves its first member to
             * its back (a full ring just turns). */
            for (uint32_t t = ties_.NextAfter(g, rotateEnd); t < rotateEnd; t = ties_.NextAfter(t, rotateEnd)) {
                Group &r = groups_[t];
                order_[t + Wrap(r.head + r.size, span_[t])] = order_[t + r.head];
                r.head = (uint16_t)Wrap(r.head + 1u, span_[t]);
            }
            Join(g, k);
            if (!place) index_[k] = out;
        }
    }

    /* The hands, group by group from the largest value, into the places
     * that are not NaN. */
    void HandOut() {
        uint32_t j = 0;
        for (uint32_t g = present_.NextFrom(0, m_); g < m_; g = present_.NextAfter(g, m_)) {
            const Group &r = groups_[g];
            for (uint32_t i = 0, slot = r.head; i < r.size; ++i, slot = Wrap(slot + 1, span_[g])) {
                while (s_[j] != s_[j]) {
                    index_[j] = (int32_t)j;
                    ++j;
                }
                index_[j++] = order_[g + slot];
            }
        }
        for (; j < elites_; ++j) index_[j] = (int32_t)j; /* NaN places after the last hand */
    }

    /* s[i] = s[index[i]] for every i, in place, cycle by cycle; the values
     * move as bits. */
    void Permute() {
        Bits moved;
        moved.Reset();
        for (uint32_t i = 0; i < n_; ++i) {
            if (moved.Get(i) || index_[i] == (int32_t)i) continue;
            uint32_t first;
            std::memcpy(&first, s_ + i, 4);
            for (uint32_t at = i;;) {
                moved.Set(at);
                const uint32_t source = (uint32_t)index_[at];
                if (source == i) {
                    std::memcpy(s_ + at, &first, 4);
                    break;
                }
                std::memcpy(s_ + at, s_ + source, 4);
                at = source;
            }
        }
    }

private:
    static uint32_t Wrap(uint32_t slot, uint32_t span) { return slot >= span ? slot - span : slot; }

    /* Once the elite's hands exist: the lowest group's first member comes
     * out (position k's final value); lowestTaken_ is that group. */
    int32_t TakeLowest() {
        lowestTaken_ = lowest_;
        Group &low = groups_[lowest_];
        const int32_t out = order_[lowest_ + low.head];
        low.head = (uint16_t)Wrap(low.head + 1u, span_[lowest_]);
        --low.size;
        if (low.size == 1) ties_.Clear(lowest_);
        if (low.size == 0) {
            present_.Clear(lowest_);
            lowest_ = present_.PrevBefore(lowest_, m_);
        }
        return out;
    }

    /* Position k joins the back of its group g. */
    void Join(uint32_t g, uint32_t k) {
        Group &own = groups_[g];
        order_[g + Wrap(own.head + own.size, span_[g])] = (uint16_t)k;
        if (++own.size == 2) ties_.Set(g);
        if (own.size == 1) present_.Set(g);
        if (lowest_ == m_ || g > lowest_) lowest_ = g;
    }

    float *s_;
    int32_t *index_;
    uint32_t n_, elites_;
    int32_t *scratch_;
    uint32_t m_ = 0;               /* non-NaN values */
    uint16_t order_[kRankHands];   /* the sorted positions; then the groups' rings */
    uint16_t span_[kRankHands];    /* group g's run of slots in order_ */
    Group *groups_ = nullptr;      /* group g at groups_[g], in the scratch */
    Bits present_, ties_;          /* groups with a member; with two or more */
    uint32_t lowest_ = 0, lowestTaken_ = 0;
};

} // namespace

void RankElitesFast(float *s, int32_t *index, uint32_t n, uint32_t elites, int32_t *scratch) {
    /* A few passes cost less than the sort (about 30 us at N = 2000): up
     * to kRankPlainPasses elites, the passes themselves. */
    if (n > kRankHands || elites <= kRankPlainPasses) {
        RankElites(s, index, n, elites);
        return;
    }
    Ranking ranking(s, index, n, elites, scratch);
    ranking.Sort();
    ranking.FormGroups();
    ranking.Sweep();
    ranking.HandOut();
    ranking.Permute();
}

} // namespace tesmo
