/*
 * random_batch.cpp - the path switch, the dispatchers, and the portable
 * batch kernels.
 *
 * The portable kernels run eight generator chains, each eight draws
 * apart, so eight multiply-adds are in flight where the serial generator
 * has one; that is what a CPU without wide vectors can overlap.  The
 * serial references they are tested against are the tests' own
 * (tests/unit/fast_kernels.cpp).
 */
#include "limits.h"
#include "random/random_batch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesmo::fast {

/* Each of the list's features, asked one by one (the builtin takes one
 * name); three of them, so a feature added to the list without a check
 * here does not compile. */
#define TESMO_SUPPORTS_EACH(a, b, c) \
    (__builtin_cpu_supports(a) && __builtin_cpu_supports(b) && __builtin_cpu_supports(c))
#define TESMO_SUPPORTS_ALL(...) TESMO_SUPPORTS_EACH(__VA_ARGS__)
#define TESMO_SUPPORTS_FOUR_OF(a, b, c, d) (TESMO_SUPPORTS_EACH(a, b, c) && __builtin_cpu_supports(d))
#define TESMO_SUPPORTS_FOUR(...) TESMO_SUPPORTS_FOUR_OF(__VA_ARGS__)

bool CpuHasAvx2Features() {
#if TESMO_AVX2_PATH
    __builtin_cpu_init();
    return TESMO_SUPPORTS_ALL(TESMO_AVX2_FEATURES);
#else
    return false;
#endif
}

bool CpuHasByteCompress() {
#if TESMO_AVX2_PATH
    __builtin_cpu_init();
    return CpuHasAvx2Features() && TESMO_SUPPORTS_FOUR(TESMO_COMPRESS_FEATURES);
#else
    return false;
#endif
}

int byteCompress = -1;

bool ChooseByteCompress() {
    byteCompress = CpuHasByteCompress() ? 1 : 0;
    return byteCompress != 0;
}

bool AllowByteCompress(bool allow) {
    byteCompress = allow && CpuHasByteCompress() ? 1 : 0;
    return byteCompress != 0;
}

namespace {

/* TESMO_PORTABLE_ONLY (a CMake option) builds the library as it behaves on
 * a CPU without AVX2, so that the whole suite can run on the portable path
 * of a machine that has it. */
bool CpuHasAvx2() {
#if TESMO_AVX2_PATH && !defined(TESMO_PORTABLE_ONLY)
    return CpuHasAvx2Features();
#else
    return false;
#endif
}

} // namespace

Path BestPath() {
    static int best = -1;
    if (best < 0) best = CpuHasAvx2() ? (int)Path::Avx2 : (int)Path::Portable;
    return (Path)best;
}

bool PathAvailable(Path path) { return (int)path <= (int)BestPath(); }

int activePath = -1;

Path ChooseActivePath() {
    activePath = (int)BestPath();
    return (Path)activePath;
}

Path ForcePath(Path path) {
    activePath = PathAvailable(path) ? (int)path : (int)BestPath();
    return (Path)activePath;
}

uint32_t RawDrawsPortable(uint32_t state, uint16_t *out, uint32_t count) {
    uint32_t x[8];
    for (uint32_t l = 0; l < 8; ++l) x[l] = kJumps.small[l + 1].Apply(state);
    const Jump j8 = kJumps.small[8];
    for (uint32_t i = 0; i + 8 <= count; i += 8)
#pragma GCC unroll 8
        for (uint32_t l = 0; l < 8; ++l) {
            out[i + l] = (uint16_t)RawOfState(x[l]);
            x[l] = j8.Apply(x[l]);
        }
    return AdvanceState(state, count);
}

uint32_t FlipBitsPortable(unsigned char *bytes, uint32_t byteCount, int32_t limit, uint32_t state) {
    /* Nothing fires below limit 0: the bytes stay, the draws are made. */
    if (limit < 0) return AdvanceState(state, 8u * byteCount);
    /* Chain l holds draw l of the current byte, in the firing form
     * z = 2s XOR 2^31 (random_jump.h), so a draw fires when z is at most
     * the threshold, one signed compare. */
    uint32_t z[8];
    for (uint32_t l = 0; l < 8; ++l) z[l] = FiringForm(kJumps.small[l + 1].Apply(state));
    const Jump j8 = DoubledJump(kJumps.small[8]);
    const int32_t threshold = FiringThreshold(limit);
    for (uint32_t i = 0; i < byteCount; ++i) {
        uint32_t m = 0;
#pragma GCC unroll 8
        for (uint32_t l = 0; l < 8; ++l) {
            m |= (uint32_t)((int32_t)z[l] <= threshold) << l;
            z[l] = j8.Apply(z[l]);
        }
        bytes[i] = (unsigned char)(bytes[i] ^ m);
    }
    return AdvanceState(state, 8u * byteCount);
}

uint32_t FillRealCodesPortable(unsigned char *first, unsigned char *second, uint32_t count,
                               int32_t resolution, uint32_t state) {
    /* A code takes as many draws as it has bytes: 1, 2 or 4. */
    const uint32_t bytes = CodeBytes(resolution), per = bytes;
    uint16_t r[512];
    uint32_t done = 0;
    while (done < count) {
        uint32_t codes = 512u / per;
        if (codes > count - done) codes = count - done;
        const uint32_t draws = codes * per;
        RawDrawsPortable(state, r, (draws + 31u) & ~31u);
        unsigned char *a = first + done * bytes, *b = second + done * bytes;
        if (per == 1) {
            for (uint32_t k = 0; k < codes; ++k) a[k] = b[k] = (unsigned char)r[k];
        } else if (per == 2) {
            for (uint32_t k = 0; k < codes; ++k) {
                uint16_t code = (uint16_t)(((uint32_t)r[2 * k] << 1 & 0x8000u) | r[2 * k + 1]);
                std::memcpy(a + 2 * k, &code, 2);
                std::memcpy(b + 2 * k, &code, 2);
            }
        } else {
            for (uint32_t k = 0; k < codes; ++k) {
                const uint16_t *q = r + 4 * k;
                uint32_t code = ((uint32_t)q[0] << 1 & 0x8000u) | q[1] |
                                ((uint32_t)q[2] << 17 & 0x80000000u) | (uint32_t)q[3] << 16;
                std::memcpy(a + 4 * k, &code, 4);
                std::memcpy(b + 4 * k, &code, 4);
            }
        }
        state = AdvanceState(state, draws);
        done += codes;
    }
    return state;
}

uint32_t FirstAtMost(const uint16_t *draws, uint32_t count, int32_t limit) {
    if (limit < 0) return count; /* draws are 0..32767 */
    if (limit > 32767) limit = 32767;
    uint32_t i = 0;
#if defined(__SSE2__)
    /* Draws fit a signed 16-bit compare. */
    const __m128i top = _mm_set1_epi16((short)limit);
    for (; i + 8 <= count; i += 8) {
        __m128i x;
        std::memcpy(&x, draws + i, 16);
        const uint32_t above = (uint32_t)_mm_movemask_epi8(_mm_cmpgt_epi16(x, top));
        if (above != 0xFFFFu) return i + (uint32_t)__builtin_ctz(~above & 0xFFFFu) / 2;
    }
#endif
    while (i < count && (int32_t)draws[i] > limit) ++i;
    return i;
}

uint32_t RawDraws(Path path, uint32_t state, uint16_t *out, uint32_t count) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return RawDrawsAvx2(state, out, count);
#endif
    return RawDrawsPortable(state, out, count);
}

uint32_t FlipBits(Path path, unsigned char *bytes, uint32_t byteCount, int32_t limit,
                  uint32_t state) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return FlipBitsAvx2(bytes, byteCount, limit, state);
#endif
    return FlipBitsPortable(bytes, byteCount, limit, state);
}

uint32_t FillRealCodes(Path path, unsigned char *first, unsigned char *second, uint32_t count,
                       int32_t resolution, uint32_t state) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return FillRealCodesAvx2(first, second, count, resolution, state);
#endif
    return FillRealCodesPortable(first, second, count, resolution, state);
}

} // namespace tesmo::fast
