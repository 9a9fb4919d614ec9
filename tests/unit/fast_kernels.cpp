/*
 * fast_kernels.cpp - the batch kernels under the fast breeding paths,
 * against the serial generator, on every path this machine can run.
 *
 * Jumps, the firing limit, the crossover's firing/cut chain, raw draws,
 * firing-bit streams, the random fill and the pool crossover run: each
 * compared bit for bit, final generator state included, on random sizes,
 * probabilities and states.  Every randomised case prints its seed.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "check.h"
#include "unit/fast_fixture.h"
#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "genes/fill.h"
#include "random/random_batch.h"
#include "random/random_jump.h"

using namespace tesmo;
using tesmo::fast::Path;

namespace {

uint32_t Serial(uint32_t state, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) state = state * kRandomMultiplier + kRandomIncrement;
    return state;
}

/* The serial references of the batch kernels: one draw after another, as
 * the plain operators draw. */
uint32_t RawDrawsSerial(uint32_t state, uint16_t *out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        state = state * kRandomMultiplier + kRandomIncrement;
        out[i] = (uint16_t)RawOfState(state);
    }
    return state;
}

uint32_t FlipBitsSerial(unsigned char *bytes, uint32_t byteCount, int32_t limit, uint32_t state) {
    for (uint32_t i = 0; i < byteCount; ++i) {
        uint32_t m = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            state = state * kRandomMultiplier + kRandomIncrement;
            if ((int32_t)RawOfState(state) <= limit) m |= 1u << bit;
        }
        bytes[i] = (unsigned char)(bytes[i] ^ m);
    }
    return state;
}

/* The firing test of a whole state word: bits 16..30 compared with the
 * limit, as one signed compare.  limit -1 never fires, 32767 always. */
int32_t StateThreshold(int32_t limit) { return (int32_t)(((uint32_t)limit << 16) | 0xFFFFu); }
bool StateFires(uint32_t state, int32_t threshold) {
    return (int32_t)(state & 0x7FFF0000u) <= threshold;
}

/* Probabilities where the firing test changes: the ends, NaN, negative
 * values, exact draw values and their neighbours, random floats. */
std::vector<double> Probabilities(Rng &rng) {
    std::vector<double> p = {0.0, -0.0, 1.0, 0.5, 0.02, 0.8, 0.7, 0.01, -1e-30, -1.0, 2.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < 40; ++i) {
        uint32_t r = rng.Below(32768);
        double u = (double)r * kInverse32767;
        p.push_back(u);
        p.push_back(std::nextafter(u, 2.0));
        p.push_back(std::nextafter(u, -2.0));
        p.push_back((double)(float)u);
        p.push_back((double)((float)rng.Next() / 4294967296.0f));
    }
    return p;
}

} // namespace

TEST_CASE(jumps_equal_serial_steps) {
    const uint32_t seed = 101;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    for (uint32_t k = 0; k <= 300; ++k) {
        uint32_t s = rng.Next();
        CHECK_EQ(AdvanceState(s, k), Serial(s, k));
    }
    for (int i = 0; i < 20; ++i) {
        uint32_t s = rng.Next(), k = rng.Below(3000000);
        CHECK_EQ(AdvanceState(s, k), Serial(s, k));
    }
    /* The full period comes back to the start. */
    CHECK_EQ(AdvanceState(12345u, 0xFFFFFFFFu) * kRandomMultiplier + kRandomIncrement, 12345u);
}

TEST_CASE(chance_limit_is_the_firing_predicate) {
    const uint32_t seed = 102;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    for (double p : Probabilities(rng)) {
        int32_t limit = ChanceLimit(p);
        bool ok = true;
        for (int32_t r = 0; r < 32768; ++r) {
            bool fires = !((double)r * kInverse32767 > p);
            if (fires != (r <= limit)) ok = false;
        }
        CHECK(ok);
        /* The same as one compare of the whole state word. */
        const int32_t threshold = StateThreshold(limit);
        for (int i = 0; i < 64; ++i) {
            uint32_t state = rng.Next();
            CHECK_EQ(StateFires(state, threshold), (int32_t)RawOfState(state) <= limit);
        }
    }
    CHECK_EQ(ChanceLimit(0.0), 0);
    CHECK_EQ(ChanceLimit(1.0), 32767);
    CHECK_EQ(ChanceLimit(std::numeric_limits<double>::quiet_NaN()), 32767);
    CHECK_EQ(ChanceLimit(-0.5), -1);
}

