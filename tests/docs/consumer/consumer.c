/* consumer.c - a program built against the installed TESMO32: it breeds a
 * few generations and exits with 0 when every call succeeded. */
#include <stdio.h>
#include <tesmo32.h>

/* On 32-bit Windows the CMake package gives GCC and clang consumers SSE
 * arithmetic, as the library's own (tesmo32Config.cmake). */
#if defined(_WIN32) && !defined(_WIN64) && defined(__GNUC__) && !defined(__SSE2_MATH__)
#error "find_package(tesmo32) did not give this 32-bit consumer -msse2 -mfpmath=sse"
#endif

int main(void) {
    int16_t population, size = 20, chromosome = 0, resolution = 2, integer = 0, i, best;
    int16_t seed = 3, selector = 3, bytes = 0;
    float upper = 1.0f, lower = 0.0f, value, fitness;
    int generation, failures = 0;

    failures += GetSize(&selector, &bytes) != StatusOk || bytes != 108;
    failures += SetGenSeed(&seed) != StatusOk;
    failures += GetNextPopulation(&population) != StatusOk;
    failures += MakePopulation(&population, &size) != StatusOk;
    failures += MakeChromosome(&population, &chromosome, &resolution, &upper, &lower, &integer) != StatusOk;
    for (generation = 0; generation < 10 && failures == 0; ++generation) {
        for (i = 0; i < size; ++i) {
            failures += GetChromosome(&population, &i, &chromosome, &value) != StatusOk;
            fitness = value;
            failures += PutFitness(&population, &i, &fitness) != StatusOk;
        }
        failures += Reproduce(&population) != StatusOk;
    }
    failures += FindBest(&population, &best, &fitness) != StatusOk;
    failures += KillPopulation(&population) != StatusOk;
    printf("consumer: %d generations, %d failed calls\n", generation, failures);
    return failures == 0 ? 0 : 1;
}
