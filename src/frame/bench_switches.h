/*
 * bench_switches.h - switches that only the benchmark build has
 * (TESMO_BENCH_SWITCHES, set with TESMO_BENCHMARKS): a benchmark flips
 * them to time one part of a call without another.
 */
#ifndef TESMO_FRAME_BENCH_SWITCHES_H
#define TESMO_FRAME_BENCH_SWITCHES_H

#ifndef TESMO_BENCH_SWITCHES
#error "bench_switches.h belongs to the benchmark build only"
#endif

namespace tesmo {

/* Every pump point does nothing while set: no message is asked for, no
 * hook is called. */
extern bool benchSkipPump;

} // namespace tesmo

#endif