TEST_CASE(cut_chain_in_one_word_equals_the_serial_recurrence) {
    const uint32_t seed = 103;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    for (int t = 0; t < 20000; ++t) {
        /* Dense, sparse and uniform firing bits. */
        uint64_t f = (uint64_t)rng.Next() << 32 | rng.Next();
        if (t % 3 == 1) f |= (uint64_t)rng.Next() << 32 | rng.Next();
        if (t % 3 == 2) f &= (uint64_t)rng.Next() << 32 | rng.Next();
        if (t % 97 == 0) f = ~0ull;
        if (t % 89 == 0) f = 0;
        uint32_t carry = rng.Below(2);
        uint64_t expected = 0;
        uint32_t cut = carry;
        for (int i = 0; i < 64; ++i) {
            if (cut) expected |= 1ull << i;
            cut = ((f >> i) & 1u) && !cut;
        }
        uint32_t out = 7;
        CHECK_EQ(fast::CutDraws(f, carry, &out), expected);
        CHECK_EQ(out, cut);
        /* The 32-bit word of the i686 kernel: the first 32 draws. */
        uint32_t expected32 = 0, cut32 = carry;
        for (int i = 0; i < 32; ++i) {
            if (cut32) expected32 |= 1u << i;
            cut32 = ((f >> i) & 1u) && !cut32;
        }
        out = 7;
        CHECK_EQ(fast::CutDraws((uint32_t)f, carry, &out), expected32);
        CHECK_EQ(out, cut32);
    }
}

TEST_CASE(raw_draws_on_every_path) {
    const uint32_t seed = 104;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    for (Path path : FastPaths()) {
        for (int t = 0; t < 50; ++t) {
            uint32_t s = rng.Next(), count = 32 * (1 + rng.Below(40));
            std::vector<uint16_t> a(count), b(count);
            uint32_t ea = RawDrawsSerial(s, a.data(), count);
            uint32_t eb = fast::RawDraws(path, s, b.data(), count);
            CHECK_EQ(ea, eb);
            CHECK(a == b);
        }
    }
}

/* The reader's skip over trials that do not fire against one draw and one
 * compare at a time: the same count and the same state after it, across
 * batch boundaries, with limits that never or always fire. */
TEST_CASE(reader_skips_to_the_first_firing_trial) {
    const uint32_t seed = 109;
    CHECK_SEED(seed);
    Rng rng(seed, 2);
    const int32_t limits[] = {-40000, -1, 0, 1, 300, 16383, 32766, 32767, 40000};
    for (Path path : FastPaths()) {
        for (int t = 0; t < 400; ++t) {
            const int32_t limit = limits[t % 9];
            uint32_t s = rng.Next();
            fast::DrawReader reader(path, s);
            for (int round = 0; round < 6; ++round) {
                const uint32_t count = rng.Below(300);
                uint32_t expected = 0;
                while (expected < count) {
                    s = s * kRandomMultiplier + kRandomIncrement;
                    if ((int32_t)RawOfState(s) <= limit) break;
                    ++expected;
                }
                CHECK_EQ(reader.SkipToFiring(limit, count), expected);
                CHECK_EQ(reader.State(), s);
                if (rng.Below(2)) { /* a pair draw or so in between */
                    reader.Next();
                    s = s * kRandomMultiplier + kRandomIncrement;
                }
            }
        }
    }
}

TEST_CASE(firing_bits_on_every_path) {
    const uint32_t seed = 105;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    std::vector<double> probabilities = Probabilities(rng);
    for (Path path : FastPaths()) {
        for (int t = 0; t < 300; ++t) {
            uint32_t s = rng.Next(), bytes = rng.Below(t < 100 ? 40 : 2100);
            int32_t limit = ChanceLimit(probabilities[rng.Below((uint32_t)probabilities.size())]);
            std::vector<unsigned char> a(bytes + 16), b;
            for (auto &x : a) x = (unsigned char)rng.Next();
            b = a;
            /* Offset 0..3 so no alignment is assumed. */
            uint32_t at = rng.Below(4);
            uint32_t ea = FlipBitsSerial(a.data() + at, bytes, limit, s);
            uint32_t eb = fast::FlipBits(path, b.data() + at, bytes, limit, s);
            CHECK_EQ(ea, eb);
            CHECK(a == b);
            CHECK_EQ(eb, Serial(s, 8 * bytes));
#if TESMO_AVX2_PATH
            /* The same flips from raw draws in a buffer (short pools'
             * stream), into a run of exactly its bytes. */
            if (path == Path::Avx2 && t < 100) {
                std::vector<uint16_t> raw(8 * bytes + 64);
                fast::RawDraws(Path::Portable, s, raw.data(), (uint32_t)raw.size() / 32 * 32);
                std::vector<unsigned char> run(a.begin() + at, a.begin() + at + bytes), flipped(run);
                FlipBitsSerial(run.data(), bytes, limit, s);
                fast::FlipFromDrawsAvx2(flipped.data(), bytes, raw.data(), limit);
                CHECK(run == flipped);
            }
#endif
        }
    }
}

