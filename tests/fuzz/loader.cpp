/*
 * loader.cpp - fuzzing target of LoadPopulation: the input is an image.
 *
 * Input: one byte that decides whether the image's size field and CRC are
 * put right before loading (below 192: three inputs in four, so damage to
 * the fields reaches the field checks instead of stopping at the CRC), one
 * byte for the slot (its low 7 bits; slot 0 holds a bystander population,
 * so loading there must be refused with StatusBadPopulation) and for the
 * breeding (top bit: fitness from a pattern, else the image's own), then
 * the image.  The seeds (tests/fuzz/loader-corpus, written by
 * loader_seeds.cpp) are images the library saved.
 *
 * Every input must either be refused with the status the independent
 * reader of the layout in calls.cpp predicts, the slot still free and
 * nothing else changed (the bystander reads as before, the generator state
 * is the same), or load a population that
 *   - saves back to the same bytes;
 *   - reads, call by call, as the image says and keeps every invariant the
 *     call harness checks (its model and checks are reused: this file
 *     includes calls.cpp without that file's entry point);
 *   - can be bred a generation (Reproduce checked against the model as in
 *     the call harness), and whose new image loads again into the same slot
 *     and saves to the same bytes.
 * Populations too large for the call harness's read buffers are bred
 * without the model; their new image must still be one the reader accepts.
 *
 * CI runs it for a quarter of the fuzz leg's time (ctest fuzz.loader.run);
 * fuzz.loader.corpus replays the committed inputs.
 */
#define TESMO_FUZZ_CHECKS_ONLY
#include "calls.cpp"

namespace {

/* Slot 0: a small population with one real chromosome, read into the
 * model, so that a load's effect on other populations is checked. */
void MakeBystander() {
    int16_t p = 0, n = 5, c = 0, res = 2, integer = 0;
    float hi = 10.0f, lo = -10.0f;
    REQUIRE_EQ(MakePopulation(&p, &n), StatusOk);
    Made(p, n);
    REQUIRE_EQ(MakeChromosome(&p, &c, &res, &hi, &lo, &integer), StatusOk);
    pops[p].chromosomes.push_back(Chromosome{false, res, hi, lo, 0, 0});
    for (int16_t i = 0; i < n; ++i) {
        float f = (float)(i * 3 % 5);
        REQUIRE_EQ(PutFitness(&p, &i, &f), StatusOk);
    }
    pops[p].v = ReadPopulation(p);
}

int32_t GenState() {
    int32_t state = 0;
    REQUIRE_EQ(GetGenState(&state), StatusOk);
    return state;
}

int16_t Load(int16_t q, const std::vector<uint8_t> &image) {
    int32_t length = (int32_t)image.size();
    const uint8_t none = 0;
    return Call([&] { return LoadPopulation(&q, image.empty() ? &none : image.data(), &length); });
}

void Run(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const uint8_t fix = data[0], how = data[1];
    std::vector<uint8_t> image(data + 2, data + size);
    if (fix < 192 && image.size() >= 80) {
        const uint32_t n = (uint32_t)image.size();
        for (int k = 0; k < 4; ++k) image[12 + k] = (uint8_t)(n >> (8 * k));
        const uint32_t crc = check::Crc32(image.data(), n - 4);
        for (int k = 0; k < 4; ++k) image[n - 4 + k] = (uint8_t)(crc >> (8 * k));
    }
    int16_t seed = 1234;
    SetGenSeed(&seed);
    SetMessageHook(Hook, nullptr);
    MakeBystander();
    const int32_t state = GenState();

    const int16_t q = (int16_t)(how & 0x7F);
    Population model;
    const bool valid = ReadImage(image, &model);
    const int expect = pops[q].inUse ? StatusBadPopulation : valid ? StatusOk : StatusBadImage;
    TRACE("image of %zu bytes into slot %d: expect %d\n", image.size(), q, expect);
    REQUIRE_EQ(Load(q, image), expect);
    REQUIRE_EQ(GenState(), state);
    if (expect != StatusOk) {
        CheckAll(); /* the slot free, the bystander as it was */
        return;
    }
    REQUIRE(SaveThrough(q) == image);

    const bool checked = FitsHarness(model);
    if (checked) {
        pops[q] = model;
        pops[q].v = ReadPopulation(q);
        for (int i = 0; i < model.n; ++i)
            REQUIRE_EQ(pops[q].v.fitness[i], ImageU32(image, 76 + 16 * model.Genes() + 4 * i));
        CheckAll();
        if (how & 0x80) {
            int16_t p = q;
            for (int16_t i = 0; i < model.n; ++i) {
                float f = (float)((i * 7 + fix) % 13);
                REQUIRE_EQ(PutFitness(&p, &i, &f), StatusOk);
                pops[q].v.fitness[i] = Bits(f);
            }
        }
        ReproduceOp(q);
        CheckAll();
    } else {
        int16_t p = q;
        Reproduce(&p);
    }

    /* The bred population's image loads again, into the same slot. */
    const std::vector<uint8_t> again = SaveThrough(q);
    Population reread;
    REQUIRE(ReadImage(again, &reread));
    int16_t p = q;
    REQUIRE_EQ(KillPopulation(&p), StatusOk);
    REQUIRE_EQ(Load(q, again), StatusOk);
    REQUIRE(SaveThrough(q) == again);
    if (checked) CheckAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reset();
    tracing = std::getenv("TESMO_FUZZ_TRACE") != nullptr;
    in = Input{}; /* the hook reads no nested calls here */
    Run(data, size);
    Reset();
    return 0;
}
