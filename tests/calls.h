/*
 * calls.h - the exported operations by value, for tests that make many
 * calls with literal arguments.  Each wrapper passes its arguments by
 * address, as a host does, and returns the operation's status; it is named
 * after the operation, in namespace call: call::MakePopulation(0, 4).
 *
 * Also here: Digest, the 64-bit FNV-1a hash that the golden and fast-path
 * tests fold statuses and values into.
 */
#ifndef TESMO_TEST_CALLS_H
#define TESMO_TEST_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tesmo32.h"

namespace call {

inline int16_t MakePopulation(int16_t p, int16_t n) { return ::MakePopulation(&p, &n); }
inline int16_t KillPopulation(int16_t p) { return ::KillPopulation(&p); }
inline int16_t SetGenSeed(int16_t seed) { return ::SetGenSeed(&seed); }

inline int16_t MakeChromosome(int16_t p, int16_t c, int16_t res, float hi, float lo,
                              int16_t integer) {
    return ::MakeChromosome(&p, &c, &res, &hi, &lo, &integer);
}
inline int16_t GetChromosome(int16_t p, int16_t i, int16_t c, float *v) {
    return ::GetChromosome(&p, &i, &c, v);
}
inline int16_t PutChromosome(int16_t p, int16_t i, int16_t c, float v) {
    return ::PutChromosome(&p, &i, &c, &v);
}

inline int16_t MakeChromosomePool(int16_t p, int16_t q, int16_t count, int16_t res, float hi,
                                  float lo) {
    return ::MakeChromosomePool(&p, &q, &count, &res, &hi, &lo);
}
inline int16_t GetChromosomePool(int16_t p, int16_t i, int16_t q, float *v) {
    return ::GetChromosomePool(&p, &i, &q, v);
}
inline int16_t PutChromosomePool(int16_t p, int16_t i, int16_t q, std::vector<float> v) {
    return ::PutChromosomePool(&p, &i, &q, v.data());
}

inline int16_t MakeEnumChromosome(int16_t p, int16_t e, uint16_t values, int16_t length,
                                  int16_t kind) {
    return ::MakeEnumChromosome(&p, &e, &values, &length, &kind);
}
inline int16_t GetEnumChromosome(int16_t p, int16_t i, int16_t e, uint16_t *v) {
    return ::GetEnumChromosome(&p, &i, &e, v);
}
inline int16_t PutEnumChromosome(int16_t p, int16_t i, int16_t e, std::vector<uint16_t> v) {
    return ::PutEnumChromosome(&p, &i, &e, v.data());
}
inline int16_t GetEnumChromosomeParm(int16_t p, int16_t e, uint16_t *values, uint16_t *length) {
    return ::GetEnumChromosomeParm(&p, &e, values, length);
}

/* The setters with their float arguments as bit patterns, so that NaN
 * payloads and both zeros arrive exactly as written. */
namespace bits {
inline float Float(uint32_t b) { float f; std::memcpy(&f, &b, 4); return f; }
inline int16_t SetStrategy(int16_t p, int16_t s, uint32_t gap, uint32_t scaling) {
    float g = Float(gap), c = Float(scaling);
    return ::SetStrategy(&p, &s, &g, &c);
}
inline int16_t SetOperators(int16_t p, int16_t k, uint32_t cross, uint32_t mut) {
    float c = Float(cross), m = Float(mut);
    return ::SetOperators(&p, &k, &c, &m);
}
inline int16_t SetEnumOperators(int16_t p, int16_t k, uint32_t cross, uint32_t mut) {
    float c = Float(cross), m = Float(mut);
    return ::SetEnumOperators(&p, &k, &c, &m);
}
inline int16_t SetDiversity(int16_t p, uint32_t prob, uint32_t amp) {
    float a = Float(prob), b = Float(amp);
    return ::SetDiversity(&p, &a, &b);
}
inline int16_t SetExtinction(int16_t p, int16_t t, uint32_t rate) {
    float r = Float(rate);
    return ::SetExtinction(&p, &t, &r);
}
} // namespace bits

} // namespace call

/* FNV-1a, 64 bits. */
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void *p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= ((const unsigned char *)p)[i];
            h *= 1099511628211ull;
        }
    }
    void Status(int16_t s) { Bytes(&s, 2); }
    void Float(float f) { Bytes(&f, 4); }
    template <class T> void Value(T v) { Bytes(&v, sizeof v); }
};

#endif
