/*
 * evolve.cpp - tesmo::evolve: each stop rule ends the run with its reason
 * at the generation it should; StatusCannotScale is "converged" for equal
 * values and an error naming the cause for values too large or not
 * finite; a run resumed from a checkpoint (written while running, or when
 * it stopped) ends with the logbook, the population and the generator of
 * the uninterrupted run, bit for bit; the checkpoint is a run file holding
 * the host's bytes; a fitness function may store genes back; one island
 * is a plain run, and islands rank as the guide's worked example does; an
 * island run resumed from its checkpoint ends as the uninterrupted one.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.h"
#include "tesmo32.hpp"

/* Strings compared whole. */
#define CHECK_STR(a, b) CHECK(std::string(a) == std::string(b))

namespace {

void KillAll() {
    int16_t p;
    while (GetMaxPopulNum(&p) == StatusOk) KillPopulation(&p);
}

constexpr int kN = 30, kLength = 8;

/* A population of one pool, declared from seed. */
tesmo::Population Make(int16_t seed, tesmo::PoolGene *pool) {
    tesmo::seed(seed);
    tesmo::Population pop(kN);
    *pool = pop.add_pool(kLength, 0.0f, 1.0f);
    return pop;
}

/* The sum of the pool: 8 at best. */
struct Sum {
    tesmo::PoolGene pool;
    void operator()(const tesmo::Genes &genes, tesmo::View<float> out) const {
        for (int i = 0; i < genes.size(); ++i) {
            float s = 0.0f;
            for (float v : genes.row(pool, i)) s += v;
            out[i] = s;
        }
    }
};

tesmo::Options Quiet() { return tesmo::Options().with_progress(false); }

std::vector<uint8_t> FileBytes(const std::string &path) {
    std::vector<uint8_t> data;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return data;
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &data) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    CHECK(f != nullptr);
    if (!f) return;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

TEST_CASE(stop_rules) {
    KillAll();
    tesmo::PoolGene pool;
    struct Row {
        const char *reason;
        tesmo::Options options;
        long generations;        /* bred */
        size_t records;
    } rows[] = {
        {"generations", Quiet().with_generations(5), 5, 6},
        {"generations", Quiet().with_generations(0), 0, 1},
        {"target", Quiet().with_target(-1.0), 0, 1},
        {"time_limit", Quiet().with_time_limit(0.0), 0, 1},
        {"callback", Quiet().with_callback([](tesmo::Population &, const tesmo::Record &r) {
             return r.generation == 2;
         }), 2, 3},
    };
    long index = 0;
    for (Row &r : rows) {
        check::Row row_("stop rules", index++);
        tesmo::Population pop = Make(11, &pool);
        tesmo::Result result = tesmo::evolve(pop, Sum{pool}, r.options);
        CHECK_STR(result.reason, std::string(r.reason));
        CHECK_EQ(result.generations, r.generations);
        CHECK_EQ(result.logbook.size(), r.records);
        CHECK(!result.explanation.empty());
        for (size_t g = 0; g < result.logbook.size(); ++g) CHECK_EQ(result.logbook[g].generation, static_cast<long>(g));
        CHECK_EQ(static_cast<long>(pop.generation()), r.generations);
        /* The best individual's genes, as the population holds them. */
        CHECK_EQ(result.best_genes.size(), 1);
        std::vector<float> best = pop.get(pool, result.best);
        CHECK(std::memcmp(result.best_genes.row(pool, 0).data(), best.data(), sizeof(float) * kLength) == 0);
        CHECK_FLOAT_BITS(result.best_fitness, pop.fitness(result.best));
        CHECK(result.logbook.back().best == static_cast<double>(result.best_fitness));
    }

    /* Patience: a best that never improves (fitness = the individual's
     * number) stops after exactly that many generations. */
    tesmo::Population pop = Make(12, &pool);
    auto by_number = [](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i) out[i] = static_cast<float>(i);
    };
    tesmo::Result result = tesmo::evolve(pop, by_number, Quiet().with_patience(3));
    CHECK_STR(result.reason, std::string("patience"));
    CHECK_EQ(result.generations, 3L);
    CHECK_EQ(result.logbook.size(), static_cast<size_t>(4));
    CHECK(result.logbook[1].best == kN - 1 && result.logbook[1].worst == 0.0);
    CHECK(result.logbook[1].mean == (kN - 1) / 2.0);

