/*
 * wrappers.cpp - tesmo32.hpp against the C operations it stands for: each
 * wrapper gives the values the C call gives, bit for bit, on a twin
 * population made by the same calls from the same seed; a refusal throws
 * tesmo::Error with the C call's status, the operation's name and the
 * docs' reason; a gene handle of one population is refused by another;
 * populations are freed when killed, destroyed, moved over or assigned
 * over, 10000 times without a slot leaking; each setter changes only the
 * settings it names, on a new population and on a loaded one.
 *
 * Built twice, as C++20 and as C++17 (cpp.wrappers_cxx17), so the header's
 * span-free path runs too.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "tesmo32.hpp"

/* Strings compared whole. */
#define CHECK_STR(a, b) CHECK(std::string(a) == std::string(b))

namespace {

// Asks the library for a population number and kills that population until the question no longer
// returns StatusOk. Slots outlive a test case, so each test starts here; without it the slot
// numbers and live counts checked below could include leftovers. The loop ends only because each
// kill removes the number just reported.
void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) KillPopulation(&p);
}

// Counts the live slots by asking numbers 0 to 127 for an image size. The size itself is dropped:
// StatusOk is the sign of life, so the count changes nothing in the library.
int LivePopulations() {
    int live = 0;
    for (int16_t p = 0; p < 128; ++p) {
        int32_t size;
        if (GetPopulationImageSize(&p, &size) == StatusOk) ++live;
    }
    return live;
}

// Compares bytes, not values, so 0.0f and -0.0f differ while two NaNs with the same bits agree.
// The empty test keeps memcmp from being handed the null pointer that data() may return for an
// empty vector. T must have no padding bytes, which holds for the float, uint16_t and uint8_t used
// here.
template <class T>
bool SameBits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

/* The status a call throws, or Ok; the message checked on the way. */
template <class F>
tesmo::Status Thrown(F &&f, const char *operation = nullptr) {
    // Only tesmo::Error is turned into a status. Another exception type goes on to the caller, so
    // a refusal made with std::invalid_argument is tested through Refused instead.
    try {
        f();
    } catch (const tesmo::Error &e) {
        if (operation) CHECK_STR(e.operation(), std::string(operation));
        // Builds the message from the exception's own parts, for example "MakePopulation:
        // StatusBadPopulationSize (4): population size outside 4..2000".
        std::string want = e.operation() + ": " + tesmo::status_name(e.status()) + " (" +
                           std::to_string(static_cast<int>(e.status())) + "): " + e.reason();
        // Compares the start of what() alone, so the message may carry more text after the reason.
        CHECK_STR(std::string(e.what()).substr(0, want.size()), want);
        return e.status();
    }
    // Reached when f returns normally. A row expecting a refusal then fails, since Ok differs from
    // the status it wants.
    return tesmo::Status::Ok;
}

// True when f throws std::invalid_argument, the wrapper's answer to a wrong size or a foreign gene
// handle. False means that f returned; an exception of an unrelated type passes through.
template <class F>
bool Refused(F &&f) {
    try {
        f();
    } catch (const std::invalid_argument &) {
        return true;
    }
    return false;
}

// Individuals in each twin. The buffers follow from it: 24 * 5 = 120 floats for the pool and 24 *
// 9 = 216 symbols for the enum gene.
constexpr int kN = 24;

/* A twin population through the C interface: the calls the C++ side
 * makes, in the same order. */
int16_t CTwin(int16_t seed) {
    // The C calls take their arguments by pointer, so each constant needs a variable with an
    // address.
    int16_t p, n = kN, c = 0, one = 1, two = 2, zero = 0, q = 0, e = 0, len = 5, elen = 9, kind = 1;
    float hi = 3.0f, lo = -2.0f, ihi = 10.0f, ilo = -4.0f, phi = 1.0f, plo = 0.0f;
    uint16_t values = 9;
    // Seeding has to come before the population is made: the twins can start with equal genes only
    // if both draw from the same generator state.
    SetGenSeed(&seed);
    GetNextPopulation(&p);
    CHECK_EQ(MakePopulation(&p, &n), StatusOk);
    // The C call takes the upper limit before the lower one, while add_scalar takes the lower
    // first: 3, -2 here is -2, 3 in MakeCppTwin.
    CHECK_EQ(MakeChromosome(&p, &c, &two, &hi, &lo, &zero), StatusOk);
    // The C side names the gene number itself, so the second scalar gene needs c moved on to 1.
    // The C++ side gets its numbers back inside the handles.
    c = 1;
    CHECK_EQ(MakeChromosome(&p, &c, &two, &ihi, &ilo, &one), StatusOk);
    CHECK_EQ(MakeChromosomePool(&p, &q, &len, &one, &phi, &plo), StatusOk);
    CHECK_EQ(MakeEnumChromosome(&p, &e, &values, &elen, &kind), StatusOk);
    return p;
}

