/*
 * host_arrays.cpp - the library touches exactly as many elements of a host
 * array as the gene or count says, and not one more.  Each array is placed
 * flush against an inaccessible page (mmap, then mprotect PROT_NONE): its
 * last element right before the page, to catch a read or write past the
 * end, and its first element right after another one, to catch an access
 * before the start.  A refused call is given an array of no accessible
 * element at all, since it must touch none.  A stray access faults; the
 * handler reports which case it was instead of crashing the test.  The
 * whole-population operations are held to the same, over N x count.
 */
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace {

/* Pages: [guard][data ... data][guard]. */
class Guarded {
public:
    explicit Guarded(size_t bytes) {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        data_ = (bytes + page_ - 1) / page_ * page_;
        base_ = (unsigned char *)mmap(nullptr, data_ + 2 * page_, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        CHECK(base_ != MAP_FAILED);
        CHECK_EQ(mprotect(base_, page_, PROT_NONE), 0);
        CHECK_EQ(mprotect(base_ + page_ + data_, page_, PROT_NONE), 0);
    }
    ~Guarded() { munmap(base_, data_ + 2 * page_); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;
    /* count elements ending right before the upper guard page. */
    template <class T> T *Tail(size_t count) {
        return (T *)(base_ + page_ + data_) - count;
    }
    /* count elements starting right after the lower guard page. */
    template <class T> T *Head(size_t) { return (T *)(base_ + page_); }
    /* No accessible element: the first byte of the upper guard page. */
    template <class T> T *None() { return (T *)(base_ + page_ + data_); }

private:
    size_t page_, data_;
    unsigned char *base_;
};

sigjmp_buf escape;
volatile sig_atomic_t faulted = 0;
void OnFault(int) {
    faulted = 1;
    siglongjmp(escape, 1);
}

/* Runs fn; a fault inside is reported as a failure of `what`. */
template <class F> int16_t Guard(const char *what, F fn) {
    struct sigaction sa, oldSegv, oldBus;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnFault;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &oldSegv);
    sigaction(SIGBUS, &sa, &oldBus);
    int16_t s = -1;
    faulted = 0;
    if (sigsetjmp(escape, 1) == 0) s = fn();
    sigaction(SIGSEGV, &oldSegv, nullptr);
    sigaction(SIGBUS, &oldBus, nullptr);
    if (faulted) std::printf("  %s touched memory outside the host array\n", what);
    CHECK(!faulted);
    return s;
}

} // namespace

TEST_CASE(pool_arrays_of_every_length_and_resolution) {
    const int16_t lengths[] = {1, 2, 3, 7, 1000, 4097, 10000};
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t p = 0, q = 0;
    for (int16_t res = 1; res <= 3; ++res)
        for (int16_t count : lengths) {
            float hi = 1.0f, lo = -1.0f;
            CHECK_EQ(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), StatusOk);
            Guarded g(sizeof(float) * count);
            for (bool tail : {true, false}) {
                float *a = tail ? g.Tail<float>(count) : g.Head<float>(count);
                for (int16_t j = 0; j < count; ++j) a[j] = (float)(j % 3) * 0.5f - 0.5f;
                int16_t i = 3;
                CHECK_EQ(Guard("PutChromosomePool", [&] { return PutChromosomePool(&p, &i, &q, a); }),
                         StatusOk);
                for (int16_t j = 0; j < count; ++j) a[j] = check::BitsFloat(0x7FA5A5A5u);
                CHECK_EQ(Guard("GetChromosomePool", [&] { return GetChromosomePool(&p, &i, &q, a); }),
                         StatusOk);
                int unwritten = 0, wrong = 0;
                for (int16_t j = 0; j < count; ++j) {
                    unwritten += check::FloatBits(a[j]) == 0x7FA5A5A5u;
                    wrong += std::fabs(a[j] - ((float)(j % 3) * 0.5f - 0.5f)) > 0.01f;
                }
                CHECK_EQ(unwritten, 0); /* every element written, not one fewer */
                CHECK_EQ(wrong, 0);
            }
            ++q;
        }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(refused_pool_put_reads_no_element_after_the_refused_one) {
    /* The refused element is the last before the guard page: the library
     * stops there.  Elements before it are stored. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t p = 0, q = 0, count = 50, res = 2, i = 0;
    float hi = 1.0f, lo = 0.0f;
    CHECK_EQ(MakeChromosomePool(&p, &q, &count, &res, &hi, &lo), StatusOk);
    Guarded g(sizeof(float) * count);
    for (int bad : {0, 1, 17}) {
        float *a = g.Tail<float>(bad + 1);
        for (int j = 0; j < bad; ++j) a[j] = 1.0f;
        a[bad] = 2.0f; /* out of range */
        CHECK_EQ(Guard("PutChromosomePool (refused)", [&] { return PutChromosomePool(&p, &i, &q, a); }),
                 StatusPoolValueOutOfRange);
        a[bad] = check::BitsFloat(0x7FC00000u); /* NaN */
        CHECK_EQ(Guard("PutChromosomePool (NaN)", [&] { return PutChromosomePool(&p, &i, &q, a); }),
                 StatusPoolValueOutOfRange);
    }
    float back[50];
    CHECK_EQ(GetChromosomePool(&p, &i, &q, back), StatusOk);
    for (int j = 0; j < 17; ++j) CHECK_FLOAT_BITS(back[j], 1.0f);
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(enum_arrays_of_every_length) {
    const int16_t lengths[] = {2, 3, 4, 257, 499, 500};
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    int16_t p = 0, e = 0;
    for (int16_t len : lengths) {
        CHECK_EQ(call::MakeEnumChromosome(p, e, len, len, 1), StatusOk);
        Guarded g(sizeof(uint16_t) * len);
        for (bool tail : {true, false}) {
            uint16_t *a = tail ? g.Tail<uint16_t>(len) : g.Head<uint16_t>(len);
            for (int16_t j = 0; j < len; ++j) a[j] = (uint16_t)(len - 1 - j);
            int16_t i = 2;
            CHECK_EQ(Guard("PutEnumChromosome", [&] { return PutEnumChromosome(&p, &i, &e, a); }),
                     StatusOk);
            for (int16_t j = 0; j < len; ++j) a[j] = 0xA5A5;
            CHECK_EQ(Guard("GetEnumChromosome", [&] { return GetEnumChromosome(&p, &i, &e, a); }),
                     StatusOk);
            int wrong = 0;
            for (int16_t j = 0; j < len; ++j) wrong += a[j] != (uint16_t)(len - 1 - j);
            CHECK_EQ(wrong, 0);
        }
        ++e;
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(refused_calls_touch_no_element) {
    /* Bad population, individual or gene number: the array is the guard
     * page itself, so any access faults. */
    CHECK_EQ(call::MakePopulation(0, 4), StatusOk);
    CHECK_EQ(call::MakeChromosomePool(0, 0, 5, 1, 1.0f, 0.0f), StatusOk);
    CHECK_EQ(call::MakeEnumChromosome(0, 0, 5, 5, 1), StatusOk);
    Guarded g(4096);
    float *nf = g.None<float>();
    uint16_t *nu = g.None<uint16_t>();
    struct Case { int16_t p, i, gene, pool, enumStatus; } cases[] = {
        {7, 0, 0, StatusBadPopulation, StatusBadPopulation},
        {-1, 0, 0, StatusBadPopulation, StatusBadPopulation},
        {0, 4, 0, StatusBadIndividual, StatusBadIndividual},
        {0, -1, 0, StatusBadIndividual, StatusBadIndividual},
        {0, 0, 1, StatusBadPool, StatusBadEnumChromosome},
        {0, 0, -1, StatusBadPool, StatusBadEnumChromosome},
    };
    for (Case c : cases) {
        CHECK_EQ(Guard("GetChromosomePool", [&] { return GetChromosomePool(&c.p, &c.i, &c.gene, nf); }), c.pool);
        CHECK_EQ(Guard("PutChromosomePool", [&] { return PutChromosomePool(&c.p, &c.i, &c.gene, nf); }), c.pool);
        CHECK_EQ(Guard("GetEnumChromosome", [&] { return GetEnumChromosome(&c.p, &c.i, &c.gene, nu); }), c.enumStatus);
        CHECK_EQ(Guard("PutEnumChromosome", [&] { return PutEnumChromosome(&c.p, &c.i, &c.gene, nu); }), c.enumStatus);
    }
    CHECK_EQ(call::KillPopulation(0), StatusOk);
}

TEST_CASE(whole_population_arrays_of_every_shape) {
    /* N x count elements exactly, for N odd and at the largest size. */
    for (int16_t n : {5, 2000}) {
        CHECK_EQ(call::MakePopulation(0, n), StatusOk);
        int16_t p = 0, c = 0, q = 0, e = 0;
        CHECK_EQ(call::MakeChromosome(p, c, 2, 1.0f, -1.0f, 0), StatusOk);
        const int16_t poolLength = 3, enumLength = 7;
        CHECK_EQ(call::MakeChromosomePool(p, q, poolLength, 1, 1.0f, -1.0f), StatusOk);
        CHECK_EQ(call::MakeEnumChromosome(p, e, enumLength, enumLength, 1), StatusOk);
        const size_t floats = (size_t)n * poolLength, symbols = (size_t)n * enumLength;
        Guarded gf(sizeof(float) * floats), gs(sizeof(uint16_t) * symbols);
        for (bool tail : {true, false}) {
            float *v = tail ? gf.Tail<float>(n) : gf.Head<float>(n);
            float *m = tail ? gf.Tail<float>(floats) : gf.Head<float>(floats);
            uint16_t *s = tail ? gs.Tail<uint16_t>(symbols) : gs.Head<uint16_t>(symbols);
            for (int k = 0; k < n; ++k) v[k] = 0.5f;
            CHECK_EQ(Guard("PutAllFitness", [&] { return PutAllFitness(&p, v); }), StatusOk);
            CHECK_EQ(Guard("GetAllFitness", [&] { return GetAllFitness(&p, v); }), StatusOk);
            CHECK_EQ(Guard("PutAllChromosome", [&] { return PutAllChromosome(&p, &c, v); }), StatusOk);
            CHECK_EQ(Guard("GetAllChromosome", [&] { return GetAllChromosome(&p, &c, v); }), StatusOk);
            for (size_t k = 0; k < floats; ++k) m[k] = 0.0f;
            CHECK_EQ(Guard("PutAllChromosomePool", [&] { return PutAllChromosomePool(&p, &q, m); }),
                     StatusOk);
            CHECK_EQ(Guard("GetAllChromosomePool", [&] { return GetAllChromosomePool(&p, &q, m); }),
                     StatusOk);
            CHECK_EQ(Guard("GetAllEnumChromosome", [&] { return GetAllEnumChromosome(&p, &e, s); }),
                     StatusOk);
            CHECK_EQ(Guard("PutAllEnumChromosome", [&] { return PutAllEnumChromosome(&p, &e, s); }),
                     StatusOk);
            /* A refused value at the very last element: every element is
             * read, none beyond, and nothing stored. */
            m[floats - 1] = 2.0f;
            CHECK_EQ(Guard("PutAllChromosomePool (refused)",
                           [&] { return PutAllChromosomePool(&p, &q, m); }), StatusPoolValueOutOfRange);
            v[n - 1] = 2.0f;
            CHECK_EQ(Guard("PutAllChromosome (refused)", [&] { return PutAllChromosome(&p, &c, v); }),
                     StatusValueOutOfRange);
        }
        /* Refused before the array: not one element touched. */
        float *nf = gf.None<float>();
        uint16_t *nu = gs.None<uint16_t>();
        int16_t free = 9;
        CHECK_EQ(Guard("GetAllFitness", [&] { return GetAllFitness(&free, nf); }), StatusBadPopulation);
        CHECK_EQ(Guard("PutAllFitness", [&] { return PutAllFitness(&free, nf); }), StatusBadPopulation);
        CHECK_EQ(Guard("GetAllChromosome", [&] { return call::GetAllChromosome(p, 1, nf); }),
                 StatusBadChromosome);
        CHECK_EQ(Guard("PutAllChromosome", [&] { return call::PutAllChromosome(p, 1, nf); }),
                 StatusBadChromosome);
        CHECK_EQ(Guard("GetAllChromosomePool", [&] { return call::GetAllChromosomePool(p, 1, nf); }),
                 StatusBadPool);
        CHECK_EQ(Guard("PutAllChromosomePool", [&] { return call::PutAllChromosomePool(p, 1, nf); }),
                 StatusBadPool);
        CHECK_EQ(Guard("GetAllEnumChromosome", [&] { return call::GetAllEnumChromosome(p, 1, nu); }),
                 StatusBadEnumChromosome);
        CHECK_EQ(Guard("PutAllEnumChromosome", [&] { return call::PutAllEnumChromosome(p, 1, nu); }),
                 StatusBadEnumChromosome);
        CHECK_EQ(call::KillPopulation(0), StatusOk);
    }
}

TEST_CASE(tour_arrays_of_every_count) {
    const int16_t counts[] = {1, 2, 3, 5, 1000, 2049};
    for (int16_t count : counts) {
        Guarded go(sizeof(uint16_t) * count), gx(sizeof(float) * count), gy(sizeof(float) * count);
        for (bool tail : {true, false}) {
            uint16_t *order = tail ? go.Tail<uint16_t>(count) : go.Head<uint16_t>(count);
            float *x = tail ? gx.Tail<float>(count) : gx.Head<float>(count);
            float *y = tail ? gy.Tail<float>(count) : gy.Head<float>(count);
            /* Points on a line 0, 1, ..., count-1, visited in reverse. */
            for (int16_t k = 0; k < count; ++k) {
                order[k] = (uint16_t)(count - 1 - k);
                x[k] = (float)k;
                y[k] = 0.0f;
            }
            float length = -1;
            CHECK_EQ(Guard("CalcOrderArrayPath", [&] { return CalcOrderArrayPath(&count, order, x, y, &length); }),
                     StatusOk);
            CHECK_FLOAT_BITS(length, (float)(2 * (count - 1)));
        }
    }
    /* A count of 0 or less reads no array at all. */
    Guarded g(4096);
    for (int16_t count : {(int16_t)0, (int16_t)-1, (int16_t)-32768}) {
        float length = -1;
        CHECK_EQ(Guard("CalcOrderArrayPath (empty)", [&] {
                     return CalcOrderArrayPath(&count, g.None<uint16_t>(), g.None<float>(),
                                               g.None<float>(), &length);
                 }),
                 StatusOk);
        CHECK_FLOAT_BITS(length, 0.0f);
    }
}

CHECK_MAIN()
