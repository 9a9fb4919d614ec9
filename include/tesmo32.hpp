/*
 * tesmo32.hpp - the C++ interface of the TESMO32 genetic-algorithm engine.
 * Copyright (c) 2026 The TESMO32 developers.  MIT licence: see LICENSE.
 *
 * A header-only layer over tesmo32.h for C++17 and C++20 hosts.  It calls
 * the exported operations and nothing else, so it works with every build of
 * the library (libtesmo32.so, both TESMO32.dll builds, the MSVC import
 * library); tesmo32.h stays the one contract, and every behaviour below is
 * the behaviour of the C operation it names.  What it adds:
 *
 *   - tesmo::Status, an enum class of every status, and tesmo::Error, the
 *     exception every refused call throws: the status, the operation's name
 *     and the status's reason in the words of docs/api.md's status table
 *     (tests/docs/check_status_texts.py holds the two to each other).
 *   - tesmo::Population, the owner of one population number (move-only;
 *     KillPopulation when it goes), with typed gene handles (ScalarGene,
 *     PoolGene, EnumGene) that another population refuses, and the whole
 *     population's genes and fitness read and written in one call each.
 *   - tesmo::Points (tour lengths), the generator (seed, state), run files
 *     (docs/format.md) written aside and renamed, durably.
 *   - tesmo::evolve, the run loop with the same names and meanings as the
 *     Python package's evolve(): stop rules, a logbook, checkpoints and an
 *     exact resume, a progress line; tesmo::evolve_islands, islands in one
 *     process by the protocol of docs/guide.md ("Islands"), with
 *     checkpoints the Python package's island runner reads and writes.
 *
 *     tesmo::seed(7);
 *     tesmo::Population pop(200);
 *     auto x = pop.add_pool(10, -5.0f, 5.0f);
 *     auto result = tesmo::evolve(pop, [&](const tesmo::Genes &g, tesmo::View<float> out) {
 *         for (int i = 0; i < g.size(); ++i) out[i] = -sphere(g.row(x, i));
 *     }, tesmo::Options().with_generations(300).with_patience(50));
 *
 * Errors are exceptions: tesmo::Error for a status, std::invalid_argument
 * for a handle of another population or an array of the wrong size,
 * std::runtime_error for a file that cannot be written or read.  Nothing
 * throws through the library: the fitness function is called between
 * operations, never from inside one.
 */
#ifndef TESMO32_HPP
#define TESMO32_HPP

#include "tesmo32.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#  define TESMO_HPP_STD _MSVC_LANG
#else
#  define TESMO_HPP_STD __cplusplus
#endif
#if TESMO_HPP_STD >= 202002L && defined(__has_include)
#  if __has_include(<span>)
#    include <span>
#    define TESMO_HPP_SPAN 1
#  endif
#endif

/* The durable replace of a checkpoint needs three things the C library
 * lacks: creating a file only if it is new, flushing it to the device, and
 * renaming over an existing file.  POSIX has them in <fcntl.h> and
 * <unistd.h>.  On Windows the C runtime's <io.h> has the first two
 * (_commit is FlushFileBuffers); the third is MoveFileExA, declared here
 * exactly as <windows.h> declares it, so that this header need not pull
 * <windows.h> (and its macros) into every host, and a host that includes
 * <windows.h> too sees the same declaration twice, which C++ allows. */
