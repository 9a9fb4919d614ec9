/*
 * fast_enum.cpp - the first firing trial of a run (fast_enum.h): the
 * dispatcher and the portable kernel.
 *
 * The portable kernel runs eight generator chains, each eight draws
 * apart, in the firing form of random_jump.h, so a group of eight draws
 * is eight independent multiply-adds and eight signed compares.
 */
#include "evolution/fast_enum.h"

namespace tesmo::fast {

uint32_t FirstFiring(Path path, uint32_t state, uint32_t count, int32_t limit) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return FirstFiringAvx2(state, count, limit);
#endif
    (void)path;
    return FirstFiringPortable(state, count, limit);
}

uint32_t FirstFiringPortable(uint32_t state, uint32_t count, int32_t limit) {
    if (limit < 0) return count; /* draws are 0..32767 */
    uint32_t z[8];
    for (uint32_t l = 0; l < 8; ++l) z[l] = FiringForm(kJumps.small[l + 1].Apply(state));
    const Jump j8 = DoubledJump(kJumps.small[8]);
    const int32_t threshold = FiringThreshold(limit);
    for (uint32_t i = 0; i < count; i += 8) {
        uint32_t m = 0;
#pragma GCC unroll 8
        for (uint32_t l = 0; l < 8; ++l) {
            m |= (uint32_t)((int32_t)z[l] <= threshold) << l;
            z[l] = j8.Apply(z[l]);
        }
        if (m) {
            /* Draws past count may be in the group. */
            const uint32_t at = i + (uint32_t)__builtin_ctz(m);
            return at < count ? at : count;
        }
    }
    return count;
}

} // namespace tesmo::fast