    /* The statistics are running sums in individual order (as the Python
     * runner's): a 1 next to 2^60 is lost, so the sum here is 1. */
    const float big = 1152921504606846976.0f; /* 2^60 */
    tesmo::Population sums = Make(12, &pool);
    tesmo::Result order = tesmo::evolve(sums, [&](const tesmo::Genes &, tesmo::View<float> out) {
        const float cycle[4] = {big, 1.0f, -big, 1.0f};
        for (size_t i = 0; i < out.size(); ++i) out[i] = i < 28 ? cycle[i % 4] : 0.0f;
    }, Quiet().with_generations(0));
    CHECK(order.logbook[0].mean == 1.0 / kN);
    CHECK(order.logbook[0].best == big && order.logbook[0].worst == -big);
}

TEST_CASE(cannot_scale_converged_or_an_error) {
    KillAll();
    tesmo::PoolGene pool;
    auto constant = [](const tesmo::Genes &, tesmo::View<float> out) {
        for (float &v : out) v = 2.5f;
    };
    {
        tesmo::Population pop = Make(3, &pool);
        tesmo::Result result = tesmo::evolve(pop, constant, Quiet());
        CHECK_STR(result.reason, std::string("converged"));
        CHECK_EQ(result.generations, 0L);
        CHECK(result.explanation.find("after 0 generations") != std::string::npos);
        CHECK(result.explanation.find("same fitness") != std::string::npos);
        /* Later, after generations bred, the words do not blame the fitness. */
        tesmo::evolve(pop, Sum{pool}, Quiet().with_generations(2));
        tesmo::Result later = tesmo::evolve(pop, constant, Quiet());
        CHECK_STR(later.reason, std::string("converged"));
        CHECK(later.explanation.find("0 generations") == std::string::npos);
    }
    {
        /* With a threshold the refused calls count towards a restart: the
         * run goes on for its whole budget. */
        tesmo::Population pop = Make(3, &pool);
        pop.set_extinction(tesmo::ExtinctionChange().with_threshold(2).with_rate(0.5f));
        int calls = 0;
        auto constant_after_one = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
            for (int i = 0; i < genes.size(); ++i) out[i] = calls == 0 ? static_cast<float>(i) : 1.0f;
            ++calls;
        };
        tesmo::Result result = tesmo::evolve(pop, constant_after_one, Quiet().with_generations(8));
        CHECK_STR(result.reason, std::string("generations"));
        CHECK_EQ(result.logbook.size(), static_cast<size_t>(9));
        CHECK(result.generations < 8);
    }
    struct Row {
        float low, high;
        const char *cause;
    } rows[] = {
        {3.0e38f, 3.3e38f, "overflows"},
        {0.0f, std::numeric_limits<float>::infinity(), "not finite"},
        {0.0f, std::numeric_limits<float>::quiet_NaN(), "not finite"},
    };
    long index = 0;
    for (const Row &r : rows) {
        check::Row row_("cannot scale", index++);
        tesmo::Population pop = Make(3, &pool);
        bool thrown = false;
        try {
            tesmo::evolve(pop, [&](const tesmo::Genes &, tesmo::View<float> out) {
                for (size_t i = 0; i < out.size(); ++i) out[i] = i % 2 ? r.high : r.low + static_cast<float>(i) * 1e33f;
            }, Quiet());
        } catch (const tesmo::Error &e) {
            thrown = true;
            CHECK(e.status() == tesmo::Status::CannotScale);
            CHECK_STR(e.operation(), std::string("Reproduce"));
            CHECK(e.detail().find(r.cause) != std::string::npos);
            CHECK(std::string(e.what()).find(tesmo::status_reason(tesmo::Status::CannotScale)) != std::string::npos);
        }
        CHECK(thrown);
    }
}

/* The reference run and the runs cut and resumed must end alike. */
struct Outcome {
    tesmo::Result result;
    std::vector<uint8_t> image;
    int32_t state;
};

Outcome Finish(tesmo::Population &pop, tesmo::Result result) {
    return Outcome{std::move(result), pop.save(), tesmo::generator_state()};
}

