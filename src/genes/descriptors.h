/*
 * descriptors.h - the gene descriptors kept inside both storage blocks.
 *
 * Each block reserves fixed tables of 5000 chromosome, 200 pool and 2000
 * enum descriptors when the population is made, so declaring a gene never
 * moves a table.  The layouts are natural-aligned 36, 20 and 12 bytes: the
 * table sizes (180000, 4000, 24000 bytes) and so every offset in a block
 * depend on them.  Descriptors are written once, in both blocks alike, by
 * the declaring operation and never change.
 */
#ifndef TESMO_GENES_DESCRIPTORS_H
#define TESMO_GENES_DESCRIPTORS_H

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

} // namespace tesmo

#endif