#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <sys/stat.h>
extern "C" __declspec(dllimport) int __stdcall MoveFileExA(const char *existing,
                                                           const char *replacement,
                                                           unsigned long flags);
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace tesmo {

// ===========================================================================
// Statuses and errors
// ===========================================================================

/* Every status of tesmo32.h, by its name without the "Status" prefix. */
enum class Status : std::int16_t {
    Ok = 0, Unavailable = 1, OutOfMemory = 2, BadPopulation = 3, BadPopulationSize = 4,
    BadChromosome = 5, BadResolution = 6, BadIndividual = 7, BadRange = 8,
    ValueOutOfRange = 9, FreeFailed = 10, BadScaling = 11, CannotScale = 12,
    BadCrossoverKind = 13, BadStrategy = 14, BadCrossoverProbability = 15,
    BadMutationProbability = 16, BadGenerationGap = 17, NegativeFitness = 18,
    BadEnumChromosome = 19, BadEnumRange = 20, BadEnumLength = 21, BadEnumKind = 22,
    BadEnumOperatorKind = 23, BadEnumCrossoverProbability = 24,
    BadEnumMutationProbability = 25, NoChromosomes = 26, NoPopulation = 27,
    PopulationBusy = 28, BadPool = 29, BadPoolResolution = 30, BadPoolRange = 31,
    PoolValueOutOfRange = 32, BadPoolLength = 33, BadDiversityProbability = 34,
    BadDiversityAmplitude = 35, BadExtinctionThreshold = 36, BadExtinctionRate = 37,
    OtherThread = 38, BadImage = 39, BufferTooSmall = 40, BadPumpInterval = 41
};

namespace detail {

struct StatusText {
    std::int16_t number;
    const char *name;
    const char *reason;
};

/* The Meaning column of docs/api.md's status table, word for word (its
 * code quotes dropped); tests/docs/check_status_texts.py compares them. */
inline constexpr StatusText status_texts[] = {
    {0, "StatusOk",
     "success"},
    {1, "StatusUnavailable",
     "no free population slot; GetSize selector not 1..4"},
    {2, "StatusOutOfMemory",
     "a storage block could not be created or grown"},
    {3, "StatusBadPopulation",
     "population number outside 0..127 or its slot free; for "
     "MakePopulation, the slot already in use"},
    {4, "StatusBadPopulationSize",
     "population size outside 4..2000"},
    {5, "StatusBadChromosome",
     "scalar chromosome number out of sequence (declaration) or out of "
     "range"},
    {6, "StatusBadResolution",
     "real chromosome resolution not 1, 2 or 3"},
    {7, "StatusBadIndividual",
     "individual outside 0..N-1"},
    {8, "StatusBadRange",
     "chromosome bounds out of order, not finite, or unfit for an "
     "integer chromosome"},
    {9, "StatusValueOutOfRange",
     "value outside the chromosome's closed range, or NaN"},
    {10, "StatusFreeFailed",
     "the platform refused to release a storage block"},
    {11, "StatusBadScaling",
     "scaling multiple not in (1, 100]"},
    {12, "StatusCannotScale",
     "the fitness values are all (nearly) equal, not finite, or too "
     "large to scale: the population may have converged, or no fitness "
     "was put"},
    {13, "StatusBadCrossoverKind",
     "crossover kind not 1"},
    {14, "StatusBadStrategy",
     "strategy not 0 or 1"},
    {15, "StatusBadCrossoverProbability",
     "crossover probability not in [0, 1]"},
    {16, "StatusBadMutationProbability",
     "mutation probability not in [0, 1]"},
    {17, "StatusBadGenerationGap",
     "generation gap not in (0, 1]"},
    {18, "StatusNegativeFitness",
     "a scaled fitness fell below 0"},
    {19, "StatusBadEnumChromosome",
     "enum chromosome number out of sequence (declaration) or out of "
     "range"},
    {20, "StatusBadEnumRange",
     "enum value count below 2"},
    {21, "StatusBadEnumLength",
     "enum length outside 2..500"},
    {22, "StatusBadEnumKind",
     "enum kind not 0 or 1"},
    {23, "StatusBadEnumOperatorKind",
     "enum operator kind not 0 or 1"},
    {24, "StatusBadEnumCrossoverProbability",
     "enum crossover probability not in (0, 1]"},
    {25, "StatusBadEnumMutationProbability",
     "enum mutation probability not in [0, 1]"},
    {26, "StatusNoChromosomes",
     "the population has no gene at all"},
    {27, "StatusNoPopulation",
     "no slot is in use"},
    {28, "StatusPopulationBusy",
     "the population is being worked on by an interrupted call"},
    {29, "StatusBadPool",
     "pool number out of sequence (declaration) or out of range"},
    {30, "StatusBadPoolResolution",
     "pool resolution not 1, 2 or 3"},
    {31, "StatusBadPoolRange",
     "pool bounds out of order or not finite"},
    {32, "StatusPoolValueOutOfRange",
     "a pool value outside the pool's closed range, or NaN"},
    {33, "StatusBadPoolLength",
     "pool element count outside 1..10000"},
    {34, "StatusBadDiversityProbability",
     "diversity probability not in [0, 1]"},
    {35, "StatusBadDiversityAmplitude",
     "diversity amplitude not in [0, 1]"},
    {36, "StatusBadExtinctionThreshold",
     "extinction threshold negative"},
    {37, "StatusBadExtinctionRate",
     "extinction rate not in [0, 1]"},
    {38, "StatusOtherThread",
     "another thread is inside the library; nothing was done"},
    {39, "StatusBadImage",
     "the image is damaged (length, magic, version, checksum) or holds a "
     "count, setting, gene or code that no population can have"},
    {40, "StatusBufferTooSmall",
     "the buffer is smaller than the image; the size needed is written "
     "back"},
    {41, "StatusBadPumpInterval",
     "pump interval below 1"},
};

inline const StatusText *find_status(Status status) noexcept {
    for (const StatusText &t : status_texts)
        if (t.number == static_cast<std::int16_t>(status)) return &t;
    return nullptr;
}

} // namespace detail

/* The status's name as tesmo32.h spells it ("StatusBadPopulation"), or
 * "Status?" for a number the header does not define. */
inline const char *status_name(Status status) noexcept {
    const detail::StatusText *t = detail::find_status(status);
    return t ? t->name : "Status?";
}

/* Why the status is returned, in one line: docs/api.md's words; "" for a
 * number the header does not define. */
inline const char *status_reason(Status status) noexcept {
    const detail::StatusText *t = detail::find_status(status);
    return t ? t->reason : "";
}

/* A TESMO32 operation answered a status other than StatusOk.  what() holds
 * the operation, the status and its reason, as the Python binding says it:
 *
 *     MakePopulation: StatusBadPopulationSize (4): population size outside 4..2000
 *
 * and, after a further ": ", the detail when the thrower knows more (the
 * run loop says which of StatusCannotScale's causes it met). */
class Error : public std::exception {
public:
    Error(Status status, std::string operation, std::string detail = std::string())
        : status_(status), operation_(std::move(operation)), detail_(std::move(detail)) {
        message_ = operation_ + ": " + status_name(status_) + " (" +
                   std::to_string(static_cast<int>(status_)) + ")";
        if (*status_reason(status_)) message_ += std::string(": ") + status_reason(status_);
        if (!detail_.empty()) message_ += ": " + detail_;
    }
    Status status() const noexcept { return status_; }
    const std::string &operation() const noexcept { return operation_; }
    const char *reason() const noexcept { return status_reason(status_); }
    const std::string &detail() const noexcept { return detail_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    Status status_;
    std::string operation_, detail_, message_;
};

/* Throws Error unless status is StatusOk. */
inline void check(std::int16_t status, const char *operation) {
    if (status != StatusOk) throw Error(static_cast<Status>(status), operation);
}

// ===========================================================================
// Arrays: View<T>, a pointer and a size
// ===========================================================================

/* A host array the library reads or writes: a pointer and a count.  Made
 * from a pointer and a size ({data, n}), or from any contiguous container
 * with data() and size() (std::vector, std::array, std::span in C++20);
 * in C++20 it also turns into a std::span.  It owns nothing. */
template <class T>
class View {
public:
    View() noexcept = default;
    View(T *data, std::size_t size) noexcept : data_(data), size_(size) {}
    template <class C,
              class = std::enable_if_t<
                  !std::is_same_v<std::decay_t<C>, View> &&
                  std::is_convertible_v<decltype(std::declval<C &>().data()), T *>>>
    View(C &&container) noexcept : data_(container.data()), size_(container.size()) {}

    T *data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T *begin() const noexcept { return data_; }
    T *end() const noexcept { return data_ + size_; }
    T &operator[](std::size_t i) const noexcept { return data_[i]; }
    /* Elements [offset, offset + count). */
    View sub(std::size_t offset, std::size_t count) const noexcept {
        return View(data_ + offset, count);
    }
    operator View<const T>() const noexcept { return View<const T>(data_, size_); }
#ifdef TESMO_HPP_SPAN
    operator std::span<T>() const noexcept { return std::span<T>(data_, size_); }
#endif

private:
    T *data_ = nullptr;
    std::size_t size_ = 0;
};

namespace detail {

/* The operations take every argument by address and never write through
 * an input, but they are declared without const: the casts are here. */
template <class T>
T *mutable_data(View<const T> v) noexcept { return const_cast<T *>(v.data()); }

inline void need_size(std::size_t have, std::size_t want, const char *what) {
    if (have != want)
        throw std::invalid_argument(std::string("tesmo: ") + what + " holds " +
                                    std::to_string(have) + " elements, " +
                                    std::to_string(want) + " expected");
}

inline std::uint64_t next_identity() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace detail

// ===========================================================================
// Declarations: settings' values and gene handles
// ===========================================================================

/* The code width of a real chromosome or pool (MakeChromosome's and
 * MakeChromosomePool's resolution 1, 2, 3). */
enum class Resolution : std::int16_t { Bits8 = 1, Bits16 = 2, Bits32 = 3 };

/* MakeEnumChromosome's kind: symbols drawn freely, or distinct (a
 * permutation when the length equals the value count). */
enum class EnumKind : std::int16_t { Free = 0, Distinct = 1 };

/* SetStrategy: 1 keeps an elite and breeds the rest, 0 breeds each position
 * with probability gap. */
enum class Strategy : std::int16_t { NoElite = 0, Elite = 1 };

/* SetEnumOperators: one-point crossover, or the mapped crossover that keeps
 * permutations. */
enum class EnumCrossover : std::int16_t { OnePoint = 0, Mapped = 1 };

/* The extinction threshold that turns restarts off (a new population's). */
inline constexpr int extinction_off = 32767;

/* A population's breeding settings, group by group, as its accessors
 * strategy(), operators(), enum_operators(), diversity() and extinction()
 * give them: the values the library holds (a new population's defaults, or
 * a loaded image's), with the names of the Python package's properties. */
struct StrategySettings {
    Strategy strategy;
    float generation_gap;
    float scaling;
};
struct OperatorSettings {
    int kind;  // the crossover kind; 1 is the only one
    float crossover;
    float mutation;
};
struct EnumOperatorSettings {
    EnumCrossover kind;
    float crossover;
    float mutation;
};
struct DiversitySettings {
    float probability;
    float amplitude;
};
struct ExtinctionSettings {
    int threshold;
    float rate;
    /* Whether restarts happen at all. */
    bool on() const noexcept { return threshold != extinction_off; }
};

/* What one call of a setter changes: each field the caller fills is set,
 * each one left empty keeps the population's current value, so
 *
 *     pop.set_operators({.mutation = 0.01f});                     // C++20
 *     pop.set_operators(tesmo::OperatorsChange().with_mutation(0.01f));  // C++17
 *
 * leaves the crossover probability alone, as the Python package's
 * set_operators(mutation=0.01) does.  A struct rather than std::optional
 * parameters because C++ has no keyword arguments: positional optionals
 * would make the caller write an empty {} for every argument before the
 * one meant, and a float could slip into an integer argument unseen; here
 * every value is named at the call, as a designated initializer (C++20)
 * or through the with_ chain of Options (C++17). */
struct StrategyChange {
    std::optional<Strategy> strategy = std::nullopt;
    std::optional<float> generation_gap = std::nullopt;
    std::optional<float> scaling = std::nullopt;
    StrategyChange &with_strategy(Strategy v) { strategy = v; return *this; }
    StrategyChange &with_generation_gap(float v) { generation_gap = v; return *this; }
    StrategyChange &with_scaling(float v) { scaling = v; return *this; }
};
struct OperatorsChange {
    std::optional<int> kind = std::nullopt;
    std::optional<float> crossover = std::nullopt;
    std::optional<float> mutation = std::nullopt;
    OperatorsChange &with_kind(int v) { kind = v; return *this; }
    OperatorsChange &with_crossover(float v) { crossover = v; return *this; }
    OperatorsChange &with_mutation(float v) { mutation = v; return *this; }
};
struct EnumOperatorsChange {
    std::optional<EnumCrossover> kind = std::nullopt;
    std::optional<float> crossover = std::nullopt;
    std::optional<float> mutation = std::nullopt;
    EnumOperatorsChange &with_kind(EnumCrossover v) { kind = v; return *this; }
    EnumOperatorsChange &with_crossover(float v) { crossover = v; return *this; }
    EnumOperatorsChange &with_mutation(float v) { mutation = v; return *this; }
};
struct DiversityChange {
    std::optional<float> probability = std::nullopt;
    std::optional<float> amplitude = std::nullopt;
    DiversityChange &with_probability(float v) { probability = v; return *this; }
    DiversityChange &with_amplitude(float v) { amplitude = v; return *this; }
};
struct ExtinctionChange {
    std::optional<int> threshold = std::nullopt;
    std::optional<float> rate = std::nullopt;
    ExtinctionChange &with_threshold(int v) { threshold = v; return *this; }
    ExtinctionChange &with_rate(float v) { rate = v; return *this; }
};

namespace detail {

/* The population image's layout (docs/format.md), the one place this
 * header names an offset: the header's fields, little-endian, and the gene
 * records of 16 bytes after it (family, resolution or kind, then a, b, c
 * as u32; a pool's element count is c, an enum's value count a and length
 * b).  The library checks every image it takes or writes, so a reader of
 * one from SavePopulation trusts it. */
namespace layout {
inline constexpr std::size_t size = 16, chromosomes = 20, pools = 22, enums = 24,
                             extinction_threshold = 28, strategy = 30, crossover_kind = 32,
                             enum_operator_kind = 34, generation_gap = 36, scaling = 40,
                             crossover = 44, mutation = 48, enum_crossover = 52,
                             enum_mutation = 56, diversity_probability = 60,
                             diversity_amplitude = 64, extinction_rate = 68;
inline constexpr std::size_t header_size = 76, gene_record_size = 16;
inline constexpr std::size_t gene_family = 0, gene_a = 4, gene_b = 8, gene_c = 12;
inline constexpr unsigned pool_family = 3, enum_family = 4;
/* The smallest well-formed image: a header and its CRC-32. */
inline constexpr std::size_t least_size = header_size + 4;

inline unsigned u16(View<const std::uint8_t> image, std::size_t at) {
    return static_cast<unsigned>(image[at] | image[at + 1] << 8);
}
inline std::uint32_t u32(View<const std::uint8_t> image, std::size_t at) {
    return static_cast<std::uint32_t>(u16(image, at)) | static_cast<std::uint32_t>(u16(image, at + 2)) << 16;
}
inline int i16(View<const std::uint8_t> image, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(image, at)));
}
inline float f32(View<const std::uint8_t> image, std::size_t at) {
    std::uint32_t bits = u32(image, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace layout
} // namespace detail

class Population;
class Genes;

/* A scalar chromosome of one population: its number, and which population
 * made it.  Handles are small values, copied freely; every operation that
 * takes one refuses it (std::invalid_argument) unless it belongs to the
 * population (or Genes) it is used on. */
class ScalarGene {
public:
    /* A handle of no population, refused by all of them. */
    ScalarGene() noexcept = default;
    int number() const noexcept { return number_; }

private:
    friend class Population;
    friend class Genes;
    ScalarGene(std::uint64_t owner, int number) noexcept : owner_(owner), number_(number) {}
    std::uint64_t owner_ = 0;
    int number_ = -1;
};

/* A chromosome pool: number and element count. */
class PoolGene {
public:
    PoolGene() noexcept = default;
    int number() const noexcept { return number_; }
    int length() const noexcept { return length_; }

private:
    friend class Population;
    friend class Genes;
    PoolGene(std::uint64_t owner, int number, int length) noexcept
        : owner_(owner), number_(number), length_(length) {}
    std::uint64_t owner_ = 0;
    int number_ = -1, length_ = 0;
};

/* An enum chromosome: number, value count and length. */
class EnumGene {
public:
    EnumGene() noexcept = default;
    int number() const noexcept { return number_; }
    int length() const noexcept { return length_; }
    int value_count() const noexcept { return value_count_; }

private:
    friend class Population;
    friend class Genes;
    EnumGene(std::uint64_t owner, int number, int value_count, int length) noexcept
        : owner_(owner), number_(number), length_(length), value_count_(value_count) {}
    std::uint64_t owner_ = 0;
    int number_ = -1, length_ = 0, value_count_ = 0;
};

/* FindBest's answer. */
struct Best {
    int individual;
    float fitness;
};

// ===========================================================================
// The generator
// ===========================================================================

/* SetGenSeed: restart the library-wide generator from seed (one of 65536
 * reproducible sequences). */
inline void seed(std::int16_t seed_value) {
    check(SetGenSeed(&seed_value), "SetGenSeed");
}

/* GetGenState: the generator's whole state. */
inline std::int32_t generator_state() {
    std::int32_t state = 0;
    check(GetGenState(&state), "GetGenState");
    return state;
}

/* SetGenState: restore a state from generator_state(). */
inline void set_generator_state(std::int32_t state) {
    check(SetGenState(&state), "SetGenState");
}

// ===========================================================================
// Population
// ===========================================================================

/* One population number, owned: MakePopulation (or LoadPopulation) when it
 * is made, KillPopulation when it is killed, destroyed or assigned over.
 * Move-only; a moved-from Population owns nothing (alive() is false) and
 * every call on it but kill() and alive() throws Error(StatusBadPopulation).
 *
 * The object keeps the shape of every gene (pool lengths, enum shapes, read
 * from the image for a loaded population), so reading a whole gene needs
 * no call beyond the one that does the work. */
class Population {
public:
    /* MakePopulation in the lowest free slot (GetNextPopulation). */
    explicit Population(int size) : Population(size, next_free()) {}

    /* MakePopulation in slot number. */
    Population(int size, int number) : identity_(detail::next_identity()) {
        std::int16_t p = to_i16(number), n = to_i16(size);
        check(MakePopulation(&p, &n), "MakePopulation");
        number_ = p;
        size_ = size;
    }

    /* LoadPopulation: the population of an image from save(), in the lowest
     * free slot or in slot number. */
    static Population load(View<const std::uint8_t> image, std::optional<int> number = {}) {
        Population pop;
        pop.identity_ = detail::next_identity();
        pop.adopt(image, number ? *number : next_free());
        return pop;
    }

    Population(Population &&other) noexcept { take(other); }
    Population &operator=(Population &&other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    Population(const Population &) = delete;
    Population &operator=(const Population &) = delete;
    /* KillPopulation; a refusal (another thread inside the library, a call
     * in progress from a message handler) cannot be reported from here and
     * leaves the slot in use: call kill() to see it. */
    ~Population() { release(); }

    /* KillPopulation now; afterwards the object owns nothing.  Killing an
     * object that owns nothing does nothing. */
    void kill() {
        if (number_ < 0) return;
        std::int16_t p = number_;
        check(KillPopulation(&p), "KillPopulation");
        number_ = -1;
    }

    bool alive() const noexcept { return number_ >= 0; }
    /* The slot number, for the C operations; -1 when nothing is owned. */
    int number() const noexcept { return number_; }
    int size() const noexcept { return size_; }
    /* GetPopulParam: generations bred, wrapping at 65536. */
    unsigned generation() const {
        std::uint16_t g, s, c, q, e;
        std::int16_t p = number_;
        check(GetPopulParam(&p, &g, &s, &c, &q, &e), "GetPopulParam");
        return g;
    }

    // --- declarations ------------------------------------------------------

    /* MakeChromosome: the next real chromosome over [lower, upper]. */
    ScalarGene add_scalar(float lower, float upper, Resolution resolution = Resolution::Bits16) {
        return make_chromosome(lower, upper, resolution, 0);
    }
    /* MakeChromosome: the next integer chromosome over the integers of
     * [lower, upper] (16-bit codes). */
    ScalarGene add_integer(int lower, int upper) {
        return make_chromosome(static_cast<float>(lower), static_cast<float>(upper),
                               Resolution::Bits16, 1);
    }
    /* MakeChromosomePool: the next pool of length values in [lower, upper]. */
    PoolGene add_pool(int length, float lower, float upper,
                      Resolution resolution = Resolution::Bits16) {
        std::int16_t p = number_, q = to_i16(static_cast<int>(pool_lengths_.size()));
        std::int16_t count = to_i16(length), r = static_cast<std::int16_t>(resolution);
        check(MakeChromosomePool(&p, &q, &count, &r, &upper, &lower), "MakeChromosomePool");
        pool_lengths_.push_back(length);
        return PoolGene(identity_, q, length);
    }
    /* MakeEnumChromosome: the next enum chromosome of length symbols from
     * 0..value_count-1. */
    EnumGene add_enum(int value_count, int length, EnumKind kind = EnumKind::Distinct) {
        std::int16_t p = number_, e = to_i16(static_cast<int>(enums_.size()));
        std::int16_t n = to_i16(length), k = static_cast<std::int16_t>(kind);
        if (value_count < 0 || value_count > 65535)
            throw Error(Status::BadEnumRange, "MakeEnumChromosome");
        std::uint16_t values = static_cast<std::uint16_t>(value_count);
        check(MakeEnumChromosome(&p, &e, &values, &n, &k), "MakeEnumChromosome");
        enums_.push_back({value_count, length});
        return EnumGene(identity_, e, value_count, length);
    }

    int scalar_count() const noexcept { return scalars_; }
    int pool_count() const noexcept { return static_cast<int>(pool_lengths_.size()); }
    int enum_count() const noexcept { return static_cast<int>(enums_.size()); }
    /* The handle of gene k of a family (for a loaded population, say);
     * std::out_of_range when there is no such gene. */
    ScalarGene scalar(int k) const {
        in_range(k, scalars_, "scalar chromosome");
        return ScalarGene(identity_, k);
    }
    PoolGene pool(int k) const {
        in_range(k, pool_count(), "pool");
        return PoolGene(identity_, k, pool_lengths_[static_cast<std::size_t>(k)]);
    }
    EnumGene enum_gene(int k) const {
        in_range(k, enum_count(), "enum chromosome");
        const Shape &s = enums_[static_cast<std::size_t>(k)];
        return EnumGene(identity_, k, s.value_count, s.length);
    }

    // --- one individual ------------------------------------------------------

    /* GetChromosome / PutChromosome. */
    float get(ScalarGene g, int individual) const {
        own(g.owner_);
        std::int16_t p = number_, i = to_i16(individual), c = to_i16(g.number_);
        float v;
        check(GetChromosome(&p, &i, &c, &v), "GetChromosome");
        return v;
    }
    void put(ScalarGene g, int individual, float value) {
        own(g.owner_);
        std::int16_t p = number_, i = to_i16(individual), c = to_i16(g.number_);
        check(PutChromosome(&p, &i, &c, &value), "PutChromosome");
    }
    /* GetChromosomePool / PutChromosomePool: the length values. */
    std::vector<float> get(PoolGene g, int individual) const {
        std::vector<float> out(static_cast<std::size_t>(g.length_));
        get(g, individual, out);
        return out;
    }
    void get(PoolGene g, int individual, View<float> out) const {
        own(g.owner_);
        detail::need_size(out.size(), static_cast<std::size_t>(g.length_), "the pool's array");
        std::int16_t p = number_, i = to_i16(individual), q = to_i16(g.number_);
        check(GetChromosomePool(&p, &i, &q, out.data()), "GetChromosomePool");
    }
    void put(PoolGene g, int individual, View<const float> values) {
        own(g.owner_);
        detail::need_size(values.size(), static_cast<std::size_t>(g.length_), "the pool's array");
        std::int16_t p = number_, i = to_i16(individual), q = to_i16(g.number_);
        check(PutChromosomePool(&p, &i, &q, detail::mutable_data(values)), "PutChromosomePool");
    }
    /* GetEnumChromosome / PutEnumChromosome: the length symbols. */
    std::vector<std::uint16_t> get(EnumGene g, int individual) const {
        std::vector<std::uint16_t> out(static_cast<std::size_t>(g.length_));
        get(g, individual, out);
        return out;
    }
    void get(EnumGene g, int individual, View<std::uint16_t> out) const {
        own(g.owner_);
        detail::need_size(out.size(), static_cast<std::size_t>(g.length_), "the enum's array");
        std::int16_t p = number_, i = to_i16(individual), e = to_i16(g.number_);
        check(GetEnumChromosome(&p, &i, &e, out.data()), "GetEnumChromosome");
    }
    void put(EnumGene g, int individual, View<const std::uint16_t> symbols) {
        own(g.owner_);
        detail::need_size(symbols.size(), static_cast<std::size_t>(g.length_), "the enum's array");
        std::int16_t p = number_, i = to_i16(individual), e = to_i16(g.number_);
        check(PutEnumChromosome(&p, &i, &e, detail::mutable_data(symbols)), "PutEnumChromosome");
    }

    // --- the whole population: N values, N x length for pools and enums -----

    /* GetAllChromosome / PutAllChromosome. */
    std::vector<float> get_all(ScalarGene g) const {
        std::vector<float> out(static_cast<std::size_t>(size_));
        get_all(g, out);
        return out;
    }
    void get_all(ScalarGene g, View<float> out) const {
        own(g.owner_);
        detail::need_size(out.size(), static_cast<std::size_t>(size_), "the chromosome's array");
        std::int16_t p = number_, c = to_i16(g.number_);
        check(GetAllChromosome(&p, &c, out.data()), "GetAllChromosome");
    }
    void put_all(ScalarGene g, View<const float> values) {
        own(g.owner_);
        detail::need_size(values.size(), static_cast<std::size_t>(size_), "the chromosome's array");
        std::int16_t p = number_, c = to_i16(g.number_);
        check(PutAllChromosome(&p, &c, detail::mutable_data(values)), "PutAllChromosome");
    }
    /* GetAllChromosomePool / PutAllChromosomePool: element j of individual
     * i at i * length + j. */
    std::vector<float> get_all(PoolGene g) const {
        std::vector<float> out(static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_));
        get_all(g, out);
        return out;
    }
    void get_all(PoolGene g, View<float> out) const {
        own(g.owner_);
        detail::need_size(out.size(), static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_),
                          "the pool's array");
        std::int16_t p = number_, q = to_i16(g.number_);
        check(GetAllChromosomePool(&p, &q, out.data()), "GetAllChromosomePool");
    }
    void put_all(PoolGene g, View<const float> values) {
        own(g.owner_);
        detail::need_size(values.size(), static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_),
                          "the pool's array");
        std::int16_t p = number_, q = to_i16(g.number_);
        check(PutAllChromosomePool(&p, &q, detail::mutable_data(values)), "PutAllChromosomePool");
    }
    /* GetAllEnumChromosome / PutAllEnumChromosome: symbol j of individual i
     * at i * length + j. */
    std::vector<std::uint16_t> get_all(EnumGene g) const {
        std::vector<std::uint16_t> out(static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_));
        get_all(g, out);
        return out;
    }
    void get_all(EnumGene g, View<std::uint16_t> out) const {
        own(g.owner_);
        detail::need_size(out.size(), static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_),
                          "the enum's array");
        std::int16_t p = number_, e = to_i16(g.number_);
        check(GetAllEnumChromosome(&p, &e, out.data()), "GetAllEnumChromosome");
    }
    void put_all(EnumGene g, View<const std::uint16_t> symbols) {
        own(g.owner_);
        detail::need_size(symbols.size(), static_cast<std::size_t>(size_) * static_cast<std::size_t>(g.length_),
                          "the enum's array");
        std::int16_t p = number_, e = to_i16(g.number_);
        check(PutAllEnumChromosome(&p, &e, detail::mutable_data(symbols)), "PutAllEnumChromosome");
    }

    // --- fitness -----------------------------------------------------------

    /* PutFitness / GetFitness of one individual. */
    void put_fitness(int individual, float value) {
        std::int16_t p = number_, i = to_i16(individual);
        check(PutFitness(&p, &i, &value), "PutFitness");
    }
    float fitness(int individual) const {
        std::int16_t p = number_, i = to_i16(individual);
        float v;
        check(GetFitness(&p, &i, &v), "GetFitness");
        return v;
    }
    /* PutAllFitness / GetAllFitness: N values. */
    void put_fitness(View<const float> values) {
        detail::need_size(values.size(), static_cast<std::size_t>(size_), "the fitness array");
        std::int16_t p = number_;
        check(PutAllFitness(&p, detail::mutable_data(values)), "PutAllFitness");
    }
    std::vector<float> fitness() const {
        std::vector<float> out(static_cast<std::size_t>(size_));
        get_fitness(out);
        return out;
    }
    void get_fitness(View<float> out) const {
        detail::need_size(out.size(), static_cast<std::size_t>(size_), "the fitness array");
        std::int16_t p = number_;
        check(GetAllFitness(&p, out.data()), "GetAllFitness");
    }
    /* FindBest: the lowest-numbered individual with the largest fitness. */
    Best best() const {
        std::int16_t p = number_, i;
        float f;
        check(FindBest(&p, &i, &f), "FindBest");
        return Best{i, f};
    }
    /* CalcMeanFitness. */
    float mean() const {
        std::int16_t p = number_;
        float m;
        check(CalcMeanFitness(&p, &m), "CalcMeanFitness");
        return m;
    }

    // --- breeding ----------------------------------------------------------

    /* The breeding settings, group by group: the values the library holds
     * for this population (a new one's defaults, a loaded image's, or what
     * the setters gave), read from its image (SavePopulation), since no
     * operation reads a setting back.  Each call reads the image afresh,
     * so a setting changed through the C operations shows too. */
    StrategySettings strategy() const {
        namespace at = detail::layout;
        std::vector<std::uint8_t> image = save();
        return {static_cast<Strategy>(at::i16(image, at::strategy)),
                at::f32(image, at::generation_gap),
                at::f32(image, at::scaling)};
    }
    OperatorSettings operators() const {
        namespace at = detail::layout;
        std::vector<std::uint8_t> image = save();
        return {at::i16(image, at::crossover_kind),
                at::f32(image, at::crossover),
                at::f32(image, at::mutation)};
    }
    EnumOperatorSettings enum_operators() const {
        namespace at = detail::layout;
        std::vector<std::uint8_t> image = save();
        return {static_cast<EnumCrossover>(at::i16(image, at::enum_operator_kind)),
                at::f32(image, at::enum_crossover),
                at::f32(image, at::enum_mutation)};
    }
    DiversitySettings diversity() const {
        namespace at = detail::layout;
        std::vector<std::uint8_t> image = save();
        return {at::f32(image, at::diversity_probability),
                at::f32(image, at::diversity_amplitude)};
    }
    ExtinctionSettings extinction() const {
        namespace at = detail::layout;
        std::vector<std::uint8_t> image = save();
        return {static_cast<int>(at::u16(image, at::extinction_threshold)),
                at::f32(image, at::extinction_rate)};
    }
    /* extinction().threshold: below extinction_off a refused Reproduce
     * counts towards a restart. */
    int extinction_threshold() const { return extinction().threshold; }

    /* The five setters.  Each changes what the change names and keeps the
     * current value of everything it leaves empty (see StrategyChange), as
     * the Python package's setters do; the image is read only when some
     * value is left empty.  A new population has strategy Elite, gap 1,
     * scaling 2; operators 1, 0.8, 0.02; enum operators Mapped, 0.7, 0;
     * diversity 0, 0 (no clone); extinction extinction_off, 0. */
    void set_strategy(const StrategyChange &change) {
        StrategySettings now = change.strategy && change.generation_gap && change.scaling
                                   ? StrategySettings{} : strategy();
        std::int16_t p = number_, s = static_cast<std::int16_t>(change.strategy.value_or(now.strategy));
        float gap = change.generation_gap.value_or(now.generation_gap);
        float scaling = change.scaling.value_or(now.scaling);
        check(SetStrategy(&p, &s, &gap, &scaling), "SetStrategy");
    }
    void set_operators(const OperatorsChange &change) {
        OperatorSettings now = change.kind && change.crossover && change.mutation
                                   ? OperatorSettings{} : operators();
        std::int16_t p = number_, kind = to_i16(change.kind.value_or(now.kind));
        float crossover = change.crossover.value_or(now.crossover);
        float mutation = change.mutation.value_or(now.mutation);
        check(SetOperators(&p, &kind, &crossover, &mutation), "SetOperators");
    }
    void set_enum_operators(const EnumOperatorsChange &change) {
        EnumOperatorSettings now = change.kind && change.crossover && change.mutation
                                       ? EnumOperatorSettings{} : enum_operators();
        std::int16_t p = number_, kind = static_cast<std::int16_t>(change.kind.value_or(now.kind));
        float crossover = change.crossover.value_or(now.crossover);
        float mutation = change.mutation.value_or(now.mutation);
        check(SetEnumOperators(&p, &kind, &crossover, &mutation), "SetEnumOperators");
    }
    void set_diversity(const DiversityChange &change) {
        DiversitySettings now = change.probability && change.amplitude ? DiversitySettings{} : diversity();
        std::int16_t p = number_;
        float probability = change.probability.value_or(now.probability);
        float amplitude = change.amplitude.value_or(now.amplitude);
        check(SetDiversity(&p, &probability, &amplitude), "SetDiversity");
    }
    /* Threshold extinction_off never restarts. */
    void set_extinction(const ExtinctionChange &change) {
        ExtinctionSettings now = change.threshold && change.rate ? ExtinctionSettings{} : extinction();
        std::int16_t p = number_, threshold = to_i16(change.threshold.value_or(now.threshold));
        float rate = change.rate.value_or(now.rate);
        check(SetExtinction(&p, &threshold, &rate), "SetExtinction");
    }

    /* Reproduce; throws Error on any refusal. */
    void reproduce() { check(try_reproduce(), "Reproduce"); }
    /* Reproduce, answering the status instead of throwing it (the run loop
     * decides what StatusCannotScale means). */
    std::int16_t try_reproduce() {
        std::int16_t p = number_;
        return Reproduce(&p);
    }

    // --- images --------------------------------------------------------------

    /* GetPopulationImageSize and SavePopulation: the image (docs/format.md). */
    std::vector<std::uint8_t> save() const {
        std::int16_t p = number_;
        std::int32_t bytes = 0;
        check(GetPopulationImageSize(&p, &bytes), "GetPopulationImageSize");
        std::vector<std::uint8_t> image(static_cast<std::size_t>(bytes));
        check(SavePopulation(&p, image.data(), &bytes), "SavePopulation");
        image.resize(static_cast<std::size_t>(bytes));
        return image;
    }

    /* LoadPopulation of image into a free slot, then KillPopulation of the
     * old one: the object (and every handle of it) now stands for the
     * image's population.  Its genes, when it has any, must have the shapes
     * the image's have (std::invalid_argument otherwise, before anything
     * changes).  The run loop resumes through it. */
    void replace_with(View<const std::uint8_t> image) {
        if (!alive()) throw Error(Status::BadPopulation, "LoadPopulation");
        Population shape;
        shape.read_shapes(image);
        if (scalars_ + pool_count() + enum_count() > 0 &&
            (shape.scalars_ != scalars_ || shape.pool_lengths_ != pool_lengths_ ||
             shape.enums_ != enums_))
            throw std::invalid_argument("tesmo: the image's genes are not this population's");
        int old = number_;
        number_ = -1;
        Population fresh;
        try {
            fresh.adopt(image, next_free());
        } catch (...) {
            number_ = old;
            throw;
        }
        std::int16_t p = static_cast<std::int16_t>(old);
        std::int16_t status = KillPopulation(&p);
        if (status != StatusOk) {
            number_ = old;
            throw Error(static_cast<Status>(status), "KillPopulation");
        }
        number_ = fresh.number_;
        fresh.number_ = -1;
        size_ = fresh.size_;
        scalars_ = fresh.scalars_;
        pool_lengths_ = fresh.pool_lengths_;
        enums_ = fresh.enums_;
    }

private:
    friend class Genes;
    struct Shape {
        int value_count, length;
        bool operator==(const Shape &o) const noexcept {
            return value_count == o.value_count && length == o.length;
        }
        bool operator!=(const Shape &o) const noexcept { return !(*this == o); }
    };

    Population() noexcept = default;

    static std::int16_t to_i16(int v) {
        if (v < -32768 || v > 32767)
            throw std::invalid_argument("tesmo: " + std::to_string(v) + " does not fit 16 bits");
        return static_cast<std::int16_t>(v);
    }
    static int next_free() {
        std::int16_t p = -1;
        check(GetNextPopulation(&p), "GetNextPopulation");
        return p;
    }
    static void in_range(int k, int count, const char *what) {
        if (k < 0 || k >= count)
            throw std::out_of_range(std::string("tesmo: no ") + what + " " + std::to_string(k));
    }
    void own(std::uint64_t owner) const {
        if (owner == 0 || owner != identity_)
            throw std::invalid_argument("tesmo: a gene handle of another population used on population " +
                                        std::to_string(number_));
    }
    ScalarGene make_chromosome(float lower, float upper, Resolution resolution, std::int16_t integer) {
        std::int16_t p = number_, c = to_i16(scalars_), r = static_cast<std::int16_t>(resolution);
        check(MakeChromosome(&p, &c, &r, &upper, &lower, &integer), "MakeChromosome");
        ++scalars_;
        return ScalarGene(identity_, c);
    }
    /* The gene shapes of a well-formed image (detail::layout: the counts in
     * the header, the records after it). */
    void read_shapes(View<const std::uint8_t> image) {
        namespace at = detail::layout;
        if (image.size() < at::least_size) throw Error(Status::BadImage, "LoadPopulation");
        size_ = static_cast<int>(at::u16(image, at::size));
        scalars_ = static_cast<int>(at::u16(image, at::chromosomes));
        std::size_t genes = static_cast<std::size_t>(at::u16(image, at::chromosomes)) +
                            at::u16(image, at::pools) + at::u16(image, at::enums);
        if (image.size() < at::least_size + at::gene_record_size * genes)
            throw Error(Status::BadImage, "LoadPopulation");
        pool_lengths_.clear();
        enums_.clear();
        for (std::size_t k = 0; k < genes; ++k) {
            std::size_t record = at::header_size + at::gene_record_size * k;
            unsigned family = at::u16(image, record + at::gene_family);
            if (family == at::pool_family)
                pool_lengths_.push_back(static_cast<int>(at::u32(image, record + at::gene_c)));
            if (family == at::enum_family)
                enums_.push_back({static_cast<int>(at::u32(image, record + at::gene_a)),
                                  static_cast<int>(at::u32(image, record + at::gene_b))});
        }
    }
    /* LoadPopulation into slot number; the shapes from the image it took. */
    void adopt(View<const std::uint8_t> image, int number) {
        if (image.size() > 0x7fffffffu) throw Error(Status::BadImage, "LoadPopulation");
        std::int16_t p = to_i16(number);
        std::int32_t length = static_cast<std::int32_t>(image.size());
        static const std::uint8_t none = 0;
        check(LoadPopulation(&p, image.size() ? image.data() : &none, &length), "LoadPopulation");
        number_ = p;
        read_shapes(image);
    }
    void take(Population &other) noexcept {
        number_ = other.number_;
        size_ = other.size_;
        identity_ = other.identity_;
        scalars_ = other.scalars_;
        pool_lengths_ = std::move(other.pool_lengths_);
        enums_ = std::move(other.enums_);
        other.number_ = -1;
        other.scalars_ = 0;
        other.pool_lengths_.clear();
        other.enums_.clear();
    }
    void release() noexcept {
        if (number_ < 0) return;
        std::int16_t p = number_;
        KillPopulation(&p);
        number_ = -1;
    }

    int number_ = -1;
    int size_ = 0;
    std::uint64_t identity_ = 0;
    int scalars_ = 0;
    std::vector<int> pool_lengths_;
    std::vector<Shape> enums_;
};

