/*
 * fast_crossover.cpp - pool crossover on batched draws (portable path),
 * and its dispatcher.
 *
 * The portable crossover walks the elements as the plain routine does,
 * but its draws come from a DrawReader (eight generator chains side by
 * side) and its firing test is one integer compare against the limit of
 * ChanceLimit instead of a multiplication and a double compare.  The AVX2
 * twin in fast_crossover_avx2.cpp solves the firing/cut chain 64 draws at
 * a time instead (CutDraws), and so does the short run of every path (up
 * to kShortCrossRun elements, as in a small pool): its draws are made at
 * once from the jump table, since the serial chain of the generator and
 * a mispredicted branch per element were its whole cost.
 */
#include "limits.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"

#include <cstring>

namespace tesmo::fast {

/* The walk for one code width and draw source: fixed-size loads and
 * stores, no call. */
template <class Code, class Draws>
static uint32_t CrossWalk(unsigned char *child, const unsigned char *old, const unsigned char *a,
                          const unsigned char *b, uint32_t count, int32_t limit, Draws &draws) {
    constexpr uint32_t bits = 8 * sizeof(Code);
    constexpr uint32_t shift = CutShift(sizeof(Code));
    if (old != child) std::memcpy(child, old, count * sizeof(Code));
    for (uint32_t j = 0; j < count; ++j) {
        if ((int32_t)draws.Next() > limit) continue;
        const uint32_t cut = draws.Next() >> shift;
        Code ca, cb;
        std::memcpy(&ca, a + j * sizeof(Code), sizeof(Code));
        std::memcpy(&cb, b + j * sizeof(Code), sizeof(Code));
        const Code mixed = (Code)MixCodes(ca, cb, cut, bits);
        std::memcpy(child + j * sizeof(Code), &mixed, sizeof(Code));
    }
    return draws.State();
}

uint32_t CrossRunPortable(unsigned char *child, const unsigned char *old, const unsigned char *a,
                          const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                          uint32_t state) {
    DrawReader draws(Path::Portable, state);
    if (codeBytes == 1) return CrossWalk<uint8_t>(child, old, a, b, count, limit, draws);
    if (codeBytes == 2) return CrossWalk<uint16_t>(child, old, a, b, count, limit, draws);
    return CrossWalk<uint32_t>(child, old, a, b, count, limit, draws);
}

/* The short run's walk for one code width and firing word: the chain
 * solved by CutDraws; each element's firing draw is the next draw that is
 * not a cut, found by clearing the lowest bit; and its mix is a select,
 * not a branch (the firing test goes either way at random). */
template <class Code, class Word>
static uint32_t ShortWalk(unsigned char *child, const unsigned char *old, const unsigned char *a,
                          const unsigned char *b, uint32_t count, const uint16_t *raw, Word fires) {
    constexpr uint32_t bits = 8 * sizeof(Code);
    constexpr uint32_t shift = CutShift(sizeof(Code));
    uint32_t carry;
    Word elements = (Word)~CutDraws<Word>(fires, 0, &carry);
    uint32_t d = 0;
    for (uint32_t j = 0; j < count; ++j) {
        if constexpr (sizeof(Word) == 4) d = (uint32_t)__builtin_ctz(elements);
        else d = (uint32_t)__builtin_ctzll(elements);
        elements &= (Word)(elements - 1);
        /* All ones when the element's draw fired. */
        const uint32_t fired = 0u - (uint32_t)((fires >> d) & 1u);
        Code ca, cb, o;
        std::memcpy(&ca, a + j * sizeof(Code), sizeof(Code));
        std::memcpy(&cb, b + j * sizeof(Code), sizeof(Code));
        std::memcpy(&o, old + j * sizeof(Code), sizeof(Code));
        /* The element's cut: the draw after a firing one (d + 1 < 2 count). */
        const uint32_t mixed = MixCodes(ca, cb, raw[d + 1] >> shift, bits);
        const Code v = (Code)(o ^ ((o ^ mixed) & fired));
        std::memcpy(child + j * sizeof(Code), &v, sizeof(Code));
    }
    /* The last element's firing draw, and its cut when it fired. */
    return d + 1 + (uint32_t)((fires >> d) & 1u);
}

/* A word of 32 firing bits covers up to 16 elements: cheaper on i686,
 * where a 64-bit word is two registers. */
template <class Code>
static uint32_t ShortWalkOf(unsigned char *child, const unsigned char *old, const unsigned char *a,
                            const unsigned char *b, uint32_t count, const uint16_t *raw,
                            uint64_t fires) {
    if (count <= 16) return ShortWalk<Code, uint32_t>(child, old, a, b, count, raw, (uint32_t)fires);
    return ShortWalk<Code, uint64_t>(child, old, a, b, count, raw, fires);
}

uint32_t CrossShortDraws(unsigned char *child, const unsigned char *old, const unsigned char *a,
                         const unsigned char *b, uint32_t count, uint32_t codeBytes,
                         const uint16_t *raw, uint64_t fires) {
    if (count == 0) return 0;
    if (codeBytes == 1) return ShortWalkOf<uint8_t>(child, old, a, b, count, raw, fires);
    if (codeBytes == 2) return ShortWalkOf<uint16_t>(child, old, a, b, count, raw, fires);
    return ShortWalkOf<uint32_t>(child, old, a, b, count, raw, fires);
}

uint32_t CrossShortWalk(unsigned char *child, const unsigned char *old, const unsigned char *a,
                        const unsigned char *b, uint32_t count, uint32_t codeBytes,
                        const uint16_t *raw, uint64_t fires, uint32_t state) {
    return kJumps.small[CrossShortDraws(child, old, a, b, count, codeBytes, raw, fires)].Apply(state);
}

uint32_t CrossRunShort(unsigned char *child, const unsigned char *old, const unsigned char *a,
                       const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                       uint32_t state) {
    /* Every draw the run can take, two per element at most, from the jump
     * table: independent multiply-adds instead of the generator's chain. */
    uint16_t raw[2 * kShortCrossRun];
    uint64_t fires = 0;
    for (uint32_t i = 0; i < 2 * count; ++i) {
        raw[i] = (uint16_t)RawOfState(kJumps.small[i + 1].Apply(state));
        fires |= (uint64_t)((int32_t)raw[i] <= limit) << i;
    }
    return CrossShortWalk(child, old, a, b, count, codeBytes, raw, fires, state);
}

uint32_t CrossRun(Path path, unsigned char *child, const unsigned char *old, const unsigned char *a,
                  const unsigned char *b, uint32_t count, uint32_t codeBytes, int32_t limit,
                  uint32_t state) {
#if TESMO_AVX2_PATH
    if (path == Path::Avx2)
        return count <= kShortCrossRun
                   ? CrossRunShortAvx2(child, old, a, b, count, codeBytes, limit, state)
                   : CrossRunAvx2(child, old, a, b, count, codeBytes, limit, state);
#endif
    if (count <= kShortCrossRun) return CrossRunShort(child, old, a, b, count, codeBytes, limit, state);
    (void)path;
    return CrossRunPortable(child, old, a, b, count, codeBytes, limit, state);
}

} // namespace tesmo::fast