TEST_CASE(fill_on_every_path_equals_the_code_draws) {
    const uint32_t seed = 106;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    for (Path path : FastPaths()) {
        for (int t = 0; t < 60; ++t) {
            const int32_t res = 1 + (int32_t)rng.Below(3);
            const uint32_t w = CodeBytes(res), count = rng.Below(t < 30 ? 70 : 3000);
            const uint32_t s = rng.Next();
            std::vector<unsigned char> ea(count * w + 8, 0xAB), eb = ea, fa = ea, fb = ea;
            SeedRandom(s);
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t code = RandomRealCode(res);
                std::memcpy(ea.data() + k * w, &code, w);
                std::memcpy(eb.data() + k * w, &code, w);
            }
            uint32_t end = fast::FillRealCodes(path, fa.data(), fb.data(), count, res, s);
            CHECK_EQ(end, randomState);
            CHECK(fa == ea);
            CHECK(fb == eb);
        }
    }
}

TEST_CASE(pool_crossover_run_on_every_path) {
    const uint32_t seed = 107;
    CHECK_SEED(seed);
    Rng rng(seed, 1);
    std::vector<double> probabilities = Probabilities(rng);
    for (Path path : FastPaths()) {
        for (int t = 0; t < 400; ++t) {
            const uint32_t w = 1u << rng.Below(3), bits = 8 * w;
            uint32_t count = rng.Below(t < 200 ? 80 : 2500);
            double p = probabilities[rng.Below((uint32_t)probabilities.size())];
            /* Runs that take all their 2 * count draws (p 1), ending on,
             * just before and just past a chunk of 1024 draws and two (the
             * i686 kernel's chunks, the last one made only as far as the
             * run can reach). */
            static const uint32_t kChunkEdges[] = {511, 512, 513, 1023, 1024, 1025};
            if (t >= 200 && t < 200 + (int)std::size(kChunkEdges)) {
                count = kChunkEdges[t - 200];
                p = 1.0;
            }
            const uint32_t s = rng.Next();
            std::vector<unsigned char> a(count * w + 4), b(count * w + 4), child(count * w + 4);
            for (auto &x : a) x = (unsigned char)rng.Next();
            for (auto &x : b) x = (unsigned char)rng.Next();
            for (auto &x : child) x = (unsigned char)rng.Next();
            std::vector<unsigned char> expected = child;
            /* The plain rule, draw by draw. */
            SeedRandom(s);
            for (uint32_t j = 0; j < count; ++j) {
                if (!ChanceDraw(p)) continue;
                uint32_t ca = 0, cb = 0;
                std::memcpy(&ca, a.data() + j * w, w);
                std::memcpy(&cb, b.data() + j * w, w);
                uint32_t mixed = MixCodes(ca, cb, BitPositionDraw(bits), bits);
                std::memcpy(expected.data() + j * w, &mixed, w);
            }
            /* The dispatcher in place (short runs go to CrossRunShort on
             * every path); the path's own kernel at every length, and the
             * short run's kernel where it serves, from the child's codes
             * into another buffer of garbage, as from a previous occupant
             * (only the count codes are compared there). */
            const std::vector<unsigned char> occupant = child;
            std::vector<unsigned char> direct(child.size()), shortRun(child.size());
            for (auto &x : direct) x = (unsigned char)rng.Next();
            for (auto &x : shortRun) x = (unsigned char)rng.Next();
            const auto same = [&](const std::vector<unsigned char> &v) {
                return std::memcmp(v.data(), expected.data(), count * w) == 0;
            };
            uint32_t end = fast::CrossRun(path, child.data(), child.data(), a.data(), b.data(), count,
                                          w, ChanceLimit(p), s);
            CHECK_EQ(end, randomState);
            CHECK(child == expected);
#if TESMO_AVX2_PATH
            end = path == Path::Avx2
                      ? fast::CrossRunAvx2(direct.data(), occupant.data(), a.data(), b.data(), count, w,
                                           ChanceLimit(p), s)
                      : fast::CrossRunPortable(direct.data(), occupant.data(), a.data(), b.data(), count,
                                               w, ChanceLimit(p), s);
#else
            end = fast::CrossRunPortable(direct.data(), occupant.data(), a.data(), b.data(), count, w,
                                         ChanceLimit(p), s);
#endif
            CHECK_EQ(end, randomState);
            CHECK(same(direct));
#if TESMO_AVX2_PATH
            /* The AVX2 driver's other copy, where this CPU runs both (the
             * bytes packed by AVX-512's compress, and by shuffles). */
            if (path == Path::Avx2 && fast::CpuHasByteCompress()) {
                const bool compress = fast::UseByteCompress();
                std::vector<unsigned char> other(child.size());
                for (auto &x : other) x = (unsigned char)rng.Next();
                CHECK_EQ(fast::AllowByteCompress(!compress), !compress);
                end = fast::CrossRunAvx2(other.data(), occupant.data(), a.data(), b.data(), count, w,
                                         ChanceLimit(p), s);
                fast::AllowByteCompress(compress);
                CHECK_EQ(end, randomState);
                CHECK(same(other));
            }
#endif
            if (count <= fast::kShortCrossRun) {
#if TESMO_AVX2_PATH
                end = path == Path::Avx2
                          ? fast::CrossRunShortAvx2(shortRun.data(), occupant.data(), a.data(), b.data(),
                                                    count, w, ChanceLimit(p), s)
                          : fast::CrossRunShort(shortRun.data(), occupant.data(), a.data(), b.data(),
                                                count, w, ChanceLimit(p), s);
#else
                end = fast::CrossRunShort(shortRun.data(), occupant.data(), a.data(), b.data(), count,
                                          w, ChanceLimit(p), s);
#endif
                CHECK_EQ(end, randomState);
                CHECK(same(shortRun));
#if TESMO_AVX2_PATH
                /* The short run from draws in a buffer, as the stream of
                 * small pool genomes holds them: rows of exactly count
                 * codes (so a sanitizer sees any read past them), the draws
                 * with the room past the run that the kernel reads; with
                 * the byte compress too, where the CPU has it. */
                if (path == Path::Avx2 && count > 0) {
                    std::vector<uint16_t> raw(2 * count + 96);
                    fast::RawDraws(Path::Portable, s, raw.data(), (uint32_t)raw.size() / 32 * 32);
                    std::vector<unsigned char> ea(a.begin(), a.begin() + count * w),
                        eb(b.begin(), b.begin() + count * w), eo(occupant.begin(), occupant.begin() + count * w),
                        ec(count * w, 0x5A);
                    const uint32_t used = fast::CrossShortDrawsAvx2(ec.data(), eo.data(), ea.data(), eb.data(),
                                                                    count, w, raw.data(), ChanceLimit(p));
                    CHECK_EQ(AdvanceState(s, used), randomState);
                    CHECK(std::memcmp(ec.data(), expected.data(), count * w) == 0);
                    if (fast::CpuHasByteCompress()) {
                        std::fill(ec.begin(), ec.end(), (unsigned char)0xA5);
                        const uint32_t packed = fast::CrossShortDrawsCompress(
                            ec.data(), eo.data(), ea.data(), eb.data(), count, w, raw.data(), ChanceLimit(p));
                        CHECK_EQ(packed, used);
                        CHECK(std::memcmp(ec.data(), expected.data(), count * w) == 0);
                    }
                }
#endif
            }
        }
    }
}