// ===========================================================================
// Genes: every gene of every individual, read with one call per gene
// ===========================================================================

/* What the run loop's fitness function reads: for each gene, its values
 * for all N individuals (N for a scalar chromosome, N x length for a pool
 * or an enum chromosome, individual-major), read with the whole-population
 * operations.  The buffers are kept from one read to the next. */
class Genes {
public:
    Genes() = default;
    /* Every gene of pop, now. */
    explicit Genes(const Population &pop) { read(pop); }

    /* Reads every gene of pop again into the same buffers. */
    void read(const Population &pop) {
        owner_ = pop.identity_;
        n_ = pop.size_;
        scalars_.resize(static_cast<std::size_t>(pop.scalars_));
        pools_.resize(pop.pool_lengths_.size());
        enums_.resize(pop.enums_.size());
        pool_lengths_ = pop.pool_lengths_;
        enum_lengths_.clear();
        value_counts_.clear();
        for (const auto &s : pop.enums_) {
            enum_lengths_.push_back(s.length);
            value_counts_.push_back(s.value_count);
        }
        for (int k = 0; k < pop.scalars_; ++k) {
            scalars_[static_cast<std::size_t>(k)].resize(static_cast<std::size_t>(n_));
            pop.get_all(pop.scalar(k), scalars_[static_cast<std::size_t>(k)]);
        }
        for (int k = 0; k < pop.pool_count(); ++k) {
            auto &v = pools_[static_cast<std::size_t>(k)];
            v.resize(static_cast<std::size_t>(n_) * static_cast<std::size_t>(pool_lengths_[static_cast<std::size_t>(k)]));
            pop.get_all(pop.pool(k), v);
        }
        for (int k = 0; k < pop.enum_count(); ++k) {
            auto &v = enums_[static_cast<std::size_t>(k)];
            v.resize(static_cast<std::size_t>(n_) * static_cast<std::size_t>(enum_lengths_[static_cast<std::size_t>(k)]));
            pop.get_all(pop.enum_gene(k), v);
        }
    }