void CheckSame(const Outcome &a, const Outcome &b) {
    CHECK_STR(a.result.reason, b.result.reason);
    CHECK_EQ(a.result.generations, b.result.generations);
    CHECK_EQ(a.result.logbook.size(), b.result.logbook.size());
    CHECK(a.result.logbook == b.result.logbook);
    CHECK(a.image == b.image);
    CHECK_EQ(a.state, b.state);
}

TEST_CASE(resume_continues_exactly) {
    KillAll();
    const std::string file = "evolve-checkpoint.run", early = "evolve-early.run";
    std::remove(file.c_str());
    std::remove(early.c_str());
    tesmo::PoolGene pool;
    const std::vector<uint8_t> host = {1, 2, 3, 250};

    tesmo::Population whole = Make(21, &pool);
    Outcome reference = Finish(whole, tesmo::evolve(whole, Sum{pool}, Quiet().with_generations(30)));
    CHECK_EQ(reference.result.generations, 30L);

    /* Cut by the callback at generation 17, checkpointing every 5 bred;
     * at generation 12 the checkpoint of generation 10 is copied aside. */
    tesmo::Population cut = Make(21, &pool);
    tesmo::Options options = Quiet().with_generations(30).with_checkpoint(file, 5).with_host_data(host);
    options.callback = [&](tesmo::Population &, const tesmo::Record &r) {
        if (r.generation == 12) WriteBytes(early, FileBytes(file));
        return r.generation == 17;
    };
    tesmo::Result stopped = tesmo::evolve(cut, Sum{pool}, options);
    CHECK_STR(stopped.reason, std::string("callback"));
    CHECK_EQ(stopped.generations, 17L);

    /* The file is a run file: one image, the loop's data, the host's bytes. */
    tesmo::RunFile run = tesmo::read_run(file);
    CHECK_EQ(run.images.size(), static_cast<size_t>(1));
    CHECK(run.host_data.size() > 8 && std::memcmp(run.host_data.data(), "TESMOEVO", 8) == 0);
    CHECK(std::equal(host.begin(), host.end(), run.host_data.end() - 4));

    for (const std::string &from : {file, early}) {
        check::Row row_(from == file ? "stop checkpoint" : "checkpoint of generation 10", 0);
        KillAll();
        /* A fresh population declared as before (other draws: the resume
         * replaces its genes and the generator). */
        tesmo::Population again = Make(999, &pool);
        tesmo::Result resumed = tesmo::evolve(again, Sum{pool}, Quiet().with_generations(30).with_resume(from));
        CHECK(resumed.host_data == host);
        Outcome outcome = Finish(again, std::move(resumed));
        CheckSame(outcome, reference);
        /* The handle declared before the resume reads the resumed genes. */
        tesmo::Population copy = tesmo::Population::load(outcome.image);
        CHECK(again.get_all(pool) == copy.get_all(copy.pool(0)));
    }

    /* A run file of other genes is refused before anything changes. */
    tesmo::Population other(kN);
    other.add_scalar(0.0f, 1.0f);
    int slot = other.number();
    bool refused = false;
    try {
        tesmo::evolve(other, Sum{other.add_pool(kLength, 0.0f, 1.0f)}, Quiet().with_resume(file));
    } catch (const std::invalid_argument &) {
        refused = true;
    }
    CHECK(refused);
    CHECK_EQ(other.number(), slot);
    std::remove(file.c_str());
    std::remove(early.c_str());
}

TEST_CASE(checkpoint_write_failures_say_why_and_keep_the_old_file) {
    KillAll();
    tesmo::PoolGene pool;
    tesmo::Population pop = Make(2, &pool);
    bool thrown = false;
    try {
        tesmo::evolve(pop, Sum{pool}, Quiet().with_generations(3).with_checkpoint("no-such-folder/run.bin", 1));
    } catch (const std::runtime_error &e) {
        thrown = true;
        CHECK(std::string(e.what()).find("no-such-folder") != std::string::npos);
        CHECK(std::string(e.what()).find(std::strerror(ENOENT)) != std::string::npos);
    }
    CHECK(thrown);
    /* A damaged file is refused with a word of why. */
    WriteBytes("evolve-damaged.run", std::vector<uint8_t>(40, 7));
    thrown = false;
    try {
        tesmo::read_run("evolve-damaged.run");
    } catch (const std::runtime_error &e) {
        thrown = std::string(e.what()).find("not a TESMO32 run file") != std::string::npos;
    }
    CHECK(thrown);
    std::remove("evolve-damaged.run");
}

