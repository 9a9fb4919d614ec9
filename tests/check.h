/*
 * check.h - the test harness: a registry of test cases and a few checks.
 *
 * Each test source file becomes one executable.  It runs on Linux natively
 * and on Windows under Wine, so the harness depends on nothing but the C
 * library.  A failed check prints file, line and the values compared and
 * marks the case failed; the case goes on, so one run shows every fault.
 * Randomised tests print their seed with CHECK_SEED so a failure can be
 * replayed, and a loop over a table of cases names the row it checks with
 * CHECK_ROW, so a failure says which row (by number, and by the row's own
 * label where it has one).  The executable ends with the
 * line "N passed, N failed".
 */
#ifndef TESMO_TEST_CHECK_H
#define TESMO_TEST_CHECK_H

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace check {

struct Case {
    const char *name;
    void (*run)();
    Case *next;
};

inline Case *&Head() { static Case *head = nullptr; return head; }
inline int &Failures() { static int failures = 0; return failures; }

struct Register {
    Register(Case *c) {
        /* Append, so cases run in the order of the file. */
        Case **p = &Head();
        while (*p) p = &(*p)->next;
        *p = c;
    }
};

/* The table rows the checks in scope run for, innermost first. */
struct Row {
    const char *table;
    long index;
    const char *label; /* the row's own name, or null */
    Row *outer;
    static Row *&Current() { static Row *row = nullptr; return row; }
    Row(const char *t, long i, const char *l = nullptr)
        : table(t), index(i), label(l), outer(Current()) {
        Current() = this;
    }
    ~Row() { Current() = outer; }
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;
};

inline void Fail(const char *file, int line, const char *what) {
    std::printf("  FAIL %s:%d: %s", file, line, what);
    for (const Row *r = Row::Current(); r; r = r->outer) {
        if (r->label)
            std::printf(" (row %ld \"%s\" of %s)", r->index, r->label, r->table);
        else
            std::printf(" (row %ld of %s)", r->index, r->table);
    }
    std::printf("\n");
    ++Failures();
}

inline uint32_t FloatBits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float BitsFloat(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

inline int RunAll() {
    int passed = 0, failed = 0;
    for (Case *c = Head(); c; c = c->next) {
        int before = Failures();
        c->run();
        if (Failures() == before) { ++passed; std::printf("ok   %s\n", c->name); }
        else { ++failed; std::printf("FAIL %s\n", c->name); }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

} // namespace check

#define CHECK_CAT2(a, b) a##b
#define CHECK_CAT(a, b) CHECK_CAT2(a, b)

#define TEST_CASE(name)                                                        \
    static void CHECK_CAT(test_, name)();                                      \
    static check::Case CHECK_CAT(case_, name) = {#name, CHECK_CAT(test_, name), nullptr}; \
    static check::Register CHECK_CAT(reg_, name)(&CHECK_CAT(case_, name));     \
    static void CHECK_CAT(test_, name)()

#define CHECK(cond)                                                            \
    do { if (!(cond)) check::Fail(__FILE__, __LINE__, #cond); } while (0)

/* Integral comparison; both sides are widened to long long for printing. */
#define CHECK_EQ(a, b)                                                         \
    do {                                                                       \
        long long va_ = (long long)(a), vb_ = (long long)(b);                  \
        if (va_ != vb_) {                                                      \
            char m_[256];                                                      \
            std::snprintf(m_, sizeof m_, "%s == %s (%lld vs %lld)", #a, #b, va_, vb_); \
            check::Fail(__FILE__, __LINE__, m_);                               \
        }                                                                      \
    } while (0)

/* Floats compared bit for bit: exactness is part of the library's contract. */
#define CHECK_FLOAT_BITS(a, b)                                                 \
    do {                                                                       \
        float fa_ = (a), fb_ = (b);                                            \
        if (check::FloatBits(fa_) != check::FloatBits(fb_)) {                  \
            char m_[256];                                                      \
            std::snprintf(m_, sizeof m_, "%s == %s (%.9g [%08" PRIx32 "] vs %.9g [%08" PRIx32 "])", \
                          #a, #b, (double)fa_, check::FloatBits(fa_), (double)fb_, check::FloatBits(fb_)); \
            check::Fail(__FILE__, __LINE__, m_);                               \
        }                                                                      \
    } while (0)

#define CHECK_NEAR(a, b, tol)                                                  \
    do {                                                                       \
        double da_ = (a), db_ = (b);                                           \
        if (!(da_ - db_ <= (tol) && db_ - da_ <= (tol))) {                     \
            char m_[256];                                                      \
            std::snprintf(m_, sizeof m_, "%s ~ %s (%.9g vs %.9g)", #a, #b, da_, db_); \
            check::Fail(__FILE__, __LINE__, m_);                               \
        }                                                                      \
    } while (0)

/* Inside a range-for over a table (array, vector or initializer list):
 * every failure in scope names the element's row, counted from 0, and the
 * label when one is given: CHECK_ROW(rows, r, r.name). */
#define CHECK_ROW(table, ...) CHECK_ROW_(table, __VA_ARGS__, nullptr, 0)
/* (The label, or the nullptr behind it; the 0 keeps the rest non-empty,
 * so the macro needs no C++20 __VA_OPT__: C++17 sources include this.) */
#define CHECK_ROW_(table, element, label, ...)                                 \
    check::Row CHECK_CAT(row_, __LINE__)(#table, (long)(&(element) - &*std::begin(table)), label)

#define CHECK_SEED(seed) std::printf("  seed %ld\n", (long)(seed))

#define CHECK_MAIN() int main() { return check::RunAll(); }

#endif