    /* The genes of individual i of pop alone (a Genes of size 1), read
     * with the single operations. */
    static Genes of_individual(const Population &pop, int individual) {
        Genes one;
        one.owner_ = pop.identity_;
        one.n_ = 1;
        one.pool_lengths_ = pop.pool_lengths_;
        for (const auto &s : pop.enums_) {
            one.enum_lengths_.push_back(s.length);
            one.value_counts_.push_back(s.value_count);
        }
        for (int k = 0; k < pop.scalars_; ++k) one.scalars_.push_back({pop.get(pop.scalar(k), individual)});
        for (int k = 0; k < pop.pool_count(); ++k) one.pools_.push_back(pop.get(pop.pool(k), individual));
        for (int k = 0; k < pop.enum_count(); ++k) one.enums_.push_back(pop.get(pop.enum_gene(k), individual));
        return one;
    }

    /* N, the number of individuals. */
    int size() const noexcept { return n_; }
    /* The handles of the population these genes were read from, gene k of
     * a family: for a fitness function shared by several populations
     * (islands), which cannot hold one population's handles. */
    int scalar_count() const noexcept { return static_cast<int>(scalars_.size()); }
    int pool_count() const noexcept { return static_cast<int>(pools_.size()); }
    int enum_count() const noexcept { return static_cast<int>(enums_.size()); }
    ScalarGene scalar(int k) const {
        in_range(k, scalar_count(), "scalar chromosome");
        return ScalarGene(owner_, k);
    }
    PoolGene pool(int k) const {
        in_range(k, pool_count(), "pool");
        return PoolGene(owner_, k, pool_lengths_[static_cast<std::size_t>(k)]);
    }
    EnumGene enum_gene(int k) const {
        in_range(k, enum_count(), "enum chromosome");
        return EnumGene(owner_, k, value_counts_[static_cast<std::size_t>(k)],
                        enum_lengths_[static_cast<std::size_t>(k)]);
    }
    /* A scalar chromosome's N values. */
    View<const float> values(ScalarGene g) const { own(g.owner_); return scalar_at(static_cast<std::size_t>(g.number_)); }
    /* A pool's N x length values, individual-major. */
    View<const float> values(PoolGene g) const { own(g.owner_); return pools_.at(static_cast<std::size_t>(g.number_)); }
    /* An enum chromosome's N x length symbols, individual-major. */
    View<const std::uint16_t> values(EnumGene g) const { own(g.owner_); return enums_.at(static_cast<std::size_t>(g.number_)); }
    /* One individual's value, pool vector or symbols. */
    float value(ScalarGene g, int i) const { return values(g)[static_cast<std::size_t>(index(i))]; }
    View<const float> row(PoolGene g, int i) const { own(g.owner_); return pool_row(static_cast<std::size_t>(g.number_), i); }
    View<const std::uint16_t> row(EnumGene g, int i) const { own(g.owner_); return enum_row(static_cast<std::size_t>(g.number_), i); }

private:
    static void in_range(int k, int count, const char *what) {
        if (k < 0 || k >= count)
            throw std::out_of_range(std::string("tesmo: no ") + what + " " + std::to_string(k));
    }
    void own(std::uint64_t owner) const {
        if (owner == 0 || owner != owner_) throw std::invalid_argument("tesmo: a gene handle of another population used on its Genes");
    }
    int index(int i) const {
        if (i < 0 || i >= n_) throw std::out_of_range("tesmo: no individual " + std::to_string(i));
        return i;
    }
    View<const float> scalar_at(std::size_t k) const { return scalars_.at(k); }
    View<const float> pool_row(std::size_t k, int i) const {
        std::size_t len = static_cast<std::size_t>(pool_lengths_.at(k));
        return View<const float>(pools_[k].data() + static_cast<std::size_t>(index(i)) * len, len);
    }
    View<const std::uint16_t> enum_row(std::size_t k, int i) const {
        std::size_t len = static_cast<std::size_t>(enum_lengths_.at(k));
        return View<const std::uint16_t>(enums_[k].data() + static_cast<std::size_t>(index(i)) * len, len);
    }

