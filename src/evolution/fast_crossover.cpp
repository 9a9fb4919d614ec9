/*
 * fast_crossover.cpp - pool crossover on batched draws (portable path),
 * and its dispatcher.
 *
 * The portable crossover walks the elements as the plain routine does,
 * but its draws come from a DrawReader (eight generator chains side by
 * side) and its firing test is one integer compare against the limit of
 * ChanceLimit instead of a multiplication and a double compare.  The AVX2
 * twin in fast_crossover_avx2.cpp solves the firing/cut chain 64 draws at
 * a time instead (CutDraws).
 */
#include "limits.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"

#include <cstring>

namespace tesmo::fast {

/* One draw after another from a state of its own: for short runs, where
 * starting a batch costs more than the draws it would save. */
class SerialDraws {
public:
    explicit SerialDraws(uint32_t state) : state_(state) {}
    uint32_t Next() {
        state_ = state_ * kRandomMultiplier + kRandomIncrement;
        return RawOfState(state_);
    }
    uint32_t State() const { return state_; }
private:
    uint32_t state_;
};

/* The walk for one code width and draw source: fixed-size loads and
 * stores, no call. */
template <class Code, class Draws>
static uint32_t CrossWalk(unsigned char *child, const unsigned char *a, const unsigned char *b,
                          uint32_t count, int32_t limit, Draws &draws) {
    constexpr uint32_t bits = 8 * sizeof(Code);
    constexpr uint32_t shift = CutShift(sizeof(Code));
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

template <class Draws>
static uint32_t CrossWalkAny(unsigned char *child, const unsigned char *a, const unsigned char *b,
                             uint32_t count, uint32_t codeBytes, int32_t limit, Draws &draws) {
    if (codeBytes == 1) return CrossWalk<uint8_t>(child, a, b, count, limit, draws);
    if (codeBytes == 2) return CrossWalk<uint16_t>(child, a, b, count, limit, draws);
    return CrossWalk<uint32_t>(child, a, b, count, limit, draws);
}

uint32_t CrossRunPortable(unsigned char *child, const unsigned char *a, const unsigned char *b,
                          uint32_t count, uint32_t codeBytes, int32_t limit, uint32_t state) {
    DrawReader draws(Path::Portable, state);
    return CrossWalkAny(child, a, b, count, codeBytes, limit, draws);
}

uint32_t CrossRunShort(unsigned char *child, const unsigned char *a, const unsigned char *b,
                       uint32_t count, uint32_t codeBytes, int32_t limit, uint32_t state) {
    SerialDraws draws(state);
    return CrossWalkAny(child, a, b, count, codeBytes, limit, draws);
}

uint32_t CrossRun(Path path, unsigned char *child, const unsigned char *a, const unsigned char *b,
                  uint32_t count, uint32_t codeBytes, int32_t limit, uint32_t state) {
    if (count <= kShortCrossRun) return CrossRunShort(child, a, b, count, codeBytes, limit, state);
#if TESMO_AVX2_PATH
    if (path == Path::Avx2) return CrossRunAvx2(child, a, b, count, codeBytes, limit, state);
#endif
    (void)path;
    return CrossRunPortable(child, a, b, count, codeBytes, limit, state);
}

} // namespace tesmo::fast
