/*
 * fast_crossover_compress.cpp - the long pool crossover's driver
 * (cross_run_avx2.h) compiled for AVX2 with AVX-512's byte compress on
 * 256-bit registers (TESMO_COMPRESS_TARGET), for the AVX2 path on a CPU
 * that has it (UseByteCompress, random_batch.h).
 */
#include "limits.h"
#include "evolution/fast_breeding.h"

#if TESMO_AVX2_PATH

#define TESMO_RUN_TARGET TESMO_COMPRESS_TARGET
#define TESMO_RUN_COMPRESS 1
#include "evolution/cross_run_avx2.h"

namespace tesmo::fast {

TESMO_COMPRESS_TARGET uint32_t CrossRunCompress(unsigned char *child, const unsigned char *old,
                                                const unsigned char *a, const unsigned char *b,
                                                uint32_t count, uint32_t codeBytes, int32_t limit,
                                                uint32_t state) {
    return CrossLongRun(child, old, a, b, count, codeBytes, limit, state);
}

TESMO_COMPRESS_TARGET uint32_t CrossShortDrawsCompress(unsigned char *child, const unsigned char *old,
                                                      const unsigned char *a, const unsigned char *b,
                                                      uint32_t count, uint32_t codeBytes,
                                                      const uint16_t *raw, int32_t limit) {
    return ShortDrawsWalk(child, old, a, b, count, codeBytes, raw, limit);
}

} // namespace tesmo::fast

#endif
