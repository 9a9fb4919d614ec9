/*
 * pool.cpp - chromosome pools through the exported interface: the order of
 * MakeChromosomePool's tests, the element-count limits, the codes of a
 * vector, element-by-element storing that stops at the first refused
 * element, and vectors of neighbouring individuals and pools kept apart.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

static const float kNaN = std::numeric_limits<float>::quiet_NaN();
static const float kInf = std::numeric_limits<float>::infinity();

/* The vector of count elements, empty when the read is refused. */
static std::vector<float> Read(int16_t p, int16_t i, int16_t q, int count) {
    // GetChromosomePool gets a bare pointer and no length, so count must be at least the element
    // count the pool was declared with. A refused read returns an empty vector, which cannot equal
    // an expected vector with elements in it.
    std::vector<float> v(count);
    if (call::GetChromosomePool(p, i, q, v.data()) != StatusOk) v.clear();
    return v;
}
static uint16_t Count(int16_t p) {
    // The pool count starts at 0xFFFF, so if the call fails without writing it the result is
    // 65535, which matches no count expected here.
    uint16_t g, n, c, q = 0xFFFF, e;
    GetPopulParam(&p, &g, &n, &c, &q, &e);
    return q;
}
/* Bitwise equality of two vectors. */
static bool Same(const std::vector<float> &a, const std::vector<float> &b) {
    // The sizes are compared first, as the loop indexes both vectors by a's size. Comparing bits
    // tells -0 from 0 and lets a NaN equal itself, neither of which == would do.
    if (a.size() != b.size()) return false;
    for (size_t j = 0; j < a.size(); ++j)
        if (check::FloatBits(a[j]) != check::FloatBits(b[j])) return false;
    return true;
}