// Keeps the population together with the handles of its four genes, since a handle is accepted
// only by the population it came from.
struct CppTwin {
    tesmo::Population pop;
    tesmo::ScalarGene real, integer;
    tesmo::PoolGene pool;
    tesmo::EnumGene tour;
};

// Adds the genes in the order CTwin does: scalar, integer, pool, enum. Another order would use the
// random numbers differently and the twins would part. Moving pop into the result leaves the
// handles valid, because they follow the population and not the object that held it.
CppTwin MakeCppTwin(int16_t seed) {
    tesmo::seed(seed);
    tesmo::Population pop(kN);
    auto real = pop.add_scalar(-2.0f, 3.0f);
    auto integer = pop.add_integer(-4, 10);
    auto pool = pop.add_pool(5, 0.0f, 1.0f, tesmo::Resolution::Bits8);
    // Symbol count first, then length. Both are 9 here, so this call would not reveal a swap; the
    // refusal rows with (5, 1) and (1, 5) do.
    auto tour = pop.add_enum(9, 9);
    return CppTwin{std::move(pop), real, integer, pool, tour};
}

// The buffer holds kN values, so p must name a population of exactly that size. Taking p by value
// gives the function its own variable to point to.
std::vector<float> CFitness(int16_t p) {
    std::vector<float> v(kN);
    GetAllFitness(&p, v.data());
    return v;
}

