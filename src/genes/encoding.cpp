/*
 * encoding.cpp - the integer bounds of an integer chromosome.
 *
 * intMin is the smallest integer not below the lower bound by 0.00001 or
 * more, intMax the largest not above the upper bound by as much, so bounds
 * that are integers up to float noise keep their integer.
 */
#include "genes/encoding.h"

#include <cmath>

namespace tesmo {

IntegerBounds IntegerBoundsOf(int32_t intMin, int32_t intMax) {
    IntegerBounds b;
    b.intMin = intMin;
    b.intMax = intMax;
    b.intSpan = (uint16_t)(intMax - intMin);
    /* Count the powers of two 1, 2, 4, ... that do not exceed the span. */
    b.intBits = 0;
    for (uint32_t power = 1; b.intBits < 32 && power <= b.intSpan; power <<= 1) ++b.intBits;
    return b;
}

IntegerBounds DeriveIntegerBounds(float upper, float lower) {
    return IntegerBoundsOf((int32_t)std::floor((double)lower + 0.99999),
                           (int32_t)std::ceil((double)upper - 0.99999));
}

} // namespace tesmo
