/*
 * internals.cpp - the C timing host's door into the library (internals.h).
 * Built only with the benchmarks, whose library has the pump switch.
 */
#include "internals.h"

#include "frame/bench_switches.h"
#include "random/random.h"
#include "random/random_batch.h"

using tesmo::fast::Path;

extern "C" {

int BenchBestPath(void) { return (int)tesmo::fast::BestPath(); }
int BenchPathAvailable(int path) { return tesmo::fast::PathAvailable((Path)path) ? 1 : 0; }
void BenchForcePath(int path) { tesmo::fast::ForcePath((Path)path); }
void BenchSkipPump(int on) { tesmo::benchSkipPump = on != 0; }
uint32_t BenchRandomState(void) { return tesmo::randomState; }

uint64_t BenchDrawsBetween(uint32_t from, uint32_t to) {
    uint64_t k = 0;
    while (from != to) {
        from = from * tesmo::kRandomMultiplier + tesmo::kRandomIncrement;
        ++k;
    }
    return k;
}

uint32_t BenchFlipBits(int path, unsigned char *bytes, uint32_t count, int32_t limit,
                       uint32_t state) {
    return tesmo::fast::FlipBits((Path)path, bytes, count, limit, state);
}

uint32_t BenchRawDraws(int path, uint32_t state, uint16_t *out, uint32_t count) {
    return tesmo::fast::RawDraws((Path)path, state, out, count);
}

} // extern "C"
