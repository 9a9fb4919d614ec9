/*
 * c_host.c - the library as a C program sees it.
 *
 * Built as C99 with the project's warnings as errors, so the public header
 * stays valid C, and linked against the shipped library so that every
 * operation resolves under the platform's calling convention (on 32-bit
 * Windows the __stdcall names of the import library).  It calls only
 * operations whose answers the header states outright.
 */
#include <stdio.h>
#include <stdint.h>

#include "tesmo32.h"

static int failures;

static void expect(int ok, const char *what) {
    if (!ok) {
        printf("  FAIL %s\n", what);
        ++failures;
    }
}

/* Taking the address of every operation makes the linker resolve all of
 * them, not only the ones called below. */
typedef void (*AnyOperation)(void);
static const AnyOperation operations[] = {
    (AnyOperation)&MakePopulation, (AnyOperation)&KillPopulation,
    (AnyOperation)&GetNextPopulation, (AnyOperation)&GetMaxPopulNum,
    (AnyOperation)&GetPopulParam, (AnyOperation)&GetSize,
    (AnyOperation)&SetGenSeed, (AnyOperation)&MakeChromosome,
    (AnyOperation)&GetChromosome, (AnyOperation)&PutChromosome,
    (AnyOperation)&MakeChromosomePool, (AnyOperation)&GetChromosomePool,
    (AnyOperation)&PutChromosomePool, (AnyOperation)&MakeEnumChromosome,
    (AnyOperation)&GetEnumChromosome, (AnyOperation)&PutEnumChromosome,
    (AnyOperation)&GetEnumChromosomeParm, (AnyOperation)&PutFitness,
    (AnyOperation)&GetFitness, (AnyOperation)&FindBest,
    (AnyOperation)&CalcMeanFitness, (AnyOperation)&CalcOrderArrayPath,
    (AnyOperation)&SetStrategy, (AnyOperation)&SetOperators,
    (AnyOperation)&SetEnumOperators, (AnyOperation)&SetDiversity,
    (AnyOperation)&SetExtinction, (AnyOperation)&Reproduce,
    (AnyOperation)&SetPumpInterval, (AnyOperation)&GetAllFitness,
    (AnyOperation)&PutAllFitness, (AnyOperation)&GetAllChromosome,
    (AnyOperation)&PutAllChromosome, (AnyOperation)&GetAllChromosomePool,
    (AnyOperation)&PutAllChromosomePool, (AnyOperation)&GetAllEnumChromosome,
    (AnyOperation)&PutAllEnumChromosome, (AnyOperation)&GetGenState,
    (AnyOperation)&SetGenState, (AnyOperation)&GetPopulationImageSize,
    (AnyOperation)&SavePopulation, (AnyOperation)&LoadPopulation,
};

int main(void) {
    size_t i;
    int16_t selector, size, population, seed;
    float x[3] = {0.0f, 3.0f, 3.0f}, y[3] = {0.0f, 0.0f, 4.0f}, length = -1.0f;
    uint16_t order[3] = {0, 1, 2};
    int16_t count = 3;
    int32_t state = 0, again = 0, bytes = 0;
    uint8_t image[1] = {0};
    int passed;

    for (i = 0; i < sizeof operations / sizeof operations[0]; ++i)
        expect(operations[i] != NULL, "operation address");

    selector = 1;
    size = 0;
    expect(GetSize(&selector, &size) == StatusOk && size == 36, "GetSize(1) is 36");
    selector = 5;
    size = 77;
    expect(GetSize(&selector, &size) == StatusUnavailable && size == 77, "GetSize(5) refused, output untouched");

    seed = 1;
    expect(SetGenSeed(&seed) == StatusOk, "SetGenSeed");

    /* 3-4-5 triangle: 3 + 4 + 5. */
    expect(CalcOrderArrayPath(&count, order, x, y, &length) == StatusOk && length == 12.0f,
           "CalcOrderArrayPath of a 3-4-5 triangle is 12");

    count = 0;
    expect(SetPumpInterval(&count) == StatusBadPumpInterval, "SetPumpInterval(0) refused");
    count = 1;
    expect(SetPumpInterval(&count) == StatusOk, "SetPumpInterval(1)");

    population = -1;
    expect(GetNextPopulation(&population) == StatusOk && population >= 0 && population <= 127,
           "GetNextPopulation names a slot");

    /* The generator's state round trip; a free slot has no image, and an
     * empty one is no image at all. */
    expect(GetGenState(&state) == StatusOk && SetGenState(&state) == StatusOk &&
           GetGenState(&again) == StatusOk && again == state, "GetGenState, SetGenState round trip");
    bytes = 77;
    expect(GetPopulationImageSize(&population, &bytes) == StatusBadPopulation && bytes == 77,
           "GetPopulationImageSize of a free slot refused, output untouched");
    bytes = 0;
    expect(LoadPopulation(&population, image, &bytes) == StatusBadImage,
           "LoadPopulation of 0 bytes refused");

    passed = failures == 0;
    printf("%d passed, %d failed\n", passed, 1 - passed);
    return passed ? 0 : 1;
}
