/*
 * descriptors.h - the gene descriptors kept inside both storage blocks.
 *
 * Each block reserves fixed tables of 5000 chromosome, 200 pool and 2000
 * enum descriptors when the population is made, so declaring a gene never
 * moves a table.  The layouts are natural-aligned 36, 20 and 12 bytes: the
 * table sizes (180000, 4000, 24000 bytes) and so every offset in a block
 * depend on them.  Descriptors are written once, in both blocks alike, by
 * the declaring operation or a load, and never change.  The integer range
 * of an integer chromosome is set here too (SetIntegerBounds), so that a
 * declaration and a load fill it by one routine.
 */
#ifndef TESMO_POPULATION_DESCRIPTORS_H
#define TESMO_POPULATION_DESCRIPTORS_H

#include <cmath>
#include <cstdint>

#include "limits.h"

namespace tesmo {

struct ChromosomeDescriptor {
    float maxValue;     /* real chromosome's upper bound, bit for bit; 0 for integers */
    float minValue;     /* real chromosome's lower bound; 0 for integers */
    int32_t resolution; /* always 2 for an integer chromosome */
    int32_t isInteger;
    int32_t intMax;
    int32_t intMin;
    int32_t intBits;    /* bits needed to write intSpan */
    uint16_t intSpan;   /* intMax - intMin; every stored code is at most this */
    int32_t dataOffset; /* the code column, N codes of the width */
};

struct PoolDescriptor {
    int32_t elementCount;
    float maxValue;
    float minValue;
    int32_t resolution;
    int32_t dataOffset; /* N x elementCount codes, individual-major */
};

struct EnumDescriptor {
    uint16_t valueCount;
    uint16_t length;
    int32_t kind;       /* consulted only when the chromosome is filled */
    int32_t dataOffset; /* N x length 16-bit symbols, individual-major */
};

static_assert(sizeof(ChromosomeDescriptor) == 36);
static_assert(sizeof(PoolDescriptor) == 20);
static_assert(sizeof(EnumDescriptor) == 12);

constexpr uint32_t kChromosomeTableBytes = kMaxChromosomes * sizeof(ChromosomeDescriptor);
constexpr uint32_t kPoolTableBytes = kMaxPools * sizeof(PoolDescriptor);
constexpr uint32_t kEnumTableBytes = kMaxEnums * sizeof(EnumDescriptor);

/* The integer range of an integer chromosome: intMin <= intMax, a span
 * that fits 16 bits, and the bits needed to write the span.  A declaration
 * derives it from real bounds (genes/encoding.h, DeriveIntegerBounds); a
 * loaded image brings intMin and intMax back themselves. */
struct IntegerBounds {
    int32_t intMin, intMax, intBits;
    uint16_t intSpan;
};

inline IntegerBounds IntegerBoundsOf(int32_t intMin, int32_t intMax) {
    IntegerBounds b;
    b.intMin = intMin;
    b.intMax = intMax;
    b.intSpan = (uint16_t)(intMax - intMin);
    /* Count the powers of two 1, 2, 4, ... that do not exceed the span. */
    b.intBits = 0;
    for (uint32_t power = 1; b.intBits < 32 && power <= b.intSpan; power <<= 1) ++b.intBits;
    return b;
}

/* Makes d an integer chromosome of the bounds b, as MakeChromosome and a
 * load declare one. */
inline void SetIntegerBounds(ChromosomeDescriptor &d, const IntegerBounds &b) {
    d.isInteger = 1;
    d.intMin = b.intMin;
    d.intMax = b.intMax;
    d.intSpan = b.intSpan;
    d.intBits = b.intBits;
}

/* ---- What a declaration accepts --------------------------------------------
 * One routine per rule, called by the declaring operation and by the loader
 * (image_load.cpp), which accepts a gene record exactly when a declaration
 * could have made it.  Counts arrive as the declaration's 16-bit argument
 * or the image's 32-bit field, so the rules take them as int64_t. */

/* A real chromosome's or a pool's bounds: finite, lower below upper.
 * Non-finite bounds would decode to NaN and encode NaN to a code. */
inline bool RealRangeAccepted(float upper, float lower) {
    return lower < upper && std::isfinite(lower) && std::isfinite(upper);
}

/* A code width: 8, 16 or 32 bits. */
inline bool ResolutionAccepted(int64_t resolution) {
    return resolution >= Resolution8 && resolution <= Resolution32;
}

/* Every integer chromosome has 16-bit codes, whatever resolution it was
 * declared with. */
constexpr int32_t kIntegerResolution = Resolution16;

/* An integer chromosome's range: within kMinIntegerBound..kMaxIntegerBound,
 * intMin <= intMax.  A declaration derives it (DeriveIntegerBounds) from
 * real bounds within the same limits and at least 1.0 apart. */
inline bool IntegerRangeAccepted(int64_t intMin, int64_t intMax) {
    return intMin >= kMinIntegerBound && intMin <= intMax && intMax <= kMaxIntegerBound;
}

/* A pool's element count, 1..10000. */
inline bool PoolLengthAccepted(int64_t count) { return count >= 1 && count <= kMaxPoolElements; }

/* An enum chromosome's number of values (2..65535), length (2..500) and
 * kind (0 or 1). */
inline bool EnumValueCountAccepted(int64_t values) { return values >= 2 && values <= 65535; }
inline bool EnumLengthAccepted(int64_t length) {
    return length >= kMinEnumLength && length <= kMaxEnumLength;
}
inline bool EnumKindAccepted(int64_t kind) { return kind == 0 || kind == 1; }

} // namespace tesmo

#endif
