/* evaluation_loop.c - the host's side of a genetic algorithm, in full.
 * Looks for the point (1, 2, 3, 4) of [-10, 10]^4 by minimising the squared
 * distance to it: 60 individuals, four 16-bit real chromosomes, 100
 * generations.  Every argument is passed by address. */
#include <stdio.h>
#include "tesmo32.h"

int main(void) {
    int16_t population, size = 60, c, resolution = 2, integer = 0, seed = 42, best, i;
    float upper = 10.0f, lower = -10.0f, x, fitness;
    int generation;

    SetGenSeed(&seed);
    GetNextPopulation(&population);
    if (MakePopulation(&population, &size) != StatusOk) return 1;
    /* Declaring a chromosome fills it at random for every individual. */
    for (c = 0; c < 4; ++c)
        MakeChromosome(&population, &c, &resolution, &upper, &lower, &integer);

    for (generation = 0;; ++generation) {
        /* Read each individual's values, evaluate, store one fitness. */
        for (i = 0; i < size; ++i) {
            fitness = 0.0f;
            for (c = 0; c < 4; ++c) {
                GetChromosome(&population, &i, &c, &x);
                fitness -= (x - (c + 1)) * (x - (c + 1)); /* larger is better */
            }
            PutFitness(&population, &i, &fitness);
        }
        FindBest(&population, &best, &fitness);
        if (generation % 20 == 0) printf("generation %3d: best %.6f\n", generation, -fitness);
        if (generation == 100) break;
        if (Reproduce(&population) != StatusOk) return 1;
    }
    KillPopulation(&population);
    return fitness > -0.1f ? 0 : 1; /* success: closer than about 0.3 */
}