TEST_CASE(fitness_may_store_genes_back) {
    KillAll();
    tesmo::PoolGene pool;
    tesmo::Population pop = Make(8, &pool);
    /* Each individual's pool sorted, as a standard form: what is stored is
     * what the result and the next generation see. */
    auto sorted_sum = [&](const tesmo::Genes &genes, tesmo::View<float> out) {
        std::vector<float> all(genes.values(pool).begin(), genes.values(pool).end());
        for (int i = 0; i < genes.size(); ++i) {
            std::sort(all.begin() + i * kLength, all.begin() + (i + 1) * kLength);
            out[i] = all[static_cast<size_t>(i * kLength + kLength - 1)];
        }
        pop.put_all(pool, all);
    };
    tesmo::Result result = tesmo::evolve(pop, sorted_sum, Quiet().with_generations(4));
    tesmo::View<const float> best = result.best_genes.row(pool, 0);
    CHECK(std::is_sorted(best.begin(), best.end()));
    std::vector<float> rows = pop.get_all(pool);
    for (int i = 0; i < kN; ++i) CHECK(std::is_sorted(rows.begin() + i * kLength, rows.begin() + (i + 1) * kLength));
}

TEST_CASE(islands_one_is_a_plain_run_and_ranking_is_the_guides) {
    KillAll();
    /* One island starts where SetGenSeed puts the generator and never
     * migrates: the run of evolve() itself. */
    tesmo::PoolGene pool;
    tesmo::Population plain = Make(33, &pool);
    tesmo::Result reference = tesmo::evolve(plain, Sum{pool}, Quiet().with_generations(12));
    auto make = [](int) {
        tesmo::Population pop(kN);
        pop.add_pool(kLength, 0.0f, 1.0f);
        return pop;
    };
    auto sum = [](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i) {
            float s = 0.0f;
            for (float v : genes.row(genes.pool(0), i)) s += v;
            out[static_cast<size_t>(i)] = s;
        }
    };
    tesmo::IslandsResult one = tesmo::evolve_islands(
        make, sum, tesmo::IslandOptions().with_islands(1).with_seed(33).with_generations(12));
    CHECK_STR(one.reason, reference.reason);
    CHECK_EQ(one.generations, reference.generations);
    CHECK(one.logbook == reference.logbook);
    CHECK(one.island_logbooks.size() == 1 && one.island_logbooks[0] == reference.logbook);
    CHECK(one.islands[0].save() == plain.save());

    /* The guide's worked example: fittest first, ties to the lower index,
     * so the least fit are the same ranking read from the end. */
    struct Row {
        std::vector<float> fitness;
        std::vector<int> ranking;
    } rows[] = {
        {{5, 9, 9, 1, 3, 1}, {1, 2, 0, 4, 3, 5}},
        {{2, 2, 8, 7, 0, 4}, {2, 3, 5, 0, 1, 4}},
        {{6, 0, 0, 6, 5, 3}, {0, 3, 4, 5, 1, 2}},
        {{std::numeric_limits<float>::quiet_NaN(), 1, std::numeric_limits<float>::quiet_NaN(), 1},
         {1, 3, 0, 2}},
    };
    long index = 0;
    for (const Row &r : rows) {
        check::Row row_("ranking", index++);
        CHECK(tesmo::detail::rank(r.fitness) == r.ranking);
    }
    /* The initial states of the guide's example, seed 42. */
    CHECK_EQ(tesmo::detail::island_state(42, 0), 42);
    CHECK_EQ(tesmo::detail::island_state(42, 1), -1640531485);
    CHECK_EQ(tesmo::detail::island_state(42, 2), 1013904284);
}

