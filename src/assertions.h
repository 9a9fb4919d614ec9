/*
 * assertions.h - TESMO_ASSERT: the invariants the comments state, checked.
 *
 * In the sanitizer and fuzz builds (TESMO_ASSERTIONS, which TESMO_SANITIZE
 * sets) a failed assertion prints its condition and place on stderr and
 * aborts, which the sanitizers and libFuzzer report with the calls that
 * led there.  In every other build, the shipped one included, the
 * condition is compiled (so it stays correct code) but never evaluated,
 * so an assertion may cost what the check needs, a whole array walked.
 *
 * What is asserted, each where the comment that states it is:
 *   - the two records of a population agree in every field they share
 *     after every operation that writes them (RecordsAgree, record.h);
 *   - an integer chromosome's codes stay within its span, at the integer
 *     crossover and the mutation's fold (evolution/operators.cpp);
 *   - the index array is a permutation of 0..n-1 after the elite ranking
 *     (IsPermutation, evolution/rank.cpp).
 *
 * A leaf like limits.h: every layer may include it.
 */
#ifndef TESMO_ASSERTIONS_H
#define TESMO_ASSERTIONS_H

#if defined(TESMO_ASSERTIONS)

#include <cstdio>
#include <cstdlib>

namespace tesmo {
[[noreturn]] inline void AssertionFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: TESMO_ASSERT(%s) failed\n", file, line, condition);
    std::abort();
}
} // namespace tesmo

#define TESMO_ASSERT(condition)                                                                    \
    ((condition) ? (void)0 : ::tesmo::AssertionFailed(#condition, __FILE__, __LINE__))

#else

#define TESMO_ASSERT(condition) ((void)sizeof((condition) ? 1 : 0))

#endif

#endif