    std::uint64_t owner_ = 0;
    int n_ = 0;
    std::vector<std::vector<float>> scalars_, pools_;
    std::vector<std::vector<std::uint16_t>> enums_;
    std::vector<int> pool_lengths_, enum_lengths_, value_counts_;
};

// ===========================================================================
// Points: tour lengths
// ===========================================================================

/* Coordinates of points, for the closed-tour lengths of CalcOrderArrayPath
 * (summed in double precision, rounded to single once; not TSPLIB's
 * rounding of each edge). */
class Points {
public:
    Points(std::vector<float> x, std::vector<float> y) : x_(std::move(x)), y_(std::move(y)) {
        detail::need_size(y_.size(), x_.size(), "the y coordinates");
        if (x_.size() > 32767) throw std::invalid_argument("tesmo: more than 32767 points");
    }
    std::size_t size() const noexcept { return x_.size(); }
    const std::vector<float> &x() const noexcept { return x_; }
    const std::vector<float> &y() const noexcept { return y_; }

    /* The length of the closed tour visiting the points in order; every
     * entry must index a point (std::out_of_range otherwise). */
    float length(View<const std::uint16_t> order) const {
        for (std::uint16_t v : order)
            if (v >= x_.size()) throw std::out_of_range("tesmo: the tour visits point " + std::to_string(v));
        if (order.size() > 32767) throw std::invalid_argument("tesmo: a tour of more than 32767 visits");
        std::int16_t count = static_cast<std::int16_t>(order.size());
        float length = 0.0f;
        check(CalcOrderArrayPath(&count, detail::mutable_data(order), const_cast<float *>(x_.data()),
                                 const_cast<float *>(y_.data()), &length),
              "CalcOrderArrayPath");
        return length;
    }
    /* The lengths of the rows of an individual-major tour matrix (what
     * Genes::values(EnumGene) gives): rows.size() / visits tours. */
    std::vector<float> lengths(View<const std::uint16_t> rows, std::size_t visits) const {
        if (visits == 0 || rows.size() % visits != 0)
            throw std::invalid_argument("tesmo: the tours are not rows of the given length");
        std::vector<float> out(rows.size() / visits);
        for (std::size_t t = 0; t < out.size(); ++t) out[t] = length(rows.sub(t * visits, visits));
        return out;
    }

private:
    std::vector<float> x_, y_;
};

// ===========================================================================
// Run files (docs/format.md): every population, the generator, host bytes
// ===========================================================================

namespace detail {

inline std::uint32_t crc32(const std::uint8_t *data, std::size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

/* Little-endian fields appended to, and read from, a byte string. */
struct Bytes {
    std::vector<std::uint8_t> data;
    void u16(std::uint32_t v) { for (int k = 0; k < 2; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k))); }
    void u32(std::uint32_t v) { for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k))); }
    void u64(std::uint64_t v) { for (int k = 0; k < 8; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k))); }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void raw(const std::uint8_t *p, std::size_t n) { data.insert(data.end(), p, p + n); }
};

struct Reader {
    const std::uint8_t *data;
    std::size_t size, at = 0;
    const char *what;
    void need(std::size_t n) const {
        if (n > size - at) throw std::runtime_error(std::string(what) + " is cut short");
    }
    std::uint64_t uint(int bytes) {
        need(static_cast<std::size_t>(bytes));
        std::uint64_t v = 0;
        for (int k = 0; k < bytes; ++k) v |= static_cast<std::uint64_t>(data[at + static_cast<std::size_t>(k)]) << (8 * k);
        at += static_cast<std::size_t>(bytes);
        return v;
    }
    double f64() {
        std::uint64_t bits = uint(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::vector<std::uint8_t> raw(std::size_t n) {
        need(n);
        std::vector<std::uint8_t> v(data + at, data + at + n);
        at += n;
        return v;
    }
};

inline std::runtime_error file_error(const std::string &what, const std::string &path) {
    return std::runtime_error("tesmo: " + what + " " + path + ": " + std::strerror(errno));
}

/* Writes data to path so that the file holds either what it held or all
 * of data, whatever happens meanwhile, and keeps the new contents across a
 * power loss once this returns: a new file beside it (created exclusively,
 * so no file planted under that name is followed or overwritten), flushed
 * to the device, renamed over path, and on POSIX the folder flushed so the
 * rename itself is kept.  The new file's mode follows the umask. */
inline void write_durably(const std::string &path, const std::vector<std::uint8_t> &data) {
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = path + ".tesmo-" +
                    std::to_string(static_cast<unsigned long long>(
                        std::chrono::steady_clock::now().time_since_epoch().count() & 0xffffff)) +
                    "-" + std::to_string(serial++) + ".tmp";
#if defined(_WIN32)
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd < 0 && (errno != EEXIST || attempt > 100)) throw file_error("cannot create", temporary);
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        std::size_t chunk = data.size() - done < (1u << 30) ? data.size() - done : (1u << 30);
#if defined(_WIN32)
        int wrote = _write(fd, data.data() + done, static_cast<unsigned>(chunk));
#else
        ssize_t wrote = ::write(fd, data.data() + done, chunk);
        if (wrote < 0 && errno == EINTR) continue;
#endif
        if (wrote <= 0) ok = false;
        else done += static_cast<std::size_t>(wrote);
    }
#if defined(_WIN32)
    ok = ok && _commit(fd) == 0;
    int saved = errno;
    _close(fd);
#else
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
#endif
    if (ok) {
#if defined(_WIN32)
        /* MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH */
        ok = MoveFileExA(temporary.c_str(), path.c_str(), 0x1u | 0x8u) != 0;
        if (!ok) saved = EACCES;
#else
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
        saved = errno;
#endif
    }
    if (!ok) {
        std::remove(temporary.c_str());
        errno = saved;
        throw file_error("cannot write", path);
    }
#if !defined(_WIN32)
    std::string folder = path.find('/') == std::string::npos ? std::string(".")
                                                             : path.substr(0, path.rfind('/') + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

inline std::vector<std::uint8_t> read_file(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw file_error("cannot open", path);
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw file_error("cannot read", path);
    return data;
}

} // namespace detail

/* A run file's contents: the generator's state, each population's number
 * and image, in ascending order of number, and the host's bytes. */
struct RunFile {
    std::int32_t generator_state = 0;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> images;
    std::vector<std::uint8_t> host_data;
};

/* Writes run (its images under their numbers, in the order given) as a
 * run file at path, replaced safely and durably (detail::write_durably). */
inline void write_run(const std::string &path, const RunFile &run) {
    detail::Bytes b;
    const char magic[] = "TESMORUN";
    b.raw(reinterpret_cast<const std::uint8_t *>(magic), 8);
    b.u16(1);
    b.u16(static_cast<std::uint32_t>(run.images.size()));
    b.u32(static_cast<std::uint32_t>(run.generator_state));
    for (const auto &entry : run.images) {
        b.u16(static_cast<std::uint32_t>(entry.first));
        b.u16(0);
        b.u32(static_cast<std::uint32_t>(entry.second.size()));
        b.raw(entry.second.data(), entry.second.size());
    }
    b.u32(static_cast<std::uint32_t>(run.host_data.size()));
    b.raw(run.host_data.data(), run.host_data.size());
    b.u32(detail::crc32(b.data.data(), b.data.size()));
    detail::write_durably(path, b.data);
}

/* Saves the populations given (their images under their numbers), the
 * generator's state and host_data in a run file at path, replaced safely
 * and durably (see detail::write_durably).  The populations must be alive
 * and numbered differently. */
inline void save_run(const std::string &path, const std::vector<const Population *> &populations,
                     View<const std::uint8_t> host_data = {}) {
    std::vector<const Population *> order(populations);
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && order[j - 1]->number() > order[j]->number(); --j)
            std::swap(order[j - 1], order[j]);
    RunFile run;
    run.generator_state = generator_state();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && order[i]->number() == order[i - 1]->number())
            throw std::invalid_argument("tesmo: a population twice in one run file");
        run.images.emplace_back(order[i]->number(), order[i]->save());
    }
    run.host_data.assign(host_data.begin(), host_data.end());
    write_run(path, run);
}

/* Reads a run file (it loads nothing: see Population::load and
 * set_generator_state).  std::runtime_error names a file that is not a
 * run file, is damaged or cut short. */