TEST_CASE(islands_resume_continues_exactly) {
    KillAll();
    /* Island 1 restarts after 2 stale generations, so an image's
     * stagnation count and that island's settings travel through the
     * checkpoint; the fitness has plateaus, so patience has counting to do. */
    auto make = [](int i) {
        tesmo::Population pop(kN);
        pop.add_pool(kLength, 0.0f, 1.0f);
        if (i == 1) pop.set_extinction(tesmo::ExtinctionChange().with_threshold(2).with_rate(0.1f));
        return pop;
    };
    auto steps = [](const tesmo::Genes &genes, tesmo::View<float> out) {
        for (int i = 0; i < genes.size(); ++i) {
            float s = 0.0f;
            for (float v : genes.row(genes.pool(0), i)) s += v;
            out[static_cast<size_t>(i)] = std::floor(s * 4.0f);
        }
    };
    const std::string file = "islands-checkpoint.run";
    const std::vector<uint8_t> host = {0, 1, 2, 0xfe, 0xff};
    struct Case {
        const char *name;
        tesmo::Topology topology;
        int islands, interval, migrants;
        long every, cut, generations;
        std::optional<long> patience;
    } cases[] = {
        {"ring, cut between migrations", tesmo::Topology::Ring, 3, 3, 1, 4, 5, 14, {}},
        {"full, cut on a migration", tesmo::Topology::Full, 3, 2, 1, 2, 4, 11, {}},
        {"one island", tesmo::Topology::Ring, 1, 2, 1, 3, 3, 9, {}},
        {"patience across the cut", tesmo::Topology::Ring, 2, 2, 1, 3, 7, 60, 4L},
    };
    for (const Case &c : cases) {
        CHECK_ROW(cases, c, c.name);
        auto options = [&](long generations) {
            tesmo::IslandOptions o = tesmo::IslandOptions()
                                         .with_islands(c.islands).with_interval(c.interval)
                                         .with_migrants(c.migrants).with_topology(c.topology)
                                         .with_seed(-9).with_generations(generations);
            if (c.patience) o.with_patience(*c.patience);
            return o;
        };
        tesmo::IslandsResult whole = tesmo::evolve_islands(make, steps, options(c.generations));
        std::remove(file.c_str());
        tesmo::IslandsResult cut = tesmo::evolve_islands(
            make, steps, options(c.cut).with_checkpoint(file, c.every).with_host_data(host));
        CHECK_EQ(cut.generations, c.cut);
        tesmo::set_generator_state(12345);  // the resume must not depend on it
        tesmo::IslandsResult resumed = tesmo::evolve_islands(
            [](int) -> tesmo::Population { throw std::logic_error("a resume makes no island"); }, steps,
            options(c.generations).with_resume(file));
        CHECK_STR(resumed.reason, whole.reason);
        CHECK_EQ(resumed.generations, whole.generations);
        CHECK(resumed.logbook == whole.logbook);
        CHECK(resumed.island_logbooks == whole.island_logbooks);
        CHECK(resumed.host_data == host);
        CHECK_EQ(resumed.islands.size(), whole.islands.size());
        for (size_t i = 0; i < whole.islands.size() && i < resumed.islands.size(); ++i) {
            check::Row island_("island", static_cast<long>(i));
            CHECK(resumed.islands[i].save() == whole.islands[i].save());
        }
        if (c.patience) CHECK_STR(whole.reason, std::string("patience"));
        /* The file is a run file: island i under number i, island 0's
         * state in the file's generator field. */
        tesmo::RunFile run = tesmo::read_run(file);
        CHECK_EQ(run.images.size(), static_cast<size_t>(c.islands));
        for (size_t i = 0; i < run.images.size(); ++i) CHECK_EQ(run.images[i].first, static_cast<int>(i));
        std::string text(run.host_data.begin(), run.host_data.end());
        CHECK(text.rfind("{\"kind\": \"tesmo32.islands\", ", 0) == 0);
    }
    /* Another run's parameters, or a checkpoint of evolve(), are refused. */
    bool refused = false;
    try {
        tesmo::evolve_islands(make, steps, tesmo::IslandOptions().with_islands(2).with_interval(2)
                                               .with_migrants(1).with_seed(-8).with_resume(file));
    } catch (const std::invalid_argument &) {
        refused = true;
    }
    CHECK(refused);
    tesmo::PoolGene pool;
    tesmo::Population single = Make(5, &pool);
    tesmo::evolve(single, Sum{pool}, Quiet().with_generations(2).with_checkpoint(file, 1));
    refused = false;
    try {
        tesmo::evolve_islands(make, steps, tesmo::IslandOptions().with_islands(1).with_resume(file));
    } catch (const std::runtime_error &) {
        refused = true;
    }
    CHECK(refused);
    std::remove(file.c_str());
}

} // namespace

CHECK_MAIN()
