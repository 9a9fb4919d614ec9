/*
 * encoding.h - codes and values of scalar chromosomes and pool elements.
 *
 * A real gene stores an unsigned code of 8, 16 or 32 bits mapped linearly
 * onto [minValue, maxValue]; an integer gene stores its distance from intMin
 * as a 16-bit code that never exceeds intSpan.  Decoding multiplies by the
 * stored reciprocal of the code range in double precision and rounds once
 * to single; encoding takes the nearest code, halves up.  The same rules
 * serve GetChromosome/PutChromosome, the pools and the diversity mutation,
 * so they live here once.
 *
 * Codes in a column are loaded and stored through memcpy: columns of
 * different widths follow each other, so a 16- or 32-bit code may sit at any
 * byte offset.
 */
#ifndef TESMO_GENES_ENCODING_H
#define TESMO_GENES_ENCODING_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "population/descriptors.h"

namespace tesmo {

/* Encoding scale S and decoding factor K of each resolution (index 1..3). */
constexpr double kEncodeScale[4] = {0.0, 255.0, 65535.0, 4294967295.0};
constexpr double kDecodeFactor[4] = {0.0, 1.0 / 255.0, 1.0 / 65535.0, 1.0 / 4294967295.0};

inline uint32_t LoadCode(const unsigned char *p, uint32_t bytes) {
    if (bytes == 1) return *p;
    if (bytes == 2) { uint16_t c; std::memcpy(&c, p, 2); return c; }
    uint32_t c; std::memcpy(&c, p, 4); return c;
}

inline void StoreCode(unsigned char *p, uint32_t bytes, uint32_t code) {
    if (bytes == 1) { *p = (unsigned char)code; return; }
    if (bytes == 2) { uint16_t c = (uint16_t)code; std::memcpy(p, &c, 2); return; }
    std::memcpy(p, &code, 4);
}

/* Truncate a double in [0, 4294967296) toward zero, without relying on a
 * 64-bit conversion instruction the 32-bit target lacks. */
inline uint32_t TruncateToCode(double x) {
    if (x >= 2147483648.0) return (uint32_t)(int32_t)(x - 2147483648.0) + 0x80000000u;
    return (uint32_t)(int32_t)x;
}

/* ((max - min) * c) * K + min in double, rounded once to single, then
 * kept at or below maxValue.  When the bounds differ widely in magnitude,
 * max - min is itself rounded and the sum can land above the range (bounds
 * -0.0223497599 and -2.46319609e-22 decode the largest code as 0), which
 * the host could not put back.  It cannot land below: minValue plus a
 * product that is not negative rounds to minValue or more. */
inline float DecodeReal(float maxValue, float minValue, int32_t resolution, uint32_t code) {
    double v = ((double)maxValue - (double)minValue) * (double)code * kDecodeFactor[resolution] +
               (double)minValue;
    float f = (float)v;
    return f > maxValue ? maxValue : f;
}

/* The nearest code of v, halves up; v within [minValue, maxValue]. */
inline uint32_t EncodeReal(float maxValue, float minValue, int32_t resolution, float v) {
    double ratio = ((double)v - (double)minValue) / ((double)maxValue - (double)minValue);
    return TruncateToCode(ratio * kEncodeScale[resolution] + 0.5);
}

/* v - intMin truncated toward zero; v within [intMin, intMax]. */
inline uint32_t EncodeInteger(int32_t intMin, float v) {
    return (uint32_t)(int32_t)((double)v - (double)intMin);
}

inline float DecodeInteger(int32_t intMin, uint32_t code) { return (float)((int32_t)code + intMin); }

/* Decode a scalar chromosome's code by its kind. */
inline float DecodeChromosome(const ChromosomeDescriptor &d, uint32_t code) {
    return d.isInteger ? DecodeInteger(d.intMin, code)
                       : DecodeReal(d.maxValue, d.minValue, d.resolution, code);
}

/* Encode a value of a scalar chromosome by its kind; v within its range. */
inline uint32_t EncodeChromosome(const ChromosomeDescriptor &d, float v) {
    return d.isInteger ? EncodeInteger(d.intMin, v)
                       : EncodeReal(d.maxValue, d.minValue, d.resolution, v);
}

/* The range tests of the Puts, in double precision over closed ranges: an
 * integer chromosome's range is [intMin, intMax], not its declared bounds.
 * A NaN passes no ordered test, so it is refused explicitly. */
inline bool ChromosomeValueFits(const ChromosomeDescriptor &d, float v) {
    const double lo = d.isInteger ? (double)d.intMin : (double)d.minValue;
    const double hi = d.isInteger ? (double)d.intMax : (double)d.maxValue;
    return !((double)v > hi || (double)v < lo || std::isnan(v));
}

inline bool PoolValueFits(const PoolDescriptor &d, float v) {
    return !((double)v > (double)d.maxValue || (double)v < (double)d.minValue || std::isnan(v));
}

/* The integer bounds of an integer chromosome from its real bounds
 * (IntegerBounds and the rest of the integer range are in
 * population/descriptors.h, beside the descriptor they fill). */
IntegerBounds DeriveIntegerBounds(float upper, float lower);

} // namespace tesmo

#endif