inline RunFile read_run(const std::string &path) {
    std::vector<std::uint8_t> data = detail::read_file(path);
    std::string what = "the run file " + path;
    if (data.size() < 24 || std::memcmp(data.data(), "TESMORUN", 8) != 0 ||
        detail::crc32(data.data(), data.size() - 4) !=
            detail::Reader{data.data() + data.size() - 4, 4, 0, ""}.uint(4))
        throw std::runtime_error("tesmo: " + path + " is not a TESMO32 run file, or it is damaged");
    detail::Reader r{data.data(), data.size() - 4, 8, what.c_str()};
    if (r.uint(2) != 1) throw std::runtime_error("tesmo: " + path + ": a run file version this header does not read");
    RunFile run;
    std::size_t count = static_cast<std::size_t>(r.uint(2));
    run.generator_state = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.uint(4)));
    for (std::size_t k = 0; k < count; ++k) {
        int number = static_cast<std::int16_t>(static_cast<std::uint16_t>(r.uint(2)));
        r.uint(2);
        std::size_t length = static_cast<std::size_t>(r.uint(4));
        run.images.emplace_back(number, r.raw(length));
    }
    run.host_data = r.raw(static_cast<std::size_t>(r.uint(4)));
    if (r.at != r.size) throw std::runtime_error("tesmo: " + path + ": bytes after the host data");
    return run;
}

// ===========================================================================
// The run loop
// ===========================================================================

/* One evaluated generation's statistics of the fitness values stored:
 * the largest, the mean, the standard deviation (of the population, not a
 * sample) and the smallest, in double precision, summed in individual
 * order. */
struct Record {
    long generation;
    double best, mean, std, worst;
    bool operator==(const Record &o) const noexcept {
        return generation == o.generation && best == o.best && mean == o.mean && std == o.std &&
               worst == o.worst;
    }
    bool operator!=(const Record &o) const noexcept { return !(*this == o); }
};

/* The records of a run, one per evaluated generation, in order. */
using Logbook = std::vector<Record>;

/* evolve()'s settings: the same names as the Python package's evolve().
 * Each with_ method sets one and returns the Options, for chaining. */
struct Options {
    /* At most this many calls of Reproduce (a refused one, which the library
     * counts towards a restart, too); generations + 1 evaluations. */
    long generations = 100;
    /* Stop when the best value of a generation is >= target. */
    std::optional<double> target;
    /* Stop when the best value has not improved for this many generations. */
    std::optional<long> patience;
    /* Stop after this many seconds of wall-clock time in this call. */
    std::optional<double> time_limit;
    /* Called after each evaluation; returning true stops the run. */
    std::function<bool(Population &, const Record &)> callback;
    /* A run file (docs/format.md) replaced every checkpoint_every
     * generations bred and/or every checkpoint_seconds, and once more when
     * the run stops (except on "converged"); empty: none. */
    std::string checkpoint;
    std::optional<long> checkpoint_every;
    std::optional<double> checkpoint_seconds;
    /* A checkpoint to continue from: the population's genes, the generator,
     * the logbook and the stop rules' counts as they stood. */
    std::string resume;
    /* The host's own bytes, kept in every checkpoint; a resume gives back
     * the file's in Result::host_data. */
    std::vector<std::uint8_t> host_data;
    /* A progress line on stderr; by default when stderr is a terminal. */
    std::optional<bool> progress;

    Options &with_generations(long v) { generations = v; return *this; }
    Options &with_target(double v) { target = v; return *this; }
    Options &with_patience(long v) { patience = v; return *this; }
    Options &with_time_limit(double seconds) { time_limit = seconds; return *this; }
    Options &with_callback(std::function<bool(Population &, const Record &)> f) { callback = std::move(f); return *this; }
    Options &with_checkpoint(std::string path, std::optional<long> every = {}, std::optional<double> seconds = {}) {
        checkpoint = std::move(path);
        checkpoint_every = every;
        checkpoint_seconds = seconds;
        return *this;
    }
    Options &with_resume(std::string path) { resume = std::move(path); return *this; }
    Options &with_host_data(std::vector<std::uint8_t> bytes) { host_data = std::move(bytes); return *this; }
    Options &with_progress(bool on) { progress = on; return *this; }
};

/* How a run ended.  reason is "generations", "target", "patience",
 * "time_limit", "callback" or "converged"; explanation says it in a
 * sentence.  generations counts the generations bred (in every call, when
 * resumed); best, best_fitness and best_genes are the fittest individual
 * of the last evaluated generation, which is still the current one. */
struct Result {
    std::string reason;
    std::string explanation;
    long generations = 0;
    int best = 0;
    float best_fitness = 0.0f;
    Genes best_genes;
    Logbook logbook;
    std::vector<std::uint8_t> host_data;
};

namespace detail {

/* The run loop's own state, which a checkpoint keeps in the run file's
 * host data (docs/format.md, "The run loop's host data"). */
struct RunState {
    long bred = 0;          // generations bred
    long stale = 0;         // evaluations since the best improved
    double best_seen = 0.0; // the best value of any generation so far
    Logbook logbook;
    std::vector<std::uint8_t> host_data;

    std::vector<std::uint8_t> encode() const {
        Bytes b;
        const char magic[] = "TESMOEVO";
        b.raw(reinterpret_cast<const std::uint8_t *>(magic), 8);
        b.u16(1);
        b.u16(0);
        b.u32(static_cast<std::uint32_t>(bred));
        b.u32(static_cast<std::uint32_t>(stale));
        b.f64(best_seen);
        b.u32(static_cast<std::uint32_t>(logbook.size()));
        for (const Record &r : logbook) {
            b.u32(static_cast<std::uint32_t>(r.generation));
            b.f64(r.best);
            b.f64(r.mean);
            b.f64(r.std);
            b.f64(r.worst);
        }
        b.u32(static_cast<std::uint32_t>(host_data.size()));
        b.raw(host_data.data(), host_data.size());
        return b.data;
    }
    static RunState decode(const std::vector<std::uint8_t> &data, const std::string &path) {
        std::string what = "the run loop's data in " + path;
        Reader r{data.data(), data.size(), 0, what.c_str()};
        if (data.size() < 8 || std::memcmp(data.data(), "TESMOEVO", 8) != 0)
            throw std::runtime_error("tesmo: " + path + " is a run file, but no checkpoint of evolve()");
        r.at = 8;
        if (r.uint(2) != 1) throw std::runtime_error("tesmo: " + path + ": a checkpoint version this header does not read");
        r.uint(2);
        RunState s;
        s.bred = static_cast<long>(r.uint(4));
        s.stale = static_cast<long>(r.uint(4));
        s.best_seen = r.f64();
        std::size_t records = static_cast<std::size_t>(r.uint(4));
        r.need(records * 36);
        for (std::size_t k = 0; k < records; ++k) {
            Record rec;
            rec.generation = static_cast<long>(r.uint(4));
            rec.best = r.f64();
            rec.mean = r.f64();
            rec.std = r.f64();
            rec.worst = r.f64();
            s.logbook.push_back(rec);
        }
        s.host_data = r.raw(static_cast<std::size_t>(r.uint(4)));
        return s;
    }
};

inline Record statistics(long generation, const std::vector<float> &values) {
    double best = values[0], worst = values[0], sum = 0.0;
    for (float v : values) {
        if (v > best) best = v;
        if (v < worst) worst = v;
        sum += v;
    }
    double mean = sum / static_cast<double>(values.size()), squares = 0.0;
    for (float v : values) squares += (v - mean) * (v - mean);
    return Record{generation, best, mean, std::sqrt(squares / static_cast<double>(values.size())), worst};
}

/* Which of StatusCannotScale's causes the stored values meet, by the
 * library's own acceptance test (hi - lo, hi - mean and mean - lo at least
 * 1e-20, summed in double in individual order): "" when the values are
 * (nearly) all equal, otherwise what else it is. */
inline std::string cannot_scale_cause(const std::vector<float> &values) {
    double lo = values[0], hi = values[0], sum = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            return "the fitness of individual " + std::to_string(i) + " is not finite (" +
                   std::to_string(values[i]) + ")";
        sum = sum + values[i];
        if (hi < values[i]) hi = values[i];
        if (lo > values[i]) lo = values[i];
    }
    double m = sum / static_cast<double>(values.size());
    if (!(hi - lo >= 1e-20) || !(hi - m >= 1e-20) || !(m - lo >= 1e-20)) return "";
    return "the values are distinct and finite, but so large that their scaled total overflows "
           "a float: make the fitness smaller (divide it by a constant)";
}

inline bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(::fileno(stderr)) != 0;
#endif
}

/* What "converged" means, in words: at the population's first generation
 * (its counter at 0), that the fitness may not depend on the genes. */
inline const char *converged_words(bool first_generation) {
    return first_generation
               ? "converged after 0 generations: every individual of the first generation has the same "
                 "fitness, so there is nothing to select; does the fitness depend on the genes?"
               : "converged: every individual has the same fitness (the population has become one "
                 "individual), and with no extinction threshold set nothing can change it";
}

} // namespace detail

/* Runs pop: evaluates each generation with fitness, records its statistics,
 * stops by the first rule that holds, and otherwise breeds.
 *
 * fitness(const Genes &genes, View<float> values) receives every gene of
 * every individual (read with one call per gene) and fills the N values,
 * larger being better, in individual order; they are stored with one call.
 * It may store genes back through the population (pop.put_all), as the
 * standard form of tours does: what it stores is what is bred from.
 *
 * After each evaluation, in this order: "target" (the best value >=
 * options.target), "callback" (it returned true), "patience" (the best has
 * not improved for options.patience generations), "time_limit" (the call
 * has run that many seconds), "generations" (that many calls of Reproduce
 * made).  When Reproduce answers StatusCannotScale: values that are not
 * finite, or distinct but too large to scale, throw Error with that detail;
 * values all (nearly) equal end the run as "converged", unless an
 * extinction threshold below 32767 is set, when the refused call counts
 * towards the restart and the run goes on.  Any other refusal throws.
 *
 * Checkpoints (options.checkpoint) are written after breeding and when the
 * run stops, as a run file holding pop's image, the generator's state, the
 * logbook, the stop rules' counts and options.host_data; evolve() with
 * options.resume continues from one exactly: with the same fitness and
 * options the resumed run's logbook and final population equal an
 * uninterrupted run's, bit for bit.  pop must be alive; when resuming, its
 * genes (if any are declared) must have the shapes of the checkpoint's. */