/* Every x86 build, both Windows DLLs included, runs AVX2 where the CPU
 * has it, and the portable path where it does not. */
TEST_CASE(the_dispatcher_follows_the_cpu) {
#if defined(__x86_64__) || defined(__i386__)
    /* The library's own check of its feature list (random_batch.h), and
     * AVX2 itself asked here. */
    __builtin_cpu_init();
    const bool avx2 = fast::CpuHasAvx2Features();
    if (avx2) CHECK(__builtin_cpu_supports("avx2"));
#ifdef TESMO_PORTABLE_ONLY
    const Path expected = Path::Portable;
#else
    const Path expected = avx2 ? Path::Avx2 : Path::Portable;
#endif
    std::printf("  cpu has avx2: %d, best path: %d\n", (int)avx2, (int)fast::BestPath());
    CHECK_EQ((int)fast::BestPath(), (int)expected);
#else
    CHECK_EQ((int)fast::BestPath(), (int)Path::Portable);
#endif
    CHECK_EQ((int)fast::ActivePath(), (int)fast::BestPath());
}

TEST_CASE(forcing_a_path) {
    const Path best = fast::BestPath();
    CHECK_EQ((int)fast::ForcePath(Path::Plain), (int)Path::Plain);
    CHECK_EQ((int)fast::ActivePath(), (int)Path::Plain);
    CHECK_EQ((int)fast::ForcePath(Path::Portable), (int)Path::Portable);
    /* A path the machine lacks falls back to the best it has. */
    CHECK_EQ((int)fast::ForcePath(Path::Avx2), (int)(fast::PathAvailable(Path::Avx2) ? Path::Avx2 : best));
    fast::ForcePath(best);
    CHECK_EQ((int)fast::ActivePath(), (int)best);
}

CHECK_MAIN()
