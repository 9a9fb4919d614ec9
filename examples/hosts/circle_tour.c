/*
 * circle_tour.c - the host programs' circle tour, in C: the one the other
 * languages' hosts (fortran/, pascal/, csharp/, java/) repeat line by line.
 *
 * The demo's tour problem (48 cities on a circle of radius 100, a
 * population of 300, mapped crossover, swaps, the best 20% kept, a restart
 * after 10 generations without progress) solved to the optimum, with every
 * generation read and stored whole: one call for every tour, one for the
 * tours put back in their standard form, one for every fitness.  Before
 * the run it makes two calls that the library must refuse and one buffer
 * too short for an image, and prints their statuses.  At the end it prints
 * a digest of the final population, so that two hosts that print the same
 * lines have made the same calls with the same arguments, bit for bit.
 *
 *   circle_tour [seed]        (seed 6 by default)
 *
 * The output is the same in every language and on every platform; it
 * ends with "optimum ... reached at generation G", the generation the demo
 * reports for the same seed.  Exits with 0 when the optimum was reached and
 * every status was the expected one, with 1 otherwise.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>

#include "tesmo32.h"

#define CITIES 48
#define SIZE 300
#define GENERATIONS 6000

/* A status other than the expected one ends the program. */
static void expect(int16_t status, int16_t wanted, const char *operation) {
    if (status != wanted) {
        printf("%s: status %d, expected %d\n", operation, status, wanted);
        exit(1);
    }
}

/* cos(2 pi t) from additions, multiplications and divisions only (the
 * demo's), so that every language places the cities on the same floats. */
static double cos_turns(double t) {
    const double two_pi = 6.283185307179586476925286766559;
    double x = two_pi * (t - floor(t + 0.5));
    double x2 = x * x, sum = 1.0, term = 1.0;
    int k;
    for (k = 2; k <= 32; k += 2) {
        term = -term * x2 / (double)(k * (k - 1));
        sum += term;
    }
    return sum;
}

/* h = (h * 31 + v) mod (2^31 - 1), over 0 <= v < 2^32. */
static int64_t mix(int64_t h, int64_t v) {
    return (h * 31 + v) % 2147483647;
}

int main(int argc, char **argv) {
    static uint16_t tours[SIZE * CITIES];
    static float fitness[SIZE];
    float x[CITIES], y[CITIES], length, best_fitness;
    uint16_t order[CITIES], turned[CITIES], values = CITIES;
    int16_t seed = (int16_t)(argc > 1 ? atoi(argv[1]) : 6);
    int16_t count = CITIES, population, size = SIZE, bad = 128, number = 0, other = 1;
    int16_t length16 = CITIES, kind = 1, mapped = 1, elitist = 1, threshold = 10, best, status;
    float crossover = 0.9f, swap = 0.01f, gap = 0.8f, scaling = 2.0f, rate = 0.01f;
    int32_t capacity, bytes;
    uint8_t small[16], *image;
    int64_t digest = 0;
    int g, i, k;

    expect(SetGenSeed(&seed), StatusOk, "SetGenSeed");
    /* The city at angle k is city k * 29 % 48, so the numbering is no hint. */
    for (k = 0; k < CITIES; ++k) {
        order[k] = (uint16_t)(k * 29 % CITIES);
        x[order[k]] = (float)(100.0 * cos_turns((double)k / CITIES));
        y[order[k]] = (float)(100.0 * cos_turns((double)k / CITIES - 0.25));
    }
    expect(CalcOrderArrayPath(&count, order, x, y, &length), StatusOk, "CalcOrderArrayPath");
    printf("circle tour: %d cities, population %d, seed %d, optimum %.4f\n", CITIES, SIZE, seed,
           (double)length);

    expect(GetNextPopulation(&population), StatusOk, "GetNextPopulation");
    expect(MakePopulation(&population, &size), StatusOk, "MakePopulation");
    expect(MakeEnumChromosome(&population, &number, &values, &length16, &kind), StatusOk,
           "MakeEnumChromosome");
    expect(SetEnumOperators(&population, &mapped, &crossover, &swap), StatusOk, "SetEnumOperators");
    expect(SetStrategy(&population, &elitist, &gap, &scaling), StatusOk, "SetStrategy");
    expect(SetExtinction(&population, &threshold, &rate), StatusOk, "SetExtinction");

    /* Refused: a population number outside 0..127, an enum chromosome the
     * population does not have, an image buffer too short (its size comes
     * back in capacity). */
    status = Reproduce(&bad);
    printf("Reproduce of population 128: status %d\n", status);
    expect(status, StatusBadPopulation, "Reproduce");
    status = GetAllEnumChromosome(&population, &other, tours);
    printf("GetAllEnumChromosome of enum chromosome 1: status %d\n", status);
    expect(status, StatusBadEnumChromosome, "GetAllEnumChromosome");
    capacity = (int32_t)sizeof small;
    status = SavePopulation(&population, small, &capacity);
    printf("SavePopulation into %d bytes: status %d, the image needs %ld\n", (int)sizeof small, status,
           (long)capacity);
    expect(status, StatusBufferTooSmall, "SavePopulation");
    expect(GetPopulationImageSize(&population, &bytes), StatusOk, "GetPopulationImageSize");
    if (capacity != bytes) {
        printf("SavePopulation wrote back %ld, the image has %ld bytes\n", (long)capacity, (long)bytes);
        return 1;
    }
    image = malloc((size_t)capacity);
    if (!image) return 1;
    expect(SavePopulation(&population, image, &capacity), StatusOk, "SavePopulation");
    free(image);

    for (g = 0; g <= GENERATIONS; ++g) {
        expect(GetAllEnumChromosome(&population, &number, tours), StatusOk, "GetAllEnumChromosome");
        for (i = 0; i < SIZE; ++i) {
            /* The same tour has 96 spellings; every tour is put back
             * starting at city 0 and heading for its lower-numbered
             * neighbour, so that the mapped crossover compares like with
             * like (as the demo does). */
            uint16_t *tour = tours + i * CITIES;
            int at = 0, step;
            while (tour[at] != 0) ++at;
            step = tour[(at + 1) % CITIES] < tour[(at + CITIES - 1) % CITIES] ? 1 : CITIES - 1;
            for (k = 0; k < CITIES; ++k) turned[k] = tour[(at + k * step) % CITIES];
            memcpy(tour, turned, sizeof turned);
            expect(CalcOrderArrayPath(&count, turned, x, y, &fitness[i]), StatusOk,
                   "CalcOrderArrayPath");
            fitness[i] = -fitness[i];
        }
        expect(PutAllEnumChromosome(&population, &number, tours), StatusOk, "PutAllEnumChromosome");
        expect(PutAllFitness(&population, fitness), StatusOk, "PutAllFitness");
        expect(FindBest(&population, &best, &best_fitness), StatusOk, "FindBest");
        if (fabs(-(double)best_fitness - (double)length) <= 1e-3) break;
        expect(Reproduce(&population), StatusOk, "Reproduce");
    }
    if (g > GENERATIONS) {
        printf("optimum not reached in %d generations\n", GENERATIONS);
        return 1;
    }
    printf("optimum %.4f reached at generation %d by individual %d\n", -(double)best_fitness, g, best);

    /* The digest: every symbol of the final population, then the bits of
     * every fitness, read back through the whole-population operations. */
    expect(GetAllEnumChromosome(&population, &number, tours), StatusOk, "GetAllEnumChromosome");
    expect(GetAllFitness(&population, fitness), StatusOk, "GetAllFitness");
    for (i = 0; i < SIZE * CITIES; ++i) digest = mix(digest, tours[i]);
    for (i = 0; i < SIZE; ++i) {
        uint32_t bits;
        memcpy(&bits, &fitness[i], sizeof bits);
        digest = mix(digest, bits);
    }
    printf("digest %ld\n", (long)digest);
    expect(KillPopulation(&population), StatusOk, "KillPopulation");
    return 0;
}
