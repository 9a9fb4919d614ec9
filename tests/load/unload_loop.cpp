/*
 * unload_loop.cpp - the library loaded, used and unloaded again and again
 * by a host that goes on running, with populations left alive at every
 * unload.  The unload releases their storage, so the process's address
 * space and resident memory stay flat over the rounds, and every load
 * starts with every slot free.
 *
 * This program does not link the library: it loads it from its own folder
 * (dlopen, LoadLibraryA) and finds the operations by name.  Each round makes
 * two populations of 50 with a scalar chromosome, a pool and an enum
 * chromosome (about 850 KB of blocks) and unloads without killing them.
 * Memory is read after warm-up rounds (the loader's and the C library's
 * own first allocations) and again at the end.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "check.h"
#include "tesmo32.h"

namespace {

constexpr int kWarmUp = 100;
#if defined(__SANITIZE_ADDRESS__)
/* AddressSanitizer keeps the allocation stacks of every load (the library
 * lands at new addresses each time) and its own records of every unloaded
 * library, so memory grows under it whatever the library does.  Its leak
 * check at exit shows instead that no block outlived its unload; fewer
 * rounds keep the leg quick. */
constexpr int kRounds = 300;
constexpr bool kMeasured = false;
#else
constexpr int kRounds = 3000;
constexpr bool kMeasured = true;
#endif
/* Far below what one round holds (850 KB): a leak of 6 KB a round would
 * show over the rounds. */
constexpr double kFlatMB = 16.0;

struct Memory {
    double addressMB, residentMB;
};

#if defined(_WIN32)

using Library = HMODULE;
Library Load() { return LoadLibraryA("TESMO32.dll"); }
void *Find(Library l, const char *name) { return (void *)GetProcAddress(l, name); }
bool Unload(Library l) { return FreeLibrary(l) != 0; }
bool Loaded() { return GetModuleHandleA("TESMO32.dll") != nullptr; }

/* Address space in use (total less free, the measure that runs out on
 * 32-bit Windows) and the working set. */
Memory Measure() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {(double)(status.ullTotalVirtual - status.ullAvailVirtual) / 1048576.0,
            (double)counters.WorkingSetSize / 1048576.0};
}

#else

using Library = void *;
std::string Beside(const char *file) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return file;
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + file;
}
Library Load() { return dlopen(Beside("libtesmo32.so").c_str(), RTLD_NOW | RTLD_LOCAL); }
void *Find(Library l, const char *name) { return dlsym(l, name); }
bool Unload(Library l) { return dlclose(l) == 0; }
bool Loaded() {
    void *l = dlopen(Beside("libtesmo32.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (l) dlclose(l);
    return l != nullptr;
}

/* Size and resident part of the whole address space, in pages. */
Memory Measure() {
    long size = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) size = resident = 0;
        std::fclose(f);
    }
    const double page = (double)sysconf(_SC_PAGESIZE) / 1048576.0;
    return {(double)size * page, (double)resident * page};
}

#endif

template <class F> F Op(Library l, const char *name) {
    void *p = Find(l, name);
    if (!p) std::printf("  %s not found\n", name);
    return (F)p;
}

/* One round: load, check every slot is free, make two populations with
 * genes of every family, unload.  False on the first thing that fails. */
bool Round(int round) {
    Library l = Load();
    if (!l) {
        std::printf("  round %d: the library did not load\n", round);
        return false;
    }
    using Next = int16_t(TESMO_CALL *)(int16_t *);
    using MakePop = int16_t(TESMO_CALL *)(int16_t *, int16_t *);
    using MakeScalar = int16_t(TESMO_CALL *)(int16_t *, int16_t *, int16_t *, float *, float *, int16_t *);
    using MakePool = int16_t(TESMO_CALL *)(int16_t *, int16_t *, int16_t *, int16_t *, float *, float *);
    using MakeEnum = int16_t(TESMO_CALL *)(int16_t *, int16_t *, uint16_t *, int16_t *, int16_t *);
    Next getNext = Op<Next>(l, "GetNextPopulation");
    MakePop makePopulation = Op<MakePop>(l, "MakePopulation");
    MakeScalar makeChromosome = Op<MakeScalar>(l, "MakeChromosome");
    MakePool makePool = Op<MakePool>(l, "MakeChromosomePool");
    MakeEnum makeEnum = Op<MakeEnum>(l, "MakeEnumChromosome");
    bool ok = getNext && makePopulation && makeChromosome && makePool && makeEnum;
    for (int16_t p = 0; ok && p < 2; ++p) {
        int16_t next = -1, size = 50, zero = 0, two = 2, count = 1000, length = 20, kind = 1;
        uint16_t values = 20;
        float hi = 1.0f, lo = 0.0f;
        int16_t s[5] = {getNext(&next), makePopulation(&next, &size),
                        makeChromosome(&next, &zero, &two, &hi, &lo, &zero),
                        makePool(&next, &zero, &count, &two, &hi, &lo),
                        makeEnum(&next, &zero, &values, &length, &kind)};
        for (int k = 0; k < 5; ++k)
            if (s[k] != StatusOk) {
                std::printf("  round %d, population %d, step %d: status %d\n", round, p, k, s[k]);
                ok = false;
            }
        if (next != p) {
            std::printf("  round %d: slot %d was not free after the load\n", round, p);
            ok = false;
        }
    }
    if (!Unload(l)) {
        std::printf("  round %d: the library did not unload\n", round);
        ok = false;
    }
    return ok;
}

} // namespace

TEST_CASE(unloading_releases_the_populations_left_alive) {
    CHECK(!Loaded());
    bool ok = true;
    for (int r = 0; ok && r < kWarmUp; ++r) ok = Round(r);
    const Memory before = Measure();
    for (int r = 0; ok && r < kRounds; ++r) ok = Round(kWarmUp + r);
    const Memory after = Measure();
    CHECK(ok);
    CHECK(!Loaded()); /* really unloaded, not kept by a reference */
    std::printf("  %d rounds after %d: address space %.1f -> %.1f MB, resident %.1f -> %.1f MB\n",
                kRounds, kWarmUp, before.addressMB, after.addressMB, before.residentMB,
                after.residentMB);
    if (kMeasured) {
        CHECK(after.addressMB - before.addressMB < kFlatMB);
        CHECK(after.residentMB - before.residentMB < kFlatMB);
    }
}

CHECK_MAIN()