TEST_CASE(same_values_as_the_c_calls_through_generations) {
    KillAll();
    int16_t p = CTwin(77);
    // Seeds the generator with 77 again. Without that the second twin would start from the state
    // that making the first one left behind.
    CppTwin t = MakeCppTwin(77);
    // Both twins are alive at once and must sit in different slots, or the comparisons below would
    // set a population against itself.
    CHECK(t.pop.number() != p);
    CHECK_EQ(t.pop.size(), kN);
    CHECK_EQ(t.pop.scalar_count(), 2);
    CHECK_EQ(t.pop.pool_count(), 1);
    CHECK_EQ(t.pop.enum_count(), 1);
    for (int generation = 0; generation < 6; ++generation) {
        check::Row row_("generation", generation);
        int16_t c0 = 0, c1 = 1, q = 0, e = 0;
        std::vector<float> real(kN), integer(kN), pool(kN * 5);
        std::vector<uint16_t> tour(kN * 9);
        GetAllChromosome(&p, &c0, real.data());
        GetAllChromosome(&p, &c1, integer.data());
        GetAllChromosomePool(&p, &q, pool.data());
        GetAllEnumChromosome(&p, &e, tour.data());
        CHECK(SameBits(t.pop.get_all(t.real), real));
        CHECK(SameBits(t.pop.get_all(t.integer), integer));
        CHECK(SameBits(t.pop.get_all(t.pool), pool));
        CHECK(SameBits(t.pop.get_all(t.tour), tour));
        // Takes individuals 0, 7, 14 and 21 as samples for the single reads; the whole-population
        // reads above already cover all 24.
        for (int16_t i = 0; i < kN; i += 7) {
            float v;
            GetChromosome(&p, &i, &c0, &v);
            CHECK_FLOAT_BITS(t.pop.get(t.real, i), v);
            std::vector<float> row(5);
            GetChromosomePool(&p, &i, &q, row.data());
            CHECK(SameBits(t.pop.get(t.pool, i), row));
            std::vector<uint16_t> symbols(9);
            GetEnumChromosome(&p, &i, &e, symbols.data());
            CHECK(SameBits(t.pop.get(t.tour, i), symbols));
        }
        /* The Genes view reads the same, gene by gene and row by row. */
        tesmo::Genes genes(t.pop);
        CHECK_EQ(genes.size(), kN);
        // Sizes in these memcmp calls are in bytes: 4 for a float and 2 for a uint16_t symbol.
        CHECK(std::memcmp(genes.values(t.integer).data(), integer.data(), kN * 4) == 0);
        // Rows lie one after another, so row 3 of a pool of 5 starts at 3 * 5 = 15. In the same
        // way row 2 of the enum gene starts at 2 * 9 = 18.
        CHECK(std::memcmp(genes.row(t.pool, 3).data(), pool.data() + 15, 5 * 4) == 0);
        CHECK(std::memcmp(genes.row(t.tour, 2).data(), tour.data() + 18, 9 * 2) == 0);
        CHECK_FLOAT_BITS(genes.value(t.real, 5), real[5]);

        /* Fitness: a function of the genes, put whole on one side and one
         * by one on the other. */
        std::vector<float> fitness(kN);
        // Takes something from each of the four genes, and from the pool and the enum gene the
        // first entry of the individual's row. Both twins are given this one vector, so selection
        // works on identical fitness.
        for (int i = 0; i < kN; ++i) fitness[i] = real[i] + 0.25f * integer[i] + pool[i * 5] - 0.01f * tour[i * 9];
        for (int16_t i = 0; i < kN; ++i) CHECK_EQ(PutFitness(&p, &i, &fitness[i]), StatusOk);
        t.pop.put_fitness(fitness);
        CHECK(SameBits(t.pop.fitness(), CFitness(p)));
        int16_t best;
        float best_fitness, mean;
        FindBest(&p, &best, &best_fitness);
        CalcMeanFitness(&p, &mean);
        CHECK_EQ(t.pop.best().individual, best);
        CHECK_FLOAT_BITS(t.pop.best().fitness, best_fitness);
        CHECK_FLOAT_BITS(t.pop.mean(), mean);
        CHECK_FLOAT_BITS(t.pop.fitness(3), fitness[3]);
        /* Both breed from the same generator state. */
        int32_t state = tesmo::generator_state();
        CHECK_EQ(Reproduce(&p), StatusOk);
        tesmo::set_generator_state(state);
        t.pop.reproduce();
        // The count starts at 0 and goes up by one with each reproduce, so the first pass expects
        // 1 and the last expects 6.
        CHECK_EQ(t.pop.generation(), static_cast<unsigned>(generation + 1));
    }
    /* Puts store what the C Puts store. */
    int16_t c0 = 0, q = 0, e = 0, i = 4;
    // The values put below fit their genes: 1.5 lies in -2..3, the row in 0..1, and the symbols
    // are 0 to 8 once each.
    float v = 1.5f;
    std::vector<float> row = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<uint16_t> symbols = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    PutChromosome(&p, &i, &c0, &v);
    PutChromosomePool(&p, &i, &q, row.data());
    PutEnumChromosome(&p, &i, &e, symbols.data());
    t.pop.put(t.real, 4, 1.5f);
    t.pop.put(t.pool, 4, row);
    t.pop.put(t.tour, 4, symbols);
    // Sizes the C buffer by the C++ image. SavePopulation must then succeed with exactly that
    // capacity.
    std::vector<uint8_t> c_image(static_cast<size_t>(t.pop.save().size()));
    int32_t capacity = static_cast<int32_t>(c_image.size());
    CHECK_EQ(SavePopulation(&p, c_image.data(), &capacity), StatusOk);
    /* The images differ only where the slot numbers would: nowhere. */
    CHECK(SameBits(t.pop.save(), c_image));
    // The C twin has no owning object, so it is killed by hand; t frees its own population when it
    // goes out of scope.
    KillPopulation(&p);
}

