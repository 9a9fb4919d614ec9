/*
 * demo_checkpoint.cpp - fuzzing target of tesmo-demo's checkpoint reader
 * (examples/demo/checkpoint.c and problems.c), which hosts copy: no file
 * it reads may make the demo read or write outside its arrays.
 *
 * Input: one byte that decides whether the file's lengths and CRCs are put
 * right before reading (below 192: three inputs in four, so that damage
 * reaches the demo's own checks instead of stopping at a CRC), then the
 * file.  The seeds (tests/fuzz/demo-corpus) are checkpoints the demo wrote
 * (each problem, and all three in one run), behind a zero byte, and one
 * damaged file that an earlier reader failed on (named by its hash).
 *
 * A file the reader refuses must leave no population behind.  One it
 * accepts and resume_fits() passes is used as the demo would use it: the
 * loop's generation indexes a curve of limit + 1 entries, every
 * individual is evaluated by its problem (the tour reads its permutation
 * into a fixed array and looks for city 0), and a generation is bred.
 * Any status but StatusOk there ends the process (the demo's must()), so
 * a state resume_fits() lets through and the demo cannot run is a finding
 * too, as is every report of the sanitizers.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../crc32.h"

extern "C" {
#include "checkpoint.h"
#include "problems.h"
#include "tesmo32.h"
}

namespace {

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = (uint8_t)(v >> (8 * k));
}

/* The run file: magic, version, count, state (16 bytes), the entry's
 * number, reserved and image length (8), the image, the host data's
 * length (44) and the host data, the CRC.  The image's own length is at
 * its offset 12 and its CRC in its last four bytes. */
constexpr size_t kHostBytes = 4 + 11 * 4;
void PutRight(std::vector<uint8_t> &b) {
    if (b.size() < 24 + 80 + 4 + kHostBytes + 4) return;
    const uint32_t image = (uint32_t)(b.size() - 24 - 4 - kHostBytes - 4);
    Put32(b, 20, image);
    Put32(b, 24 + 12, image);
    Put32(b, 24 + image - 4, check::Crc32(b.data() + 24, image - 4));
    Put32(b, 24 + image, (uint32_t)kHostBytes);
    Put32(b, b.size() - 4, check::Crc32(b.data(), b.size() - 4));
}

bool SlotUsed(int16_t p) {
    uint16_t g, n, c, pc, ec;
    return GetPopulParam(&p, &g, &n, &c, &pc, &ec) == StatusOk;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (problems_setup(), true);
    (void)ready;
    if (size < 1) return 0;
    std::vector<uint8_t> b(data + 1, data + size);
    if (data[0] < 192) PutRight(b);
    int16_t p = -1;
    DemoState s;
    const char *why = nullptr;
    std::memset(&s, 0, sizeof s);
    if (b.empty() || checkpoint_parse(b.data(), b.size(), &p, &s, &why) != 0) {
        for (int16_t q = 0; q < 128; ++q)
            if (SlotUsed(q)) std::abort(); /* a refused file left a population */
        return 0;
    }
    if (resume_fits(&s, p, &why)) {
        const Problem &problem = problems[s.current];
        std::vector<double> curve((size_t)problem_limit(s.current, s.generations) + 1);
        if ((size_t)s.generation >= curve.size()) std::abort();
        curve[(size_t)s.generation] = 0.0;
        const int16_t n = (int16_t)problem_size(s.current, s.population);
        for (int16_t i = 0; i < n; ++i) {
            float fitness = (float)problem.evaluate(p, i);
            must(PutFitness(&p, &i, &fitness), "PutFitness");
        }
        /* Equal values cannot be scaled (12): the demo's own runs end
         * there too, so only the other statuses are findings. */
        const int16_t status = Reproduce(&p);
        if (status != StatusOk && status != StatusCannotScale) must(status, "Reproduce");
    }
    must(KillPopulation(&p), "KillPopulation");
    return 0;
}
