/*
 * resume.cpp - a run put aside and taken up again gives the run that was
 * never interrupted, bit for bit.
 *
 * For many seeds, the scenario of resume_scenario.h runs once without a
 * break, and then once for every break point (before each half of each
 * generation, and at the end): there every population is saved and the
 * generator's state read, everything is killed, the images are loaded into
 * other slot numbers and the state restored, and the run goes on.  Every
 * status, value and statistic after the break must equal the uninterrupted
 * run's, and at the end every population's image and the generator's
 * state must be the same too.
 */
#include <cstdio>
#include <vector>

#include "check.h"
#include "resume_scenario.h"
#include "tesmo32.h"

namespace {

constexpr int kHalves = 2 * resume::kGenerations;

/* Runs halves [from, to) of the scenario, one digest each. */
void RunHalves(resume::Scenario &run, int from, int to, std::vector<uint64_t> *digests) {
    for (int h = from; h < to; ++h) {
        resume::Digest d;
        if (h % 2 == 0) run.Evaluate(h / 2, d);
        else run.Breed(d);
        digests->push_back(d.h);
    }
}

} // namespace

TEST_CASE(every_break_point_resumes_exactly) {
    const uint32_t base = 0x13u << 20;
    int breaks = 0, mismatches = 0;
    for (uint32_t k = 0; k < 12; ++k) {
        const uint32_t seed = base + k * 7919u;
        CHECK_SEED(seed);
        resume::Scenario whole(seed);
        resume::Digest begin;
        whole.Begin(begin);
        std::vector<uint64_t> expected;
        RunHalves(whole, 0, kHalves, &expected);
        resume::Checkpoint end;
        CHECK(resume::SaveRun(whole, &end));
        whole.KillAll();

        for (int at = 0; at <= kHalves; ++at) {
            resume::Scenario run(seed);
            resume::Digest d;
            run.Begin(d);
            CHECK(d.h == begin.h);
            std::vector<uint64_t> got;
            RunHalves(run, 0, at, &got);
            resume::Checkpoint cp;
            CHECK(resume::SaveRun(run, &cp));
            run.KillAll();
            /* Scramble the generator: the restored state must undo it. */
            int16_t other = (int16_t)(at * 31 + 5);
            SetGenSeed(&other);
            for (int p = 0; p < run.populations; ++p)
                run.slots[p] = (int16_t)((17 + 31 * p + 7 * at) % 128);
            CHECK(resume::LoadRun(run, cp));
            RunHalves(run, at, kHalves, &got);
            resume::Checkpoint last;
            CHECK(resume::SaveRun(run, &last));
            run.KillAll();
            ++breaks;
            const bool same = got == expected && last.images == end.images &&
                              last.state == end.state;
            if (!same) {
                ++mismatches;
                std::printf("  seed %u, break before half %d: the resumed run differs\n",
                            (unsigned)seed, at);
            }
        }
    }
    std::printf("  %d break points resumed, %d differed\n", breaks, mismatches);
    CHECK_EQ(mismatches, 0);
}

/* Saving reads only: it changes neither the population nor the
 * generator, and saving twice gives the same bytes. */
TEST_CASE(saving_changes_nothing) {
    resume::Scenario run(77);
    resume::Digest d;
    run.Begin(d);
    std::vector<uint64_t> ignored;
    RunHalves(run, 0, 7, &ignored);
    resume::Checkpoint a, b;
    CHECK(resume::SaveRun(run, &a));
    CHECK(resume::SaveRun(run, &b));
    CHECK(a.images == b.images);
    CHECK_EQ(a.state, b.state);
    run.KillAll();
}

CHECK_MAIN()
