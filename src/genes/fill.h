/*
 * fill.h - random initial codes of real genes, shared by scalar chromosomes
 * and pools.  Every code of the width is equally likely: 8-bit codes take
 * the low byte of one draw; each 16-bit half takes its top bit from one
 * draw and its low 15 bits from the next, low half before high half.
 */
#ifndef TESMO_GENES_FILL_H
#define TESMO_GENES_FILL_H

#include "limits.h"
#include "population/descriptors.h"
#include "random/random.h"

namespace tesmo {

inline uint32_t RandomRealCode(int32_t resolution) {
    if (resolution == Resolution8) return ByteDraw();
    if (resolution == Resolution16) return Code16Draw();
    return Code32Draw();
}

} // namespace tesmo

#endif