TEST_CASE(declaration_refusals_in_order) {
    /* Pool 0 is declared; each row is wrong in the field that must decide
     * and often in later ones: count before bounds before resolution. */
    CHECK_EQ(call::MakePopulation(0, 5), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 4, 2, 1.0f, 0.0f), StatusOk);
    // Taken before the refused declarations and compared after them, to show that none of them
    // disturbed the pool that already exists.
    const std::vector<float> before = Read(0, 2, 0, 4);
    struct Row { int16_t pop, pool, count, res; float hi, lo; int16_t status; };
    // With only pool 0 declared, 1 is the single number that can come next; 0, 2 and -1 are all
    // refused as pool numbers whatever the other fields hold.
    const Row rows[] = {
        {1, 1, 0, 9, 0.0f, 1.0f, StatusBadPopulation},
        {0, 0, 0, 9, 0.0f, 1.0f, StatusBadPool},         /* already declared */
        {0, 2, 3, 1, 1.0f, 0.0f, StatusBadPool},         /* skips one */
        {0, -1, 3, 1, 1.0f, 0.0f, StatusBadPool},
        {0, 2, 3, 9, kNaN, kInf, StatusBadPool},         /* number before bounds */
        {0, 1, 0, 9, 0.0f, 1.0f, StatusBadPoolLength},
        {0, 1, 10001, 9, kNaN, 1.0f, StatusBadPoolLength},
        {0, 1, -1, 1, 1.0f, 0.0f, StatusBadPoolLength},
        {0, 1, 3, 9, 0.0f, 1.0f, StatusBadPoolRange},
        {0, 1, 3, 1, 1.0f, 1.0f, StatusBadPoolRange},
        {0, 1, 3, 9, kNaN, 0.0f, StatusBadPoolRange},    /* a NaN or infinite bound */
        {0, 1, 3, 9, 1.0f, kNaN, StatusBadPoolRange},
        {0, 1, 3, 1, kInf, 0.0f, StatusBadPoolRange},
        {0, 1, 3, 1, 1.0f, -kInf, StatusBadPoolRange},
        {0, 1, 3, 0, 1.0f, 0.0f, StatusBadPoolResolution},
        {0, 1, 3, 4, 1.0f, 0.0f, StatusBadPoolResolution},
        {0, 1, 3, -2, 1.0f, 0.0f, StatusBadPoolResolution},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        CHECK_EQ(call::MakeChromosomePool(r.pop, r.pool, r.count, r.res, r.hi, r.lo), r.status);
        // The count must stay at 1 after every row, so a refusal may not leave a half-declared
        // pool behind.
        CHECK_EQ(Count(0), 1);
    }
    CHECK(Same(Read(0, 2, 0, 4), before));
    // Pool number 1 is still available after all the refusals and takes a correct declaration.
    CHECK_EQ(call::MakeChromosomePool(0, 1, 3, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(element_count_limits) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    // The smallest and the largest count allowed; declaration_refusals_in_order covers 0 and 10001
    // just outside them.
    CHECK_EQ(call::MakeChromosomePool(0, 0, 1, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 1, 10000, 3, 1.0f, 0.0f), StatusOk);
    std::vector<float> v(10000, 0.25f);
    // The last element differs from the rest, so a store or read that stops short is noticed.
    // Individual 3 is the last of four, which puts this element at the very end of the pool's
    // column.
    v[9999] = 1.0f;
    CHECK_EQ(call::PutChromosomePool(0, 3, 1, v), StatusOk);
    const std::vector<float> back = Read(0, 3, 1, 10000);
    CHECK_EQ(back.size(), 10000);
    // A refused read returns an empty vector; without this test the indexing below would run
    // outside it.
    if (back.size() == 10000) {
        CHECK_FLOAT_BITS(back[0], 0.25f);
        CHECK_FLOAT_BITS(back[9999], 1.0f);
    }
    CHECK_EQ(call::PutChromosomePool(0, 0, 0, {0.0f}), StatusOk);
    CHECK(Same(Read(0, 0, 0, 1), {0.0f}));
    CHECK_EQ(Count(0), 2);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(at_most_two_hundred_pools) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int refused = 0;
    // Refusals are summed and checked once, so the loop adds one check and not two hundred.
    for (int16_t q = 0; q < 200; ++q) refused += call::MakeChromosomePool(0, q, 2, 1, 1.0f, 0.0f) != StatusOk;
    CHECK_EQ(refused, 0);
    CHECK_EQ(call::MakeChromosomePool(0, 200, 2, 1, 1.0f, 0.0f), StatusBadPool);
    // The element count 0 is wrong as well, but the pool number is tested first and must decide
    // the status.
    CHECK_EQ(call::MakeChromosomePool(0, 200, 0, 1, 1.0f, 0.0f), StatusBadPool);
    CHECK_EQ(Count(0), 200);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(vector_codes) {
    /* 8-bit over [0, 1]: 0.0, 0.5, 1.0 take codes 0, 128, 255. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 3, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::PutChromosomePool(0, 1, 0, {0.0f, 0.5f, 1.0f}), StatusOk);
    // Code 128 of 255 decodes to 128 / 255 = 0.50196, so the middle value does not come back as
    // the 0.5 that was stored. The two ends have codes of their own and return exactly.
    CHECK(Same(Read(0, 1, 0, 3), {0.0f, 0.5019608f, 1.0f}));
    /* 16 and 32-bit over [-1, 1], both ends and the middle. */
    CHECK_EQ(call::MakeChromosomePool(0, 1, 3, 2, 1.0f, -1.0f), StatusOk);
    CHECK_EQ(call::PutChromosomePool(0, 1, 1, {-1.0f, 0.0f, 1.0f}), StatusOk);
    // An even number of codes leaves none exactly in the middle. 0.0 takes code 32768 of 65535,
    // which decodes to -1 + 65536 / 65535 = 1.5259e-05.
    CHECK(Same(Read(0, 1, 1, 3), {-1.0f, 1.5259022e-05f, 1.0f}));
    CHECK_EQ(call::MakeChromosomePool(0, 2, 3, 3, 1.0f, -1.0f), StatusOk);
    CHECK_EQ(call::PutChromosomePool(0, 1, 2, {-1.0f, 0.0f, 1.0f}), StatusOk);
    // The same effect with 32 bits: code 2^31 decodes to about 1 / (2^32 - 1) = 2.328e-10 and not
    // to 0.
    CHECK(Same(Read(0, 1, 2, 3), {-1.0f, 2.3283064e-10f, 1.0f}));
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(refused_element_stops_the_store) {
    /* Elements before the refused one are stored, it and the rest keep
     * their codes; a NaN is refused like a value out of range. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 5, 2, 2.0f, -2.0f), StatusOk);
    const std::vector<float> old = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
    struct Row { int refused; float bad; };
    // The refused position varies from first to last, and the bad value from one float step beyond
    // a bound to infinity and NaN of either sign.
    const Row rows[] = {
        {2, std::nextafterf(2.0f, kInf)},   /* third above the upper bound */
        {0, std::nextafterf(-2.0f, -kInf)}, /* first below the lower bound */
        {4, 3.0e38f},
        {2, kNaN},
        {0, -kNaN},
        {3, -kInf},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        // Every row first puts the old vector back, since the row before may have overwritten some
        // leading elements.
        CHECK_EQ(call::PutChromosomePool(0, 1, 0, old), StatusOk);
        // The expected values start from what is read back, not from old: -1, 0 and 1 fall between
        // two 16-bit codes of [-2, 2] and return slightly changed.
        const std::vector<float> stored = Read(0, 1, 0, 5);
        std::vector<float> fresh = {2.0f, 2.0f, 2.0f, 2.0f, 2.0f};
        fresh[r.refused] = r.bad;
        CHECK_EQ(call::PutChromosomePool(0, 1, 0, fresh), StatusPoolValueOutOfRange);
        std::vector<float> expected = stored;
        // The elements before the refused one become 2.0, the upper bound, which reads back
        // exactly. For the first row these are elements 0 and 1, while 2, 3 and 4 keep their
        // stored values; a refusal at 0 changes nothing.
        for (int j = 0; j < r.refused; ++j) expected[j] = 2.0f;
        CHECK(Same(Read(0, 1, 0, 5), expected));
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(bounds_are_closed) {
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    for (int16_t res = 1; res <= 3; ++res) {
        // Resolutions count from 1 and pools from 0, so resolution 1 goes into pool 0 and the
        // pools are declared in the order required.
        CHECK_EQ(call::MakeChromosomePool(0, res - 1, 2, res, 2.5f, -0.75f), StatusOk);
        CHECK_EQ(call::PutChromosomePool(0, 0, res - 1, {2.5f, -0.75f}), StatusOk);
        // Both bounds must be accepted and return bit for bit at all three resolutions, so the
        // highest code has to decode to exactly 2.5 and not to a float beside it.
        CHECK(Same(Read(0, 0, res - 1, 2), {2.5f, -0.75f}));
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(get_and_put_refusals_in_order) {
    CHECK_EQ(call::MakePopulation(0, 6), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 2, 1, 1.0f, 0.0f), StatusOk);
    const std::vector<float> before = Read(0, 5, 0, 2);
    struct Row { int16_t pop, individual, pool, status; };
    // The first row is wrong in all three arguments and the second in two, which fixes the order:
    // population, then individual, then pool. With six individuals, 6 is the first number out of
    // range.
    const Row rows[] = {
        {2, 6, 1, StatusBadPopulation},
        {0, 6, 1, StatusBadIndividual},
        {0, -1, 0, StatusBadIndividual},
        {0, 5, 1, StatusBadPool},
        {0, 5, -1, StatusBadPool},
    };
    for (const Row &r : rows) {
        CHECK_ROW(rows, r);
        // 42 lies outside the pool's [0, 1], so no decoded element could be mistaken for it; a
        // refused read must leave both in place.
        std::vector<float> out = {42.0f, 42.0f};
        CHECK_EQ(call::GetChromosomePool(r.pop, r.individual, r.pool, out.data()), r.status);
        CHECK(Same(out, {42.0f, 42.0f}));
        // The NaNs would give StatusPoolValueOutOfRange if the elements were looked at first, so
        // the expected status shows that the addressing is tested before them.
        CHECK_EQ(call::PutChromosomePool(r.pop, r.individual, r.pool, {kNaN, kNaN}), r.status);
    }
    CHECK(Same(Read(0, 5, 0, 2), before));
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(neighbours_untouched_by_put) {
    /* Individuals' vectors and pools' columns lie side by side; a Put
     * writes exactly one individual's vector of one pool. */
    CHECK_EQ(call::MakePopulation(0, 5), StatusOk);
    const int16_t res[] = {1, 2, 3};
    for (int16_t q = 0; q < 3; ++q) CHECK_EQ(call::MakeChromosomePool(0, q, 3, res[q], 1.0f, 0.0f), StatusOk);
    std::vector<std::vector<float>> before;
    // Pools form the outer loop and individuals the inner one, which is what the index q * 5 + i
    // below relies on.
    for (int16_t q = 0; q < 3; ++q)
        for (int16_t i = 0; i < 5; ++i) before.push_back(Read(0, i, q, 3));
    // Individual 2 of pool 1 has neighbours on both sides, among the individuals as well as the
    // pools, so a write running over either end is caught. Its own vector is before[7], skipped in
    // the comparison of the other 14.
    CHECK_EQ(call::PutChromosomePool(0, 2, 1, {0.0f, 1.0f, 0.0f}), StatusOk);
    int changed = 0;
    for (int16_t q = 0; q < 3; ++q)
        for (int16_t i = 0; i < 5; ++i)
            if (!(q == 1 && i == 2)) changed += !Same(Read(0, i, q, 3), before[q * 5 + i]);
    CHECK_EQ(changed, 0);
    CHECK(Same(Read(0, 2, 1, 3), {0.0f, 1.0f, 0.0f}));
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

/* Declares three pools in population p and returns every element read. */
static std::vector<float> DeclareMixture(int16_t p) {
    CHECK_EQ(call::MakePopulation(p, 20), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, 0, 7, 1, 3.5f, -1.25f), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, 1, 5, 2, 1.0e6f, -1.0e6f), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(p, 2, 3, 3, 1.0e-3f, -1.0e-3f), StatusOk);
    std::vector<float> all;
    const int counts[] = {7, 5, 3};
    // Elements are appended pool by pool, then by individual. The range check in the next test
    // depends on this order.
    for (int16_t q = 0; q < 3; ++q)
        for (int16_t i = 0; i < 20; ++i)
            for (float v : Read(p, i, q, counts[q])) all.push_back(v);
    return all;
}

TEST_CASE(fill_within_range_and_repeatable) {
    const int16_t seed = 2024;
    CHECK_SEED(seed);
    call::SetGenSeed(seed);
    const std::vector<float> first = DeclareMixture(0);
    CHECK_EQ(first.size(), 20 * (7 + 5 + 3));
    const float hi[] = {3.5f, 1.0e6f, 1.0e-3f}, lo[] = {-1.25f, -1.0e6f, -1.0e-3f};
    // Where each pool's elements stop in the flat vector: 20 x 7 = 140, then 20 x 5 more = 240,
    // then 20 x 3 more = 300.
    const size_t end[] = {140, 240, 300};
    bool inside = true;
    // k runs over all elements while q moves on once k reaches the end of its pool, so element 140
    // is the first held against pool 1's bounds.
    for (size_t k = 0, q = 0; k < first.size(); ++k) {
        while (k >= end[q]) ++q;
        inside = inside && first[k] >= lo[q] && first[k] <= hi[q];
    }
    CHECK(inside);
    // Reseeding must repeat the fill exactly although it goes into another slot while population 0
    // still exists, so the values depend on the seed and not on the slot.
    call::SetGenSeed(seed);
    CHECK(Same(DeclareMixture(1), first));
    call::SetGenSeed(seed + 1);
    CHECK(!Same(DeclareMixture(2), first));
    for (int16_t p = 0; p < 3; ++p) CHECK_EQ(call::KillPopulation(p), StatusOk);
}

#if !defined(_WIN32)
// The hook only receives an untyped context pointer, so the counter is passed through it as the
// address of an int.
static void CountCall(void *context) { ++*(int *)context; }

TEST_CASE(declaration_does_not_pump) {
    CHECK_EQ(call::MakePopulation(0, 30), StatusOk);
    int calls = 0;
    SetMessageHook(CountCall, &calls);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 50, 2, 1.0f, 0.0f), StatusOk);
    std::vector<float> v(50, 0.5f);
    CHECK_EQ(call::PutChromosomePool(0, 0, 0, v), StatusOk);
    CHECK_EQ(Read(0, 0, 0, 50).size(), 50);
    // The hook is removed before the test ends because it holds the address of the local counter,
    // which is gone once the function returns.
    SetMessageHook(nullptr, nullptr);
    // Declaring 30 x 50 elements, storing a vector and reading it back must all finish without a
    // single call of the hook.
    CHECK_EQ(calls, 0);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}
#endif

CHECK_MAIN()
