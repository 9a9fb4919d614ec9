/*
 * fast_rank.cpp - the elite ranking in one sweep instead of E passes.
 *
 * Pass j of RankElites carries a "hand" along k = j + 1 .. n - 1: the hand
 * starts with place j's value, and wherever s[k] beats it the two are
 * exchanged; at the end place j takes what the hand holds.  Pass j only
 * needs position k as the earlier passes left it, and they are done with
 * position k once they have passed it, so the E passes can run side by
 * side, position-major: the value at position k goes through the hands of
 * passes 0, 1, ... in turn, trading places with every hand it beats, and
 * what comes out of the last hand is position k's final value (for k < E,
 * it becomes the hand of pass k).  The hands hold their values in
 * descending order, so the first hand the value beats is found by binary
 * search, and no hand before it moves.  Wherever the value beats a hand,
 * what it carries on is that hand's old value, which only beats the first
 * hand of each lower run of equal values (a tie is never exchanged):
 *
 *   the value takes hand a, the first it beats; the first hand of every
 *   lower run of equal values takes the old value of the first hand of
 *   the run above it; the first hand of the lowest run is what comes out.
 *
 * Every other hand stays.  Where all values differ that is one move of
 * the hands from a on by one place; runs of ties cut it into a few moves.
 * A value that beats no hand comes out unchanged, which is the common
 * case once the hands hold the best values met so far.  NaN never beats
 * and is never beaten, so a NaN place keeps its value and index and a NaN
 * beyond the elite stays where it is; the hands skip both.  So the sweep
 * costs a search per position plus the moves, which are the elite's
 * insertions and not the E x N compares of the passes.  Exactness: the
 * values move as bits, and the compares are the plain loop's `<`.
 *
 * Scratch: the hands' values on the stack (8000 bytes at the largest
 * population), their indices in the front of the index array, which only
 * holds its final contents once the sweep is over; the places of the
 * ties in a bitmap.
 */
#include <cstring>

#include "limits.h"
#include "evolution/breeding.h"

namespace tesmo {

namespace {

/* Bit p is set when hand p holds the same value as hand p - 1: hand p is
 * not the first of its run.  One bit past the last hand is kept, since a
 * shift can move a bit there. */
struct TieBits {
    uint64_t word[kRankTieWords];

    void Set(uint32_t p) { word[p >> 6] |= 1ull << (p & 63); }
    void Clear(uint32_t p) { word[p >> 6] &= ~(1ull << (p & 63)); }

    /* Every bit at or above place a moves one place up; the bit at a
     * becomes 0.  Bits beyond place `last` are not kept. */
    void ShiftUpFrom(uint32_t a, uint32_t last) {
        const uint32_t lo = a >> 6;
        for (uint32_t w = last >> 6; w > lo; --w) word[w] = word[w] << 1 | word[w - 1] >> 63;
        const uint64_t below = (1ull << (a & 63)) - 1;
        word[lo] = (word[lo] & below) | ((word[lo] & ~below) << 1);
    }