template <class Fitness>
Result evolve(Population &pop, Fitness &&fitness, const Options &options = Options()) {
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    clock::time_point last_checkpoint = start;
    const bool progress = options.progress ? *options.progress : detail::stderr_is_terminal();

    detail::RunState state;
    state.host_data = options.host_data;
    if (!options.resume.empty()) {
        RunFile run = read_run(options.resume);
        if (run.images.size() != 1)
            throw std::runtime_error("tesmo: " + options.resume + " holds " +
                                     std::to_string(run.images.size()) + " populations, evolve() resumes one");
        state = detail::RunState::decode(run.host_data, options.resume);
        pop.replace_with(run.images[0].second);
        set_generator_state(run.generator_state);
    }

    Result result;
    auto write_checkpoint = [&](const detail::RunState &s) {
        save_run(options.checkpoint, {&pop}, s.encode());
        last_checkpoint = clock::now();
    };
    Genes genes;
    std::vector<float> values(static_cast<std::size_t>(pop.size()));
    result.reason = "generations";
    for (;;) {
        const long generation = static_cast<long>(state.logbook.size());
        const long stale_before = state.stale;
        const double best_before = state.best_seen;
        genes.read(pop);
        fitness(static_cast<const Genes &>(genes), View<float>(values));
        pop.put_fitness(values);
        Record record = detail::statistics(generation, values);
        state.logbook.push_back(record);
        if (generation == 0 || record.best > state.best_seen) {
            state.best_seen = record.best;
            state.stale = 0;
        } else {
            ++state.stale;
        }
        if (progress) {
            std::fprintf(stderr, "\rgeneration %ld: best %.6g, mean %.6g, worst %.6g   ", generation,
                         record.best, record.mean, record.worst);
            std::fflush(stderr);
        }
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        std::string stop;
        if (options.target && record.best >= *options.target) stop = "target";
        else if (options.callback && options.callback(pop, record)) stop = "callback";
        else if (options.patience && state.stale >= *options.patience) stop = "patience";
        else if (options.time_limit && elapsed >= *options.time_limit) stop = "time_limit";
        else if (generation >= options.generations) stop = "generations";
        if (!stop.empty()) {
            result.reason = stop;
            /* The state before this evaluation: a resume evaluates this
             * generation again and goes on from there. */
            if (!options.checkpoint.empty())
                write_checkpoint(detail::RunState{
                    state.bred, stale_before, best_before,
                    Logbook(state.logbook.begin(), state.logbook.end() - 1), state.host_data});
            break;
        }
        std::int16_t status = pop.try_reproduce();
        if (status == StatusCannotScale) {
            std::string cause = detail::cannot_scale_cause(values);
            if (!cause.empty()) throw Error(Status::CannotScale, "Reproduce", cause);
            /* With a threshold, the refused call counted as a generation
             * without change and a restart will come; without one, or before
             * the first generation (which starts no count), nothing changes. */
            if (!pop.extinction().on() || pop.generation() == 0) {
                result.reason = "converged";
                break;
            }
            continue;
        }
        check(status, "Reproduce");
        ++state.bred;
        if (!options.checkpoint.empty() &&
            ((options.checkpoint_every && *options.checkpoint_every > 0 &&
              state.bred % *options.checkpoint_every == 0) ||
             (options.checkpoint_seconds &&
              std::chrono::duration<double>(clock::now() - last_checkpoint).count() >=
                  *options.checkpoint_seconds)))
            write_checkpoint(state);
    }
    if (progress) {
        if (result.reason == "converged") std::fprintf(stderr, " %s", detail::converged_words(pop.generation() == 0));
        std::fputc('\n', stderr);
    }

    static const char *const explanations[][2] = {
        {"generations", "every generation asked for was bred"},
        {"target", "the best value reached the target"},
        {"patience", "the best value did not improve for the patience's number of generations"},
        {"time_limit", "the time limit was reached"},
        {"callback", "the callback asked to stop"},
    };
    result.explanation = detail::converged_words(pop.generation() == 0);
    for (const auto &e : explanations)
        if (result.reason == e[0]) result.explanation = e[1];
    Best best = pop.best();
    result.generations = state.bred;
    result.best = best.individual;
    result.best_fitness = best.fitness;
    result.best_genes = Genes::of_individual(pop, best.individual);
    result.logbook = std::move(state.logbook);
    result.host_data = std::move(state.host_data);
    return result;
}

// ===========================================================================
// Islands in one process (docs/guide.md, "Islands")
// ===========================================================================

/* How islands trade migrants: each with the next (ring), or each with
 * every other (full). */
enum class Topology { Ring, Full };

/* evolve_islands()'s settings: the run's (seed, islands, interval,
 * migrants, topology) and the stop rules of Options, which look at the
 * overall record of every island's values. */
struct IslandOptions {
    int islands = 4;
    int interval = 10;      /* migrate every this many generations bred */
    int migrants = 2;       /* each island's m fittest, to each neighbour */
    Topology topology = Topology::Ring;
    std::int16_t seed = 1;
    long generations = 100;
    std::optional<double> target;
    std::optional<long> patience;
    std::optional<double> time_limit;
    /* Called after each evaluation with every island and the overall
     * record; returning true stops the run. */
    std::function<bool(std::vector<Population> &, const Record &)> callback;
    /* A run file replaced every checkpoint_every generations bred and/or
     * every checkpoint_seconds, after breeding, laid out as the Python
     * package's island checkpoints (tesmo32.islands.read_checkpoint):
     * island i's image under number i, island 0's generator state in the
     * file's, and as host data a JSON text of every island's state, the
     * logbooks, the stop rules' counters and host_data (base64). */
    std::string checkpoint;
    std::optional<long> checkpoint_every;
    std::optional<double> checkpoint_seconds;
    /* A checkpoint to continue from (of a run with the same islands,
     * interval, migrants, topology and seed): the islands are loaded from
     * it instead of made, and the run goes on as if never stopped. */
    std::string resume;
    /* The host's own bytes, kept in every checkpoint; a resume keeps the
     * checkpoint's unless given new ones (IslandsResult::host_data). */
    std::vector<std::uint8_t> host_data;

    IslandOptions &with_islands(int v) { islands = v; return *this; }
    IslandOptions &with_interval(int v) { interval = v; return *this; }
    IslandOptions &with_migrants(int v) { migrants = v; return *this; }
    IslandOptions &with_topology(Topology v) { topology = v; return *this; }
    IslandOptions &with_seed(std::int16_t v) { seed = v; return *this; }
    IslandOptions &with_generations(long v) { generations = v; return *this; }
    IslandOptions &with_target(double v) { target = v; return *this; }
    IslandOptions &with_patience(long v) { patience = v; return *this; }
    IslandOptions &with_time_limit(double seconds) { time_limit = seconds; return *this; }
    IslandOptions &with_callback(std::function<bool(std::vector<Population> &, const Record &)> f) {
        callback = std::move(f);
        return *this;
    }
    IslandOptions &with_checkpoint(std::string path, std::optional<long> every = {},
                                   std::optional<double> seconds = {}) {
        checkpoint = std::move(path);
        checkpoint_every = every;
        checkpoint_seconds = seconds;
        return *this;
    }
    IslandOptions &with_resume(std::string path) { resume = std::move(path); return *this; }
    IslandOptions &with_host_data(std::vector<std::uint8_t> bytes) { host_data = std::move(bytes); return *this; }
};

/* How an island run ended: reason as evolve()'s ("converged" when every
 * island was refused in one generation and none has a restart to come);
 * generations bred; the overall logbook and one per island; the islands
 * themselves, the last evaluated generation, unmigrated. */
struct IslandsResult {
    std::string reason;
    long generations = 0;
    Logbook logbook;
    std::vector<Logbook> island_logbooks;
    std::vector<Population> islands;
    std::vector<std::uint8_t> host_data;
};

namespace detail {

/* Island i's first generator state: the seed sign-extended as SetGenSeed
 * does, plus i times 0x9E3779B9, modulo 2^32. */
inline std::int32_t island_state(std::int16_t seed, int i) {
    std::uint32_t s = static_cast<std::uint32_t>(static_cast<std::int32_t>(seed)) +
                      static_cast<std::uint32_t>(i) * 2654435769u;
    std::int32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    return bits;
}

/* The individuals fittest first: a larger fitness, on equal fitness the
 * lower index; a NaN below every number. */
inline std::vector<int> rank(const std::vector<float> &f) {
    std::vector<int> order(f.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        float fa = f[static_cast<std::size_t>(a)], fb = f[static_cast<std::size_t>(b)];
        if (std::isnan(fa) || std::isnan(fb)) return std::isnan(fb) && !std::isnan(fa);
        return fa > fb;
    });
    return order;
}

/* The overall record over every island's values, individual order within
 * island order. */
inline Record overall(long generation, const std::vector<std::vector<float>> &values) {
    std::vector<float> all;
    for (const auto &v : values) all.insert(all.end(), v.begin(), v.end());
    return statistics(generation, all);
}

/* An island run's checkpoint keeps its loop's state as the Python
 * package's island runner does (tesmo32.islands.read_checkpoint): a JSON
 * text in the run file's host data, so either can resume the other's.
 * What follows is the little JSON that needs: numbers written so that they
 * read back to the same double (17 significant digits, '.' whatever the
 * locale), and a reader of any JSON text into Json values. */
inline std::string json_number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string out(text);
    const char point = *std::localeconv()->decimal_point;
    for (char &c : out)
        if (c == point) c = '.';
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;        // an array's; an object's values
    std::vector<std::string> names; // an object's names, one per item

    /* The member called name of an object; std::runtime_error if none. */
    const Json &operator[](const char *name) const {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return items[k];
        throw std::runtime_error(std::string("tesmo: an island checkpoint without '") + name + "'");
    }
    double as_number() const {
        if (kind != Number) throw std::runtime_error("tesmo: an island checkpoint's field is not a number");
        return number;
    }
    long as_long() const { return static_cast<long>(as_number()); }
};

/* A recursive-descent reader of one JSON text (with Python's NaN,
 * Infinity and -Infinity); std::runtime_error on anything else. */
struct JsonReader {
    const std::string &s;
    std::size_t at = 0;

    [[noreturn]] void fail() const {
        throw std::runtime_error("tesmo: an island checkpoint's JSON is malformed at " + std::to_string(at));
    }
    void space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
    }
    bool take(const char *word) {
        std::size_t n = std::strlen(word);
        if (s.compare(at, n, word) != 0) return false;
        at += n;
        return true;
    }
    void expect(char c) {
        space();
        if (at >= s.size() || s[at] != c) fail();
        ++at;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (at < s.size() && s[at] != '"') {
            char c = s[at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= s.size()) fail();
            char e = s[at++];
            const char *plain = "\"\\/bfnrt", *meant = "\"\\/\b\f\n\r\t";
            if (const char *k = e ? std::strchr(plain, e) : nullptr) {
                out += meant[k - plain];
            } else if (e == 'u' && at + 4 <= s.size()) {
                unsigned long code = std::strtoul(s.substr(at, 4).c_str(), nullptr, 16);
                at += 4;
                if (code > 0x7f) fail();  // the checkpoint's texts are ASCII
                out += static_cast<char>(code);
            } else {
                fail();
            }
        }
        expect('"');
        return out;
    }
    Json value() {
        space();
        if (at >= s.size()) fail();
        Json v;
        char c = s[at];
        if (c == '{') {
            v.kind = Json::Object;
            ++at;
            space();
            if (at < s.size() && s[at] == '}') { ++at; return v; }
            for (;;) {
                v.names.push_back(string());
                expect(':');
                v.items.push_back(value());
                space();
                if (at < s.size() && s[at] == ',') { ++at; continue; }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++at;
            space();
            if (at < s.size() && s[at] == ']') { ++at; return v; }
            for (;;) {
                v.items.push_back(value());
                space();
                if (at < s.size() && s[at] == ',') { ++at; continue; }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            v.text = string();
            return v;
        }
        if (take("true") || take("false")) {
            v.kind = Json::Bool;
            v.number = s[at - 1] == 'e' && s[at - 2] == 'u' ? 1.0 : 0.0;  // "true" ends "ue"
            return v;
        }
        if (take("null")) return v;
        v.kind = Json::Number;
        if (take("NaN")) { v.number = std::nan(""); return v; }
        if (take("Infinity")) { v.number = HUGE_VAL; return v; }
        if (take("-Infinity")) { v.number = -HUGE_VAL; return v; }
        std::size_t from = at;
        while (at < s.size() && std::strchr("+-0123456789.eE", s[at]) && s[at] != 0) ++at;
        if (at == from) fail();
        std::string token = s.substr(from, at - from);
        const char point = *std::localeconv()->decimal_point;
        for (char &d : token)
            if (d == '.') d = point;
        char *end = nullptr;
        v.number = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size()) fail();
        return v;
    }
};

inline std::string base64(const std::vector<std::uint8_t> &data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < data.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < data.size() ? digits[v & 63] : '=';
    }
    return out;
}

inline std::vector<std::uint8_t> unbase64(const std::string &text) {
    std::vector<std::uint8_t> out;
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        int d = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52 : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (c == '=') break;
        if (d < 0) throw std::runtime_error("tesmo: an island checkpoint's host data is not base64");
        v = (v << 6 | static_cast<std::uint32_t>(d)) & 0xffffffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(v >> bits));
        }
    }
    return out;
}

/* The state of an island run a checkpoint keeps besides the images: the
 * run's parameters, every island's generator state, the generations bred,
 * the logbooks, the stop rules' counters and the host's bytes. */