TEST_CASE(whole_population_puts_and_spans) {
    KillAll();
    CppTwin t = MakeCppTwin(5);
    std::vector<float> values(kN);
    // Runs from -2.0 to -2.0 + 0.125 * 23 = 0.875, inside the gene's range of -2..3, so the whole
    // put is accepted.
    for (int i = 0; i < kN; ++i) values[i] = -2.0f + 0.125f * i;
    t.pop.put_all(t.real, values);
    std::vector<float> stored = t.pop.get_all(t.real);
    // Each stored value is checked twice: against what the C read returns, and against what a
    // single C put of the same input leaves. Stored and input values are not compared directly,
    // since the gene may not hold the input exactly.
    for (int16_t i = 0; i < kN; ++i) {
        int16_t p = static_cast<int16_t>(t.pop.number()), c = 0;
        // c_value carries the input into PutChromosome and then receives the stored value from
        // GetChromosome.
        float v, c_value = values[i];
        GetChromosome(&p, &i, &c, &v);
        CHECK_FLOAT_BITS(stored[i], v);
        /* What the single Put would have stored. */
        CHECK_EQ(PutChromosome(&p, &i, &c, &c_value), StatusOk);
        GetChromosome(&p, &i, &c, &c_value);
        CHECK_FLOAT_BITS(stored[i], c_value);
    }
    /* Pointer and size; and a caller's buffer filled in place. */
    float raw[kN];
    t.pop.get_all(t.real, {raw, kN});
    CHECK(std::memcmp(raw, stored.data(), sizeof raw) == 0);
#ifdef TESMO_HPP_SPAN
    std::span<float> span(raw, kN);
    t.pop.get_all(t.real, span);
    std::span<float> back = tesmo::View<float>(raw, kN);
    CHECK_EQ(back.size(), static_cast<size_t>(kN));
#endif
    /* The all-or-nothing Put: a value out of range stores none. */
    values[7] = 99.0f;
    // 99 is above the gene's upper limit of 3. This refusal comes from the C call, hence a status
    // and an operation name, unlike the size refusals that follow.
    CHECK(Thrown([&] { t.pop.put_all(t.real, values); }, "PutAllChromosome") == tesmo::Status::ValueOutOfRange);
    CHECK_FLOAT_BITS(t.pop.get(t.real, 0), stored[0]);
    CHECK_FLOAT_BITS(t.pop.get(t.real, 7), stored[7]);
    /* A wrong size is refused before any call. */
    CHECK(Refused([&] { t.pop.put_all(t.real, std::vector<float>(kN - 1)); }));
    CHECK(Refused([&] { t.pop.put_fitness(std::vector<float>(kN + 1)); }));
    // The pool gene is 5 long, so a row of 4 is refused.
    CHECK(Refused([&] { t.pop.put(t.pool, 0, std::vector<float>(4)); }));
}

TEST_CASE(refusals_carry_status_operation_and_reason) {
    KillAll();
    // The sizes 3 here and 2001 below are the nearest ones outside the accepted 4..2000.
    CHECK(Thrown([] { tesmo::Population p(3); }, "MakePopulation") == tesmo::Status::BadPopulationSize);
    try {
        tesmo::Population p(2001);
        // Reached only if the constructor accepts the size.
        CHECK(false);
    } catch (const tesmo::Error &e) {
        CHECK_STR(std::string(e.what()),
                 std::string("MakePopulation: StatusBadPopulationSize (4): population size outside 4..2000"));
    }
    // Ten individuals make 0 to 9 the valid indices, so the rows use 10 and -1. The population
    // must stay without genes until the Reproduce row, which expects NoChromosomes: the add rows
    // before it are all refused, and a successful add placed there would break it.
    tesmo::Population pop(10);
    // The operation is the name of the C call that refused, not of the C++ method: pop.fitness(-1)
    // reports "GetFitness".
    struct Row {
        tesmo::Status status;
        const char *operation;
        std::function<void()> call;
    } rows[] = {
        {tesmo::Status::BadRange, "MakeChromosome", [&] { pop.add_scalar(1.0f, 0.0f); }},
        {tesmo::Status::BadPoolLength, "MakeChromosomePool", [&] { pop.add_pool(0, 0.0f, 1.0f); }},
        {tesmo::Status::BadEnumLength, "MakeEnumChromosome", [&] { pop.add_enum(5, 1); }},
        {tesmo::Status::BadEnumRange, "MakeEnumChromosome", [&] { pop.add_enum(1, 5); }},
        {tesmo::Status::NoChromosomes, "Reproduce", [&] { pop.reproduce(); }},
        {tesmo::Status::BadStrategy, "SetStrategy", [&] { pop.set_strategy(tesmo::StrategyChange().with_strategy(static_cast<tesmo::Strategy>(2))); }},
        {tesmo::Status::BadGenerationGap, "SetStrategy", [&] { pop.set_strategy(tesmo::StrategyChange().with_generation_gap(0.0f)); }},
        {tesmo::Status::BadMutationProbability, "SetOperators", [&] { pop.set_operators(tesmo::OperatorsChange().with_mutation(2.0f)); }},
        {tesmo::Status::BadEnumCrossoverProbability, "SetEnumOperators",
         [&] { pop.set_enum_operators(tesmo::EnumOperatorsChange().with_crossover(0.0f)); }},
        {tesmo::Status::BadDiversityAmplitude, "SetDiversity", [&] { pop.set_diversity(tesmo::DiversityChange().with_probability(0.5f).with_amplitude(-1.0f)); }},
        {tesmo::Status::BadExtinctionThreshold, "SetExtinction", [&] { pop.set_extinction(tesmo::ExtinctionChange().with_threshold(-1)); }},
        {tesmo::Status::BadIndividual, "PutFitness", [&] { pop.put_fitness(10, 1.0f); }},
        {tesmo::Status::BadIndividual, "GetFitness", [&] { pop.fitness(-1); }},
        {tesmo::Status::BadImage, "LoadPopulation",
         [&] { tesmo::Population::load(std::vector<uint8_t>(100, 0)); }},
        {tesmo::Status::BadPopulation, "MakePopulation", [&] { tesmo::Population again(10, pop.number()); }},
    };
    long row = 0;
    for (const Row &r : rows) {
        check::Row row_("refusals", row++);
        CHECK(Thrown(r.call, r.operation) == r.status);
    }
    /* Every status has its name and reason; an unknown one has neither. */
    for (int s = 0; s <= 41; ++s) {
        check::Row row_("statuses", s);
        CHECK(std::strncmp(tesmo::status_name(static_cast<tesmo::Status>(s)), "Status", 6) == 0);
        // The first character must not be the terminator, that is, the reason must have some text.
        CHECK(*tesmo::status_reason(static_cast<tesmo::Status>(s)) != 0);
    }
    CHECK_STR(std::string(tesmo::status_reason(static_cast<tesmo::Status>(42))), std::string(""));
    CHECK_STR(std::string(tesmo::status_name(tesmo::Status::OtherThread)), std::string("StatusOtherThread"));
}

