/*
 * calls.h - every exported operation by value, for tests that make many
 * calls with literal arguments: call::MakePopulation(0, 4) in place of two
 * locals and ::MakePopulation(&p, &n).
 *
 * One helper, call::ByValue, does it for every operation of the header
 * (the list the build generates, tesmo32_exports.h): each argument is given
 * as the value of an input (copied, and its copy's address passed, as a
 * host does), as a pointer of the parameter's own type (an output, passed
 * through), or as a braced list or vector for an array input.  The call
 * returns the operation's status.  Outputs are never hidden: a value
 * given where the library writes is written to the copy and lost, so a
 * test that reads an output passes its address.
 *
 * Also here: the setters with bit-pattern floats (call::bits), and
 * Digest, the 64-bit FNV-1a hash that the golden and fast-path tests fold
 * statuses and values into.
 */
#ifndef TESMO_TEST_CALLS_H
#define TESMO_TEST_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "tesmo32.h"
#include "tesmo32_exports.h"

namespace call {

/* One argument of a parameter T * (T may be const): a value, an address
 * of T, or an array.  It lives until the call's statement ends, so the
 * address it hands over stays valid during the call. */
template <class T> class Arg {
    using Value = std::remove_const_t<T>;

public:
    Arg(Value v) : value_(v), at_(&value_) {}
    template <class Q>
        requires(std::is_same_v<Q, T *> || std::is_same_v<Q, Value *> || std::is_null_pointer_v<Q>)
    Arg(Q address) : at_(address) {}
    Arg(std::initializer_list<Value> array) : array_(array), at_(array_.data()) {}
    Arg(const std::vector<Value> &array) : array_(array), at_(array_.data()) {}
    Arg(const Arg &) = delete;
    Arg &operator=(const Arg &) = delete;
    T *At() const { return at_; }

private:
    Value value_{};
    std::vector<Value> array_;
    T *at_;
};

/* An operation of the interface, called with Arg arguments. */
template <class F> struct ByValue;
template <class... P> struct ByValue<int16_t(TESMO_CALL *)(P *...)> {
    int16_t(TESMO_CALL *op)(P *...);
    int16_t operator()(Arg<P>... args) const { return op(args.At()...); }
};
/* An operation with an argument that is not an address (SetMessageHook's
 * function) is called as it is. */
template <class R, class... P> struct ByValue<R(TESMO_CALL *)(P...)> {
    R(TESMO_CALL *op)(P...);
    R operator()(P... args) const { return op(args...); }
};

#define TESMO_CALL_BY_VALUE(name, argc) inline constexpr ByValue<decltype(&::name)> name{&::name};
TESMO_EXPORTS(TESMO_CALL_BY_VALUE)
#undef TESMO_CALL_BY_VALUE

/* Each of the 14 operations that change population p, called once with
 * arguments that pass on a population of 4 or more (gene 0 of each
 * family, in range), in the header's order; their statuses, for a test
 * that expects every one refused (a bad number, a busy population).  On a
 * population that takes them they kill it first, so nothing else runs. */
inline std::vector<int16_t> EveryChange(int16_t p) {
    float pool[8] = {0};
    uint16_t symbols[8] = {0};
    return {
        KillPopulation(p),
        MakeChromosome(p, 0, 1, 1.0f, 0.0f, 0),
        PutChromosome(p, 0, 0, 0.5f),
        MakeChromosomePool(p, 0, 1, 1, 1.0f, 0.0f),
        PutChromosomePool(p, 0, 0, pool),
        MakeEnumChromosome(p, 0, 2, 2, 1),
        PutEnumChromosome(p, 0, 0, symbols),
        PutFitness(p, 0, 0.5f),
        SetStrategy(p, 1, 1.0f, 0.5f),
        SetOperators(p, 1, 0.5f, 0.5f),
        SetEnumOperators(p, 1, 0.5f, 0.5f),
        SetDiversity(p, 0.5f, 0.5f),
        SetExtinction(p, 1, 0.5f),
        Reproduce(p),
    };
}

/* The setters with their float arguments as bit patterns, so that NaN
 * payloads and both zeros arrive exactly as written. */
namespace bits {
inline float Float(uint32_t b) { float f; std::memcpy(&f, &b, 4); return f; }
inline int16_t SetStrategy(int16_t p, int16_t s, uint32_t gap, uint32_t scaling) {
    return call::SetStrategy(p, s, Float(gap), Float(scaling));
}
inline int16_t SetOperators(int16_t p, int16_t k, uint32_t cross, uint32_t mut) {
    return call::SetOperators(p, k, Float(cross), Float(mut));
}
inline int16_t SetEnumOperators(int16_t p, int16_t k, uint32_t cross, uint32_t mut) {
    return call::SetEnumOperators(p, k, Float(cross), Float(mut));
}
inline int16_t SetDiversity(int16_t p, uint32_t prob, uint32_t amp) {
    return call::SetDiversity(p, Float(prob), Float(amp));
}
inline int16_t SetExtinction(int16_t p, int16_t t, uint32_t rate) {
    return call::SetExtinction(p, t, Float(rate));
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
