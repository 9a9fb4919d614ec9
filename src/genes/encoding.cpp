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

IntegerBounds DeriveIntegerBounds(float upper, float lower) {
    return IntegerBoundsOf((int32_t)std::floor((double)lower + 0.99999),
                           (int32_t)std::ceil((double)upper - 0.99999));
}

} // namespace tesmo