TEST_CASE(a_handle_of_another_population_is_refused) {
    KillAll();
    tesmo::Population a(10), b(10);
    auto ga = a.add_scalar(0.0f, 1.0f);
    auto pa = a.add_pool(3, 0.0f, 1.0f);
    auto ea = a.add_enum(4, 4);
    b.add_scalar(0.0f, 1.0f);
    b.add_pool(3, 0.0f, 1.0f);
    b.add_enum(4, 4);
    /* Same numbers, same shapes: only the owner tells them apart. */
    CHECK(Refused([&] { b.get(ga, 0); }));
    CHECK(Refused([&] { b.put(ga, 0, 0.5f); }));
    CHECK(Refused([&] { b.get_all(pa); }));
    // Forty symbols are the right size for 10 individuals of length 4, so the size cannot be the
    // cause of this refusal.
    CHECK(Refused([&] { b.put_all(ea, std::vector<uint16_t>(40)); }));
    tesmo::Genes genes_of_b(b);
    CHECK(Refused([&] { genes_of_b.values(ga); }));
    CHECK(Refused([&] { genes_of_b.row(ea, 0); }));
    /* A population moved keeps its handles; a new one in the old slot
     * does not take them. */
    int slot = a.number();
    tesmo::Population moved(std::move(a));
    CHECK_EQ(moved.number(), slot);
    CHECK(!a.alive());
    moved.get(ga, 0);
    // Frees the slot, so that the next population can ask for the same number.
    moved.kill();
    tesmo::Population reused(10, slot);
    reused.add_scalar(0.0f, 1.0f);
    // The new population has a scalar gene numbered 0 as well, so neither the slot nor the gene
    // number can explain the refusal; the handle's owner does.
    CHECK(Refused([&] { reused.get(ga, 0); }));
}

TEST_CASE(moved_from_and_destroyed_populations_are_freed) {
    KillAll();
    // In each round the population of size 4 passes from a to b to c, and the one of size 5 dies
    // in the assignment. Every third round c is killed by hand and its destructor then finds
    // nothing to free; in the other rounds the destructor does the freeing.
    for (int round = 0; round < 10000; ++round) {
        tesmo::Population a(4);
        tesmo::Population b(std::move(a));
        tesmo::Population c(5);
        c = std::move(b);  /* c's own population is killed here */
        if (round % 3 == 0) c.kill();
    }
    CHECK_EQ(LivePopulations(), 0);
    /* A moved-from object answers as a free slot. */
    tesmo::Population a(4);
    tesmo::Population b(std::move(a));
    CHECK(Thrown([&] { a.reproduce(); }, "Reproduce") == tesmo::Status::BadPopulation);
    a.kill();  /* owns nothing: does nothing */
    // The one left is b's. Killing the moved-from a must not reach the population it gave away.
    CHECK_EQ(LivePopulations(), 1);
    b.kill();
    CHECK(!b.alive());
    CHECK_EQ(LivePopulations(), 0);
}

