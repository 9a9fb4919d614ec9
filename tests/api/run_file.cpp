/*
 * run_file.cpp - a run saved by the 32-bit Windows build resumes on every
 * target and ends exactly as the run that was never interrupted.
 *
 * data/run-win32.bin is a run file (docs/format.md): the scenario of
 * resume_scenario.h with seed kSeed, stopped before half kBreak (fitness
 * stored, generation not yet bred), every population under its number and
 * the generator's state.  It was written by this program built for win32:
 *
 *   wine build/win32/bin/api_run_file.exe --write tests/data/run-win32.bin
 *
 * On each target the test reads the file, checks that this build saves
 * the same bytes at the same point of the same run (images are the same
 * everywhere), loads it into other population numbers, and runs on: the
 * digest of everything read from then on must be the committed one, and
 * the same as the uninterrupted run's.  A change of the scenario or of the
 * format means writing the file again and updating kExpectedDigest.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "crc32.h"
#include "resume_scenario.h"
#include "tesmo32.h"

namespace {

constexpr uint32_t kSeed = 1313;
constexpr int kBreak = 9;
constexpr int kHalves = 2 * resume::kGenerations;
const uint64_t kExpectedDigest = 0x10188315d9b6ac07ull;

/* ---- Run files ------------------------------------------------------------ */

void Put(std::vector<uint8_t> &b, uint32_t v, int width) {
    for (int k = 0; k < width; ++k) b.push_back((uint8_t)(v >> (8 * k)));
}
uint32_t Get(const std::vector<uint8_t> &b, size_t at, int width) {
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k) v = v << 8 | b[at + k];
    return v;
}

struct RunFile {
    int32_t state = 0;
    std::vector<int16_t> numbers;
    std::vector<std::vector<uint8_t>> images;
};

std::vector<uint8_t> Encode(const RunFile &r) {
    std::vector<uint8_t> b(reinterpret_cast<const uint8_t *>("TESMORUN"),
                           reinterpret_cast<const uint8_t *>("TESMORUN") + 8);
    Put(b, 1, 2);
    Put(b, (uint32_t)r.images.size(), 2);
    Put(b, (uint32_t)r.state, 4);
    for (size_t k = 0; k < r.images.size(); ++k) {
        Put(b, (uint16_t)r.numbers[k], 2);
        Put(b, 0, 2);
        Put(b, (uint32_t)r.images[k].size(), 4);
        b.insert(b.end(), r.images[k].begin(), r.images[k].end());
    }
    Put(b, 0, 4); /* no host data */
    Put(b, check::Crc32(b.data(), b.size()), 4);
    return b;
}

bool Decode(const std::vector<uint8_t> &b, RunFile *r) {
    if (b.size() < 20 || std::memcmp(b.data(), "TESMORUN", 8) != 0 || Get(b, 8, 2) != 1 ||
        Get(b, b.size() - 4, 4) != check::Crc32(b.data(), b.size() - 4))
        return false;
    const uint32_t count = Get(b, 10, 2);
    r->state = (int32_t)Get(b, 12, 4);
    size_t at = 16;
    for (uint32_t k = 0; k < count; ++k) {
        if (at + 8 > b.size() - 4) return false;
        const size_t length = Get(b, at + 4, 4);
        if (at + 8 + length > b.size() - 4) return false;
        r->numbers.push_back((int16_t)Get(b, at, 2));
        r->images.emplace_back(b.begin() + (long)(at + 8), b.begin() + (long)(at + 8 + length));
        at += 8 + length;
    }
    return at + 4 <= b.size() - 4 && at + 4 + Get(b, at, 4) == b.size() - 4;
}

/* ---- The run ------------------------------------------------------------- */

void Halves(resume::Scenario &run, int from, int to, resume::Digest &d) {
    for (int h = from; h < to; ++h) {
        if (h % 2 == 0) run.Evaluate(h / 2, d);
        else run.Breed(d);
    }
}

/* The run from its start to the break, saved. */
RunFile SaveAtBreak(resume::Scenario &run) {
    resume::Digest ignored;
    run.Begin(ignored);
    Halves(run, 0, kBreak, ignored);
    resume::Checkpoint cp;
    CHECK(resume::SaveRun(run, &cp));
    RunFile r;
    r.state = cp.state;
    r.images = cp.images;
    for (int p = 0; p < run.populations; ++p) r.numbers.push_back(run.slots[p]);
    return r;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::vector<uint8_t> b;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back((uint8_t)c);
        std::fclose(f);
    }
    return b;
}

} // namespace

TEST_CASE(a_run_saved_on_win32_resumes_here) {
    const char *dir = std::getenv("TESMO_TEST_DATA");
    CHECK(dir != nullptr);
    if (!dir) return;
    RunFile file;
    CHECK(Decode(ReadFile(std::string(dir) + "/data/run-win32.bin"), &file));
    if (file.images.empty()) return;

    /* This build, at the same point of the same run, saves the same bytes. */
    resume::Scenario whole(kSeed);
    RunFile here = SaveAtBreak(whole);
    CHECK(here.numbers == file.numbers);
    CHECK(here.images == file.images);
    CHECK_EQ(here.state, file.state);
    resume::Digest uninterrupted;
    Halves(whole, kBreak, kHalves, uninterrupted);
    whole.KillAll();

    /* The file's run, loaded under other numbers. */
    resume::Scenario run(kSeed);
    CHECK_EQ(run.populations, (int)file.images.size());
    resume::Checkpoint cp;
    cp.state = file.state;
    cp.images = file.images;
    for (int p = 0; p < run.populations; ++p) run.slots[p] = (int16_t)(120 - p);
    int16_t seed = 9;
    SetGenSeed(&seed);
    CHECK(resume::LoadRun(run, cp));
    resume::Digest resumed;
    Halves(run, kBreak, kHalves, resumed);
    run.KillAll();
    std::printf("  digest %016llx\n", (unsigned long long)resumed.h);
    CHECK(resumed.h == uninterrupted.h);
    CHECK(resumed.h == kExpectedDigest);
}

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        resume::Scenario run(kSeed);
        const std::vector<uint8_t> b = Encode(SaveAtBreak(run));
        resume::Digest d;
        Halves(run, kBreak, kHalves, d);
        run.KillAll();
        std::FILE *f = std::fopen(argv[2], "wb");
        if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
            std::printf("cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("wrote %s: %zu bytes; the run goes on to digest %016llx\n", argv[2], b.size(),
                    (unsigned long long)d.h);
        return 0;
    }
    return check::RunAll();
}