    /* The first bit equal to `set` at or after p and before end, or end. */
    uint32_t Next(uint32_t p, uint32_t end, bool set) const {
        if (p >= end) return end;
        const uint64_t flip = set ? 0 : ~0ull;
        uint32_t w = p >> 6;
        uint64_t bits = (word[w] ^ flip) & ~((1ull << (p & 63)) - 1);
        const uint32_t lastWord = (end - 1) >> 6;
        for (;;) {
            if (bits) {
                const uint32_t q = (w << 6) + (uint32_t)__builtin_ctzll(bits);
                return q < end ? q : end;
            }
            if (w == lastWord) return end;
            bits = word[++w] ^ flip;
        }
    }
};

/* The hands are vals[0..count) and index[0..count), descending.  The value
 * v with index vi beats hand a (the first it beats): it takes hand a, the
 * first hand of every lower run takes the old value of the first hand of
 * the run above, and the old first hand of the last run is returned in
 * *outValue, *outIndex.  Done as one move of hands a .. count-2 down by
 * one place, which is all of it where no two values are equal, and then,
 * for each run of equal values under a, one place more for the run's
 * first hand: it went to the run's second place and belongs after the
 * run's last, whose own hands go back one place. */
void Carry(float *vals, int32_t *index, const TieBits &ties, uint32_t a, uint32_t count, float v,
           int32_t vi, float *outValue, int32_t *outIndex) {
    float out = vals[count - 1];
    int32_t outIndex_ = index[count - 1];
    std::memmove(vals + a + 1, vals + a, 4u * (count - 1 - a));
    std::memmove(index + a + 1, index + a, 4u * (count - 1 - a));
    vals[a] = v;
    index[a] = vi;
    /* Hands first .. last (old places) follow a run's first hand. */
    for (uint32_t first = ties.Next(a + 1, count, true); first < count;) {
        const uint32_t end = ties.Next(first, count, false); /* one past the run */
        const float lead = vals[first];
        const int32_t leadIndex = index[first];
        std::memmove(vals + first, vals + first + 1, 4u * (end - 1 - first));
        std::memmove(index + first, index + first + 1, 4u * (end - 1 - first));
        if (end < count) {
            vals[end - 1] = vals[end];
            index[end - 1] = index[end];
            vals[end] = lead;
            index[end] = leadIndex;
            first = ties.Next(end + 1, count, true);
        } else {
            vals[end - 1] = out;
            index[end - 1] = outIndex_;
            out = lead;
            outIndex_ = leadIndex;
            break;
        }
    }
    *outValue = out;
    *outIndex = outIndex_;
}

} // namespace

void RankElitesFast(float *s, int32_t *index, uint32_t n, uint32_t elites) {
    if (n > kRankHands) {
        RankElites(s, index, n, elites);
        return;
    }
    float vals[kRankHands];
    TieBits ties;
    std::memset(&ties, 0, sizeof ties);
    uint32_t count = 0; /* hands so far: the non-NaN places met */
    for (uint32_t k = 0; k < n; ++k) {
        const float v = s[k];
        const bool place = k < elites;
        if (v != v) {
            /* NaN: takes no part; a place gets its index at the end. */
            if (!place) index[k] = (int32_t)k;
            continue;
        }
        /* The first hand that v beats, or count when none. */
        uint32_t a = count;
        if (count != 0 && vals[count - 1] < v) {
            /* Halving without branches: the compares are unpredictable. */
            uint32_t lo = 0, len = count;
            while (len > 1) {
                const uint32_t half = len / 2;
                lo = vals[lo + half - 1] < v ? lo : lo + half;
                len -= half;
            }
            a = lo;
        }
        float out = v;
        int32_t outIndex = (int32_t)k;
        if (a < count) {
            const bool tie = a > 0 && vals[a - 1] == v;
            Carry(vals, index, ties, a, count, v, (int32_t)k, &out, &outIndex);
            /* Every run from a on moved one place down; v joins the run
             * above it when it equals it. */
            ties.ShiftUpFrom(a, count);
            if (tie) ties.Set(a);
        } else if (place && count != 0 && vals[count - 1] == v) {
            ties.Set(count);
        }
        if (place) {
            /* What came out is the hand of pass k. */
            vals[count] = out;
            index[count] = outIndex;
            ++count;
        } else {
            ties.Clear(count);
            s[k] = out;
            index[k] = outIndex;
        }
    }
    /* The hands into the places that are not NaN, from the last place down
     * (a hand's slot is never after its place, so none is overwritten before
     * it is read). */
    uint32_t h = count;
    for (uint32_t j = elites; j-- > 0;) {
        if (s[j] != s[j]) {
            index[j] = (int32_t)j;
            continue;
        }
        --h;
        s[j] = vals[h];
        index[j] = index[h];
    }
}

} // namespace tesmo