TEST_CASE(images_load_with_their_shapes) {
    KillAll();
    CppTwin t = MakeCppTwin(9);
    std::vector<uint8_t> image = t.pop.save();
    tesmo::Population copy = tesmo::Population::load(image);
    // The original is still alive, so the copy has to take another slot.
    CHECK(copy.number() != t.pop.number());
    CHECK_EQ(copy.pool_count(), 1);
    // A loaded population has no handles from add calls. They are asked for by index, and carry
    // the shape found in the image.
    CHECK_EQ(copy.pool(0).length(), 5);
    CHECK_EQ(copy.enum_gene(0).length(), 9);
    CHECK_EQ(copy.enum_gene(0).value_count(), 9);
    CHECK(SameBits(copy.get_all(copy.pool(0)), t.pop.get_all(t.pool)));
    // Saving the copy gives the same bytes although its slot number differs, so an image does not
    // depend on the slot.
    CHECK(SameBits(copy.save(), image));
    bool out_of_range = false;
    try {
        // The image has one pool gene, so index 0 is the last valid one.
        copy.pool(1);
    } catch (const std::out_of_range &) {
        out_of_range = true;
    }
    CHECK(out_of_range);
    /* replace_with keeps the object and its handles. */
    tesmo::Population other = tesmo::Population::load(image, 100);
    CHECK_EQ(other.number(), 100);
    // Taken before replace_with on purpose: the read after it shows that the old handle still
    // works.
    auto pool = other.pool(0);
    // Overwrites the row with zeros, so that the later read shows the image's values coming back.
    other.put(pool, 0, std::vector<float>(5, 0.0f));
    other.replace_with(image);
    CHECK(SameBits(other.get(pool, 0), t.pop.get(t.pool, 0)));
    /* ...and refuses an image of other genes. */
    tesmo::Population small(10);
    small.add_scalar(0.0f, 1.0f);
    // The image holds 24 individuals with four genes, while small has 10 with a single scalar.
    CHECK(Refused([&] { small.replace_with(image); }));
}

/* Every breeding setting of a population in one row, through the accessors
 * (enums and counts as numbers), named by kSettings. */
const char *const kSettings[] = {
    "strategy.strategy", "strategy.generation_gap", "strategy.scaling",
    "operators.kind", "operators.crossover", "operators.mutation",
    "enum_operators.kind", "enum_operators.crossover", "enum_operators.mutation",
    "diversity.probability", "diversity.amplitude",
    "extinction.threshold", "extinction.rate"};
// The order of the 13 values is shared with kSettings, the defaults and loaded rows, the setting
// index of each case and SetAllThroughC; a new setting must be added to all of them at the same
// place. Widening float to double is exact, so the rows can be compared with ==.
std::vector<double> SettingsOf(const tesmo::Population &pop) {
    tesmo::StrategySettings s = pop.strategy();
    tesmo::OperatorSettings o = pop.operators();
    tesmo::EnumOperatorSettings e = pop.enum_operators();
    tesmo::DiversitySettings d = pop.diversity();
    tesmo::ExtinctionSettings x = pop.extinction();
    return {static_cast<double>(s.strategy), s.generation_gap, s.scaling,
            static_cast<double>(o.kind), o.crossover, o.mutation,
            static_cast<double>(e.kind), e.crossover, e.mutation,
            d.probability, d.amplitude,
            static_cast<double>(x.threshold), x.rate};
}
/* The five C setters with a whole row of settings. */
void SetAllThroughC(int number, const std::vector<double> &v) {
    int16_t p = static_cast<int16_t>(number);
    // These two pick entry k of the row and turn it back into the C type. Nothing is lost, as the
    // entries began as floats or small whole numbers: entry 11 of the defaults, 32767, still fits
    // an int16_t.
    auto i16 = [&](int k) { return static_cast<int16_t>(v[static_cast<size_t>(k)]); };
    auto f32 = [&](int k) { return static_cast<float>(v[static_cast<size_t>(k)]); };
    int16_t strategy = i16(0), kind = i16(3), enum_kind = i16(6), threshold = i16(11);
    float gap = f32(1), scaling = f32(2), crossover = f32(4), mutation = f32(5), enum_crossover = f32(7),
          enum_mutation = f32(8), probability = f32(9), amplitude = f32(10), rate = f32(12);
    CHECK_EQ(SetStrategy(&p, &strategy, &gap, &scaling), StatusOk);
    CHECK_EQ(SetOperators(&p, &kind, &crossover, &mutation), StatusOk);
    CHECK_EQ(SetEnumOperators(&p, &enum_kind, &enum_crossover, &enum_mutation), StatusOk);
    CHECK_EQ(SetDiversity(&p, &probability, &amplitude), StatusOk);
    CHECK_EQ(SetExtinction(&p, &threshold, &rate), StatusOk);
}

