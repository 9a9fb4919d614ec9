/*
 * internals.h - what the C timing host reaches inside the library, through
 * internals.cpp: the path switch, the pump switch of the benchmark build,
 * the generator state and the two batch kernels behind the draw floor.
 * Not part of the interface: the host links the static library.
 */
#ifndef TESMO_BENCH_INTERNALS_H
#define TESMO_BENCH_INTERNALS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Paths as the library numbers them. */
enum { BenchPlain = 0, BenchPortable = 1, BenchFast = 2 };

/* The fastest path this CPU and build run (BenchFast is AVX2). */
int BenchBestPath(void);
int BenchPathAvailable(int path);
/* Force a path for the calls that follow. */
void BenchForcePath(int path);
/* While on, every pump point does nothing. */
void BenchSkipPump(int on);
/* The library's generator state. */
uint32_t BenchRandomState(void);
/* How many draws lead from one generator state to another. */
uint64_t BenchDrawsBetween(uint32_t from, uint32_t to);
/* The batch kernels of a path: firing bits into bytes (8 draws a byte),
 * raw draws out (count a multiple of 32).  Return the state after. */
uint32_t BenchFlipBits(int path, unsigned char *bytes, uint32_t count, int32_t limit,
                       uint32_t state);
uint32_t BenchRawDraws(int path, uint32_t state, uint16_t *out, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif
