/*
 * random_batch.h - many draws at once: the kernels under the fast breeding
 * paths, and the switch that chooses between them.
 *
 * Three paths compute the same results:
 *   Plain     the one-draw-at-a-time routines (the oracle, and what every
 *             fast path is tested against);
 *   Portable  plain C++ that runs independent generator chains side by
 *             side (jumps of random_jump.h), for any CPU (the one
 *             run where the CPU lacks AVX2);
 *   Avx2      8 draws per vector register, chosen at run time where the CPU
 *             has AVX2; built for every x86 target, both Windows DLLs
 *             included (TESMO_AVX2_PATH below is the one gate).
 * The workloads that shaped them: bit mutation of large pools (one draw
 * per bit, 32 million per generation at N = 2000 with 1000 16-bit
 * elements) and the random fill of 2000 x 10000 32-bit codes.
 *
 * Every kernel takes the generator state before its first draw and
 * returns the state after its last one, so the caller stores exactly what
 * the serial code would have left in randomState; no kernel keeps a draw
 * for later.  Nothing allocates: buffers are the caller's or the stack's.
 */
#ifndef TESMO_RANDOM_BATCH_H
#define TESMO_RANDOM_BATCH_H

#include <cstdint>

#include "random/random_jump.h"

/* The gate of the AVX2 kernels, for every file that has them.  On Windows
 * the stack is only 16-byte aligned (x86-64) or 4-byte (i686) where a
 * 32-byte spill of AVX code wants 32.  The i686 compiler realigns the frame
 * of such functions itself; the x86-64 one cannot (its unwind tables do
 * not describe a realigned frame), so the build assembles every aligned
 * vector move as an unaligned one (-Wa,-muse-unaligned-vector-move, see
 * CMakeLists.txt), and a binary test checks the DLLs for aligned 256-bit
 * moves with a memory operand. */
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TESMO_AVX2_PATH 1
#else
#define TESMO_AVX2_PATH 0
#endif

/* The CPU features the AVX2 kernels are compiled for, named once: every
 * such kernel carries TESMO_AVX2_TARGET, and CpuHasAvx2Features() (the
 * run-time check that lets the path be chosen) asks the CPU for the same
 * list, so a kernel can never use a feature the check did not see. */
#define TESMO_AVX2_FEATURES "avx2", "popcnt", "bmi"
/* The target attribute takes the list as one string ("avx2,popcnt,bmi"):
 * clang accepts no more than one argument there, GCC either form. */
#define TESMO_AVX2_JOIN(a, b, c) a "," b "," c
#define TESMO_AVX2_TARGET_STRING(...) TESMO_AVX2_JOIN(__VA_ARGS__)
#define TESMO_AVX2_TARGET __attribute__((target(TESMO_AVX2_TARGET_STRING(TESMO_AVX2_FEATURES))))

/* AVX-512's compress on 256-bit registers, which a few AVX2 kernels pack
 * bytes with where the CPU has it (copies compiled for these features and
 * AVX2's, in the *_compress.cpp files: the pool crossovers' drivers and
 * the scalar crossover's chain): within the AVX2 path, not a path of its
 * own, since they make the same draws in the same kernels. */
#define TESMO_COMPRESS_FEATURES "avx512f", "avx512bw", "avx512vl", "avx512vbmi2"
#define TESMO_COMPRESS_JOIN(a, b, c, d) a "," b "," c "," d
#define TESMO_COMPRESS_TARGET_STRING(...) TESMO_COMPRESS_JOIN(__VA_ARGS__)
#define TESMO_COMPRESS_TARGET                                                              \
    __attribute__((target(TESMO_AVX2_TARGET_STRING(TESMO_AVX2_FEATURES) "," TESMO_COMPRESS_TARGET_STRING( \
        TESMO_COMPRESS_FEATURES))))

/* Codes are read and written through memcpy in native order, and the
 * kernels treat a run of codes as one little-endian bit stream. */
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian targets only");

namespace tesmo::fast {

enum class Path : int { Plain = 0, Portable = 1, Avx2 = 2 };

/* Whether this CPU has every one of TESMO_AVX2_FEATURES (false off x86
 * and without GCC's builtins); BestPath() chooses AVX2 only where it does,
 * and not at all in a build with TESMO_PORTABLE_ONLY. */
bool CpuHasAvx2Features();
/* Whether this CPU has TESMO_AVX2_FEATURES and TESMO_COMPRESS_FEATURES
 * (the system saving the AVX-512 registers included: the compiler's
 * check asks). */
bool CpuHasByteCompress();
/* Whether the AVX2 path runs those copies: where CpuHasByteCompress(),
 * unless AllowByteCompress(false) (tests, to hold both copies of a kernel
 * to their twin; not exported).  Returns the setting now in force. */
extern int byteCompress; /* -1 until first asked */
bool ChooseByteCompress();
inline bool UseByteCompress() { return byteCompress >= 0 ? byteCompress != 0 : ChooseByteCompress(); }
bool AllowByteCompress(bool allow);
/* The fastest path this CPU and build can run. */
Path BestPath();
/* Whether this CPU and build can run the path. */
bool PathAvailable(Path path);
/* The path in force; starts as BestPath().  Inline, since every fast
 * operator asks for every offspring: one load and a compare once the path
 * is chosen (activePath, -1 until then; written only by ForcePath and
 * ChooseActivePath, which makes the first choice). */
extern int activePath;
Path ChooseActivePath();
inline Path ActivePath() { return activePath >= 0 ? (Path)activePath : ChooseActivePath(); }
/* Force a path (tests and benchmarks; not exported).  A path this machine
 * cannot run falls back to the best one it can; returns the path now in
 * force. */
Path ForcePath(Path path);

/* The dispatchers run the AVX2 kernel on Path::Avx2 and the portable one
 * otherwise: the plain path has no batch kernels, it is the routines that
 * draw one at a time.
 *
 * count raw draws (0..32767) after state into out; count a multiple of
 * 32, out room for count values.  Returns the state after them. */
uint32_t RawDraws(Path path, uint32_t state, uint16_t *out, uint32_t count);

/* XOR the firing bits of the next 8 * byteCount draws into the little-
 * endian bit stream at bytes: bit i of the stream (bit i % 8 of byte
 * i / 8) flips when draw i is at most limit.  This is bit mutation of a
 * contiguous run of codes of any width, bit 0 of code 0 first.  Returns
 * the state after the 8 * byteCount draws. */
uint32_t FlipBits(Path path, unsigned char *bytes, uint32_t byteCount, int32_t limit,
                  uint32_t state);

/* The random fill of count real codes of a resolution (1, 2, 3: one, two
 * or four draws per code, as RandomRealCode), each stored in both
 * destinations.  Returns the state after the last draw. */
uint32_t FillRealCodes(Path path, unsigned char *first, unsigned char *second, uint32_t count,
                       int32_t resolution, uint32_t state);

/* The kernels of each path, for the dispatchers and the tests. */
uint32_t RawDrawsPortable(uint32_t state, uint16_t *out, uint32_t count);
uint32_t FlipBitsPortable(unsigned char *bytes, uint32_t byteCount, int32_t limit, uint32_t state);
uint32_t FillRealCodesPortable(unsigned char *first, unsigned char *second, uint32_t count,
                               int32_t resolution, uint32_t state);
#if TESMO_AVX2_PATH
/* A stream of raw draws kept in AVX2 lanes between calls: Start at a
 * state, then each Next hands out the following count draws (count a
 * multiple of 32). */
struct RawLanes {
    alignas(32) uint32_t y[32];
};
void RawLanesStart(RawLanes &lanes, uint32_t state);
void RawLanesNext(RawLanes &lanes, uint16_t *out, uint32_t count);
uint32_t RawDrawsAvx2(uint32_t state, uint16_t *out, uint32_t count);
uint32_t FlipBitsAvx2(unsigned char *bytes, uint32_t byteCount, int32_t limit, uint32_t state);
uint32_t FillRealCodesAvx2(unsigned char *first, unsigned char *second, uint32_t count,
                           int32_t resolution, uint32_t state);
#endif

/* The first i < count with draws[i] <= limit, or count. */
uint32_t FirstAtMost(const uint16_t *draws, uint32_t count, int32_t limit);

/* Raw draws handed out one at a time from a batch of 128, for the
 * operators whose draw count depends on the draws (crossover cuts,
 * integer retries, enum pairs).  State() is the generator state after the
 * last draw handed out. */
class DrawReader {
public:
    /* Nothing is drawn until the first Next(). */
    DrawReader(Path path, uint32_t state) : path_(path), base_(state), next_(0), size_(0) {}
    uint32_t Next() {
        if (next_ == size_) Refill();
        return buffer_[next_++];
    }
    /* IndexDraw and DistinctPairDraw on the reader's draws. */
    uint32_t Index(uint32_t n) { return (n * Next()) >> 15; }
    void DistinctPair(uint32_t n, uint32_t *a, uint32_t *b) {
        *a = Index(n);
        do *b = Index(n);
        while (*b == *a);
    }
    uint32_t State() const { return AdvanceState(base_, next_); }
    /* Firing trials, one draw each, that fire when the draw is at most
     * limit: of the next count draws, the number before the first that
     * fires, that one used too; count, all used, when none fires.  The
     * draws are compared a group at a time (FirstAtMost). */
    uint32_t SkipToFiring(int32_t limit, uint32_t count) {
        uint32_t skipped = 0;
        while (skipped < count) {
            if (next_ == size_) Refill();
            const uint32_t left = count - skipped, ready = size_ - next_;
            const uint32_t look = ready < left ? ready : left;
            const uint32_t at = FirstAtMost(buffer_ + next_, look, limit);
            if (at < look) {
                next_ += at + 1;
                return skipped + at;
            }
            next_ += look;
            skipped += look;
        }
        return count;
    }

private:
    static constexpr uint32_t kBatch = 128;
    void Refill() {
        base_ = AdvanceState(base_, size_);
        RawDraws(path_, base_, buffer_, kBatch);
        next_ = 0;
        size_ = kBatch;
    }
    Path path_;
    uint32_t base_; /* state before buffer_[0] */
    uint32_t next_, size_;
    uint16_t buffer_[kBatch];
};

} // namespace tesmo::fast

#endif