TEST_CASE(each_setter_changes_only_what_it_names) {
    KillAll();
    /* A new population's settings are the library's defaults. */
    const std::vector<double> defaults = {1, 1.0f, 2.0f, 1, 0.8f, 0.02f, 1, 0.7f, 0.0f, 0.0f, 0.0f, 32767, 0.0f};
    /* A loaded population's are its image's: every one unlike the
     * defaults and unlike the values the rows set (but the one crossover
     * kind there is). */
    const std::vector<double> loaded = {1, 0.75f, 4.0f, 1, 0.625f, 0.0625f, 1, 0.875f, 0.0078125f,
                                        0.1875f, 0.3125f, 40, 0.4375f};
    std::vector<uint8_t> image;
    {
        // The inner block ends the source population's life; only its image is kept for the cases.
        tesmo::Population source(12);
        source.add_scalar(0.0f, 1.0f);
        source.add_enum(6, 6, tesmo::EnumKind::Distinct);
        // Uses the C setters so that the loaded settings do not rest on the C++ setters under
        // test.
        SetAllThroughC(source.number(), loaded);
        image = source.save();
    }
    struct Case {
        const char *name;
        // -1 means that no setting is expected to change.
        int setting;  // its index in kSettings
        double value;
        std::function<void(tesmo::Population &)> set;
    } cases[] = {
        {"strategy", 0, 0, [](tesmo::Population &p) { p.set_strategy(tesmo::StrategyChange().with_strategy(tesmo::Strategy::NoElite)); }},
        {"generation_gap", 1, 0.5f, [](tesmo::Population &p) { p.set_strategy(tesmo::StrategyChange().with_generation_gap(0.5f)); }},
        {"scaling", 2, 3.5f, [](tesmo::Population &p) { p.set_strategy(tesmo::StrategyChange().with_scaling(3.5f)); }},
        {"operators kind", 3, 1, [](tesmo::Population &p) { p.set_operators(tesmo::OperatorsChange().with_kind(1)); }},
        {"crossover", 4, 0.25f, [](tesmo::Population &p) { p.set_operators(tesmo::OperatorsChange().with_crossover(0.25f)); }},
        {"mutation", 5, 0.125f, [](tesmo::Population &p) { p.set_operators(tesmo::OperatorsChange().with_mutation(0.125f)); }},
        {"enum kind", 6, 0, [](tesmo::Population &p) { p.set_enum_operators(tesmo::EnumOperatorsChange().with_kind(tesmo::EnumCrossover::OnePoint)); }},
        {"enum crossover", 7, 0.5f, [](tesmo::Population &p) { p.set_enum_operators(tesmo::EnumOperatorsChange().with_crossover(0.5f)); }},
        {"enum mutation", 8, 0.25f, [](tesmo::Population &p) { p.set_enum_operators(tesmo::EnumOperatorsChange().with_mutation(0.25f)); }},
        {"diversity probability", 9, 0.5f, [](tesmo::Population &p) { p.set_diversity(tesmo::DiversityChange().with_probability(0.5f)); }},
        {"diversity amplitude", 10, 0.25f, [](tesmo::Population &p) { p.set_diversity(tesmo::DiversityChange().with_amplitude(0.25f)); }},
        {"extinction threshold", 11, 9, [](tesmo::Population &p) { p.set_extinction(tesmo::ExtinctionChange().with_threshold(9)); }},
        {"extinction rate", 12, 0.375f, [](tesmo::Population &p) { p.set_extinction(tesmo::ExtinctionChange().with_rate(0.375f)); }},
#if TESMO_HPP_STD >= 202002L
        {"designated mutation", 5, 0.125f, [](tesmo::Population &p) { p.set_operators({.mutation = 0.125f}); }},
        {"designated rate", 12, 0.375f, [](tesmo::Population &p) { p.set_extinction({.rate = 0.375f}); }},
#endif
        {"nothing named", -1, 0, [](tesmo::Population &p) { p.set_diversity({}); }},
    };
    for (const Case &c : cases) {
        CHECK_ROW(cases, c, c.name);
        for (bool from_image : {false, true}) {
            check::Row start_("loaded", from_image);
            tesmo::Population pop = from_image ? tesmo::Population::load(image) : tesmo::Population(12);
            // A loaded population brings its genes with it; a new one is given the same two, so
            // both starts have the same shape.
            if (!from_image) {
                pop.add_scalar(0.0f, 1.0f);
                pop.add_enum(6, 6, tesmo::EnumKind::Distinct);
            }
            std::vector<double> want = from_image ? loaded : defaults;
            // Confirms the starting row first, so that a difference found later comes from the
            // setter.
            CHECK(SettingsOf(pop) == want);
            // For "mutation" on the loaded population, want[5] goes from 0.0625 to 0.125 and the
            // other twelve stay. The test for -1 matters, because cast to size_t it would index
            // far outside the vector.
            if (c.setting >= 0) want[static_cast<size_t>(c.setting)] = c.value;
            c.set(pop);
            std::vector<double> got = SettingsOf(pop);
            // Compares one setting at a time, so that a failure names the setting that moved.
            for (size_t k = 0; k < want.size(); ++k) {
                check::Row setting_("setting", static_cast<long>(k), kSettings[k]);
                CHECK_EQ(got[k], want[k]);
            }
            /* The library holds what the C setters given the whole row
             * would have left: the images agree bit for bit. */
            tesmo::Population twin = tesmo::Population::load(pop.save());
            SetAllThroughC(twin.number(), want);
            CHECK(SameBits(twin.save(), pop.save()));
        }
    }
    /* A refused call keeps the arguments the library stored before the
     * one it refused, and the accessors, which read the library, say so. */
    {
        tesmo::Population pop(4);
        CHECK(Thrown([&] {
                  pop.set_strategy(tesmo::StrategyChange().with_strategy(tesmo::Strategy::NoElite)
                                       .with_generation_gap(1.5f));
              }) == tesmo::Status::BadGenerationGap);
        CHECK(pop.strategy().strategy == tesmo::Strategy::NoElite);
        // The refused 1.5 was not stored: the gap is still the default 1.0, although the strategy
        // given in the same call was kept.
        CHECK_EQ(pop.strategy().generation_gap, 1.0f);
    }
    tesmo::Population pop(4);
    CHECK(!pop.extinction().on());
    // Names the threshold alone, so the rate stays at its default of 0. That on() turns true shows
    // that it does not wait for a rate.
    pop.set_extinction(tesmo::ExtinctionChange().with_threshold(5));
    CHECK(pop.extinction().on());
    CHECK_EQ(pop.extinction_threshold(), 5);
}

TEST_CASE(generator_and_points) {
    KillAll();
    tesmo::seed(-3);
    int32_t state = tesmo::generator_state();
    int16_t seed = -3;
    int32_t c_state;
    // Seeds again through the C call; the state must equal the one the C++ seed left.
    SetGenSeed(&seed);
    GetGenState(&c_state);
    CHECK_EQ(state, c_state);
    tesmo::set_generator_state(123456789);
    GetGenState(&c_state);
    CHECK_EQ(c_state, 123456789);

    // The corners of a 3 by 4 rectangle. In order the closed path is 3 + 4 + 3 + 4 = 14; the
    // crossed order takes both diagonals and is 5 + 4 + 5 + 4 = 18.
    std::vector<float> x = {0.0f, 3.0f, 3.0f, 0.0f}, y = {0.0f, 0.0f, 4.0f, 4.0f};
    tesmo::Points points(x, y);
    std::vector<uint16_t> order = {0, 1, 2, 3}, crossed = {0, 2, 1, 3};
    float c_length;
    int16_t count = 4;
    CalcOrderArrayPath(&count, crossed.data(), x.data(), y.data(), &c_length);
    CHECK_FLOAT_BITS(points.length(order), 14.0f);
    CHECK_FLOAT_BITS(points.length(crossed), c_length);
    // Two orders back to back make 8 indices; at 4 to a row that is 2 lengths, the second being
    // the crossed path.
    std::vector<uint16_t> rows = order;
    rows.insert(rows.end(), crossed.begin(), crossed.end());
    std::vector<float> lengths = points.lengths(rows, 4);
    CHECK_EQ(lengths.size(), static_cast<size_t>(2));
    CHECK_FLOAT_BITS(lengths[1], c_length);
    // Eight indices cannot be cut into whole rows of 3.
    CHECK(Refused([&] { points.lengths(rows, 3); }));
    bool out_of_range = false;
    try {
        // Four points allow indices 0 to 3, so 4 is the first one outside. This throws
        // std::out_of_range, not the std::invalid_argument of a wrong size.
        points.length(std::vector<uint16_t>{0, 4});
    } catch (const std::out_of_range &) {
        out_of_range = true;
    }
    CHECK(out_of_range);
}

} // namespace

CHECK_MAIN()