struct IslandState {
    int islands = 0, interval = 0, migrants = 0;
    Topology topology = Topology::Ring;
    int seed = 0;
    std::vector<std::int32_t> states;
    long bred = 0;
    Logbook logbook;
    std::vector<Logbook> island_logbooks;
    double best_seen = 0.0;
    long improved_at = 0;
    std::vector<std::uint8_t> host_data;

    /* The JSON text, key for key as the Python runner writes it. */
    std::string encode() const {
        auto records = [](const Logbook &book) {
            std::string out = "[";
            for (std::size_t k = 0; k < book.size(); ++k) {
                const Record &r = book[k];
                out += (k ? ", [" : "[") + std::to_string(r.generation) + ", " + json_number(r.best) + ", " +
                       json_number(r.mean) + ", " + json_number(r.std) + ", " + json_number(r.worst) + "]";
            }
            return out + "]";
        };
        std::string out = "{\"kind\": \"tesmo32.islands\", \"parameters\": {\"islands\": " +
                          std::to_string(islands) + ", \"interval\": " + std::to_string(interval) +
                          ", \"migrants\": " + std::to_string(migrants) + ", \"topology\": \"" +
                          (topology == Topology::Full ? "full" : "ring") + "\", \"seed\": " +
                          std::to_string(seed) + "}, \"states\": [";
        for (std::size_t i = 0; i < states.size(); ++i) out += (i ? ", " : "") + std::to_string(states[i]);
        out += "], \"bred\": " + std::to_string(bred) + ", \"logbook\": " + records(logbook) +
               ", \"island_logbooks\": [";
        for (std::size_t i = 0; i < island_logbooks.size(); ++i) out += (i ? ", " : "") + records(island_logbooks[i]);
        out += "], \"best_seen\": " + json_number(best_seen) + ", \"improved_at\": " +
               std::to_string(improved_at) + ", \"host_data\": \"" + base64(host_data) + "\"}";
        return out;
    }

    static IslandState decode(const std::vector<std::uint8_t> &data, const std::string &path) {
        std::string text(data.begin(), data.end());
        JsonReader reader{text};
        Json j;
        try {
            j = reader.value();
        } catch (const std::runtime_error &) {
            j = Json();
        }
        bool island_run = false;
        for (std::size_t k = 0; k < j.names.size(); ++k)
            if (j.names[k] == "kind") island_run = j.items[k].text == "tesmo32.islands";
        if (j.kind != Json::Object || !island_run)
            throw std::runtime_error("tesmo: " + path + ": a run file, but not an island run's checkpoint");
        auto logbook_of = [](const Json &book) {
            Logbook out;
            for (const Json &r : book.items) {
                if (r.items.size() != 5) throw std::runtime_error("tesmo: an island checkpoint's record is not 5 numbers");
                out.push_back({r.items[0].as_long(), r.items[1].as_number(), r.items[2].as_number(),
                               r.items[3].as_number(), r.items[4].as_number()});
            }
            return out;
        };
        IslandState s;
        const Json &p = j["parameters"];
        s.islands = static_cast<int>(p["islands"].as_long());
        s.interval = static_cast<int>(p["interval"].as_long());
        s.migrants = static_cast<int>(p["migrants"].as_long());
        s.topology = p["topology"].text == "full" ? Topology::Full : Topology::Ring;
        s.seed = static_cast<int>(p["seed"].as_long());
        for (const Json &state : j["states"].items)
            s.states.push_back(static_cast<std::int32_t>(state.as_long()));
        s.bred = j["bred"].as_long();
        s.logbook = logbook_of(j["logbook"]);
        for (const Json &book : j["island_logbooks"].items) s.island_logbooks.push_back(logbook_of(book));
        s.best_seen = j["best_seen"].as_number();
        s.improved_at = j["improved_at"].as_long();
        s.host_data = unbase64(j["host_data"].text);
        return s;
    }
};

} // namespace detail

/* Runs islands by the protocol of docs/guide.md ("Islands"), all in this
 * process: island i is make_island(i) (a Population with its genome and
 * settings, made inside island i's generator state), evaluated with
 * fitness as evolve()'s is; every interval generations each island's
 * migrants fittest copies (genes and fitness, from the snapshot of the
 * evaluation) replace the least fit of its neighbours.  The same seed and
 * options give the same populations as the protocol's other runners
 * (examples/c/islands.c, tesmo32.islands.evolve).  A checkpoint is
 * written after breeding, so a resume evaluates the generation bred last:
 * with the same fitness and options the resumed run's logbooks and islands
 * equal the uninterrupted run's. */
template <class Make, class Fitness>
IslandsResult evolve_islands(Make &&make_island, Fitness &&fitness, const IslandOptions &options) {
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    const int count = options.islands;
    if (count < 1) throw std::invalid_argument("tesmo: an island run needs an island");
    IslandsResult result;
    detail::IslandState run;
    run.islands = count;
    run.interval = options.interval;
    run.migrants = options.migrants;
    run.topology = options.topology;
    run.seed = options.seed;
    run.island_logbooks.resize(static_cast<std::size_t>(count));
    run.host_data = options.host_data;
    std::vector<std::int32_t> &states = run.states;
    states.resize(static_cast<std::size_t>(count));
    auto enter = [&](int i) { set_generator_state(states[static_cast<std::size_t>(i)]); };
    auto leave = [&](int i) { states[static_cast<std::size_t>(i)] = generator_state(); };
    if (!options.resume.empty()) {
        RunFile file = read_run(options.resume);
        detail::IslandState saved = detail::IslandState::decode(file.host_data, options.resume);
        if (saved.islands != count || saved.interval != run.interval || saved.migrants != run.migrants ||
            saved.topology != run.topology || saved.seed != run.seed)
            throw std::invalid_argument("tesmo: " + options.resume +
                                        " was checkpointed with other islands, interval, migrants, topology or seed");
        if (file.images.size() != static_cast<std::size_t>(count) || saved.states.size() != file.images.size() ||
            saved.island_logbooks.size() != file.images.size())
            throw std::runtime_error("tesmo: " + options.resume + ": an island checkpoint of the wrong size");
        for (int i = 0; i < count; ++i) {
            if (file.images[static_cast<std::size_t>(i)].first != i)
                throw std::runtime_error("tesmo: " + options.resume + ": not an island checkpoint (entry " +
                                         std::to_string(i) + " is population " +
                                         std::to_string(file.images[static_cast<std::size_t>(i)].first) + ")");
            result.islands.push_back(Population::load(file.images[static_cast<std::size_t>(i)].second));
        }
        if (run.host_data.empty()) run.host_data = saved.host_data;
        saved.host_data = run.host_data;
        run = std::move(saved);
    } else {
        for (int i = 0; i < count; ++i) {
            states[static_cast<std::size_t>(i)] = detail::island_state(options.seed, i);
            enter(i);
            result.islands.push_back(make_island(i));
            leave(i);
        }
    }
    std::vector<Population> &islands = result.islands;
    const std::size_t n = static_cast<std::size_t>(islands[0].size());
    const int sources = options.topology == Topology::Full ? count - 1 : 1;
    if (count > 1 && options.migrants * sources >= static_cast<int>(n))
        throw std::invalid_argument("tesmo: an island would receive as many individuals as it has");
    std::vector<Genes> snapshot(static_cast<std::size_t>(count));
    std::vector<std::vector<float>> values(static_cast<std::size_t>(count), std::vector<float>(n));
    std::vector<int> extinction(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) extinction[static_cast<std::size_t>(i)] = islands[static_cast<std::size_t>(i)].extinction().on();
    clock::time_point last_checkpoint = clock::now();
    auto finish = [&](const char *reason, long generations) {
        result.reason = reason;
        result.generations = generations;
        result.logbook = std::move(run.logbook);
        result.island_logbooks = std::move(run.island_logbooks);
        result.host_data = std::move(run.host_data);
        return std::move(result);
    };
    for (long g = run.bred;; ++g) {
        for (int i = 0; i < count; ++i) {
            std::size_t k = static_cast<std::size_t>(i);
            snapshot[k].read(islands[k]);
            fitness(static_cast<const Genes &>(snapshot[k]), View<float>(values[k]));
            islands[k].put_fitness(values[k]);
            run.island_logbooks[k].push_back(detail::statistics(g, values[k]));
        }
        Record record = detail::overall(g, values);
        run.logbook.push_back(record);
        if (g == 0 || record.best > run.best_seen) {
            run.best_seen = record.best;
            run.improved_at = g;
        }
        std::string stop;
        if (options.target && record.best >= *options.target) stop = "target";
        else if (options.callback && options.callback(islands, record)) stop = "callback";
        else if (options.patience && g - run.improved_at >= *options.patience) stop = "patience";
        else if (options.time_limit &&
                 std::chrono::duration<double>(clock::now() - start).count() >= *options.time_limit)
            stop = "time_limit";
        else if (g >= options.generations) stop = "generations";
        if (!stop.empty()) return finish(stop.c_str(), g);
        if (options.migrants > 0 && count > 1 && g > 0 && g % options.interval == 0) {
            /* The snapshot: the genes as evaluated, with what the fitness
             * stored back. */
            for (int i = 0; i < count; ++i) snapshot[static_cast<std::size_t>(i)].read(islands[static_cast<std::size_t>(i)]);
            std::vector<std::vector<int>> ranks;
            for (const auto &v : values) ranks.push_back(detail::rank(v));
            for (int j = 0; j < count; ++j) {
                Population &to = islands[static_cast<std::size_t>(j)];
                const std::vector<int> &least = ranks[static_cast<std::size_t>(j)];
                std::size_t received = 0;
                for (int i = 0; i < count; ++i) {
                    bool source = options.topology == Topology::Full ? i != j : i == (j + count - 1) % count;
                    if (!source) continue;
                    const Genes &from = snapshot[static_cast<std::size_t>(i)];
                    for (int t = 0; t < options.migrants; ++t, ++received) {
                        int emigrant = ranks[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)];
                        int target = least[n - 1 - received];
                        for (int c = 0; c < to.scalar_count(); ++c)
                            to.put(to.scalar(c), target, from.values(islands[static_cast<std::size_t>(i)].scalar(c))[static_cast<std::size_t>(emigrant)]);
                        for (int q = 0; q < to.pool_count(); ++q)
                            to.put(to.pool(q), target, from.row(islands[static_cast<std::size_t>(i)].pool(q), emigrant));
                        for (int e = 0; e < to.enum_count(); ++e)
                            to.put(to.enum_gene(e), target, from.row(islands[static_cast<std::size_t>(i)].enum_gene(e), emigrant));
                        to.put_fitness(target, values[static_cast<std::size_t>(i)][static_cast<std::size_t>(emigrant)]);
                    }
                }
            }
        }
        int stuck = 0;
        for (int i = 0; i < count; ++i) {
            Population &island = islands[static_cast<std::size_t>(i)];
            enter(i);
            std::int16_t status = island.try_reproduce();
            leave(i);
            if (status == StatusOk) continue;
            if (status != StatusCannotScale) check(status, "Reproduce");
            if (!extinction[static_cast<std::size_t>(i)] || island.generation() == 0) ++stuck;
        }
        run.bred = g + 1;
        if (!options.checkpoint.empty() &&
            ((options.checkpoint_every && *options.checkpoint_every > 0 &&
              run.bred % *options.checkpoint_every == 0) ||
             (options.checkpoint_seconds &&
              std::chrono::duration<double>(clock::now() - last_checkpoint).count() >=
                  *options.checkpoint_seconds))) {
            RunFile file;
            file.generator_state = states[0];
            for (int i = 0; i < count; ++i) file.images.emplace_back(i, islands[static_cast<std::size_t>(i)].save());
            std::string text = run.encode();
            file.host_data.assign(text.begin(), text.end());
            write_run(options.checkpoint, file);
            last_checkpoint = clock::now();
        }
        if (stuck == count) return finish("converged", g);
    }
}

} // namespace tesmo

#endif /* TESMO32_HPP */
