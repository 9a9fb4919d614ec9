/*
 * tesmo32.h - the whole interface of the TESMO32 genetic-algorithm engine.
 * Copyright (c) 2026 The TESMO32 developers.  MIT licence: see LICENSE.
 *
 * TESMO32 breeds populations for a host program.  The host owns the problem:
 * it reads every individual's gene values, evaluates them and hands back one
 * fitness number per individual, larger being better.  The library owns the
 * populations: it stores every gene as a compact 8, 16 or 32-bit code, fills
 * new genes at random, decodes and encodes values on request, and turns one
 * generation into the next with Reproduce.
 *
 * Calling conventions
 *   - Every operation returns a 16-bit status (0 = StatusOk, table below).
 *   - Every argument is passed by address, inputs as well as outputs, so that
 *     hosts which pass everything by reference can call the library directly.
 *     Numbers are int16_t, the enum value count and visiting order uint16_t,
 *     every real value a 32-bit float; the generator's state and image sizes
 *     are int32_t, an image an array of uint8_t.  Arrays belong to the host;
 *     the library reads or writes exactly as many elements as the gene or
 *     count says.
 *   - Outputs are written only on success (GetNextPopulation,
 *     GetMaxPopulNum and SavePopulation's size excepted, see there).  A
 *     refused call changes nothing, except that the five setters store each
 *     argument as soon as it passes and that a Reproduce refused by its
 *     scaling has counted a generation without change and made the
 *     diversity clone's draws (see there).
 *   - Validation is in argument order: the population first, then the
 *     individual, then the gene, then the rest; the first failing test decides.
 *   - 32-bit Windows: __stdcall, exported under the undecorated names.
 *
 * Determinism
 *   Every random decision comes from one library-wide generator.  After
 *   SetGenSeed, the same sequence of calls with the same arguments yields
 *   the same populations, bit for bit, on every platform the library builds
 *   for.  Without SetGenSeed the generator starts from the clock at load.
 *
 * Long calls and message handlers
 *   MakeChromosome, MakeEnumChromosome and Reproduce drain the calling
 *   thread's message queue once per individual (or every k-th, see
 *   SetPumpInterval), so a host's windows stay alive (on Windows the
 *   thread's own queue; elsewhere the hook installed with SetMessageHook).
 *   While such a call works on a population, a nested
 *   call from a message handler that would change that population (a
 *   declaration, a Put, a setter, KillPopulation, Reproduce) is refused with
 *   StatusPopulationBusy and changes nothing; reads of it are served, and so
 *   are calls on other populations and calls that take no population.  The
 *   random generator's state is restored after every pump, so the draws of
 *   nested calls (and a nested SetGenSeed) do not reach the interrupted
 *   call: its result is the same whatever the handlers did.
 *
 * Threads
 *   Populations, settings and the generator are shared by the whole
 *   process, so the library serves one thread at a time.  While a call is
 *   in progress on one thread (including its message handlers' nested
 *   calls), a call from any other thread changes nothing, writes no output
 *   and returns StatusOtherThread; the host may retry it (this holds for
 *   every operation, those that say "Always StatusOk" too).  Calls that
 *   follow one another from different threads are served normally.
 */
#ifndef TESMO32_H
#define TESMO32_H

#include <stdint.h>

#if defined(_WIN32)
#  define TESMO_CALL __stdcall
#  define TESMO_API
#elif defined(__GNUC__)
#  define TESMO_CALL
#  define TESMO_API __attribute__((visibility("default")))
#else
#  define TESMO_CALL
#  define TESMO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes.  Every operation returns one of these. */
enum {
    StatusOk                          = 0,  /* success */
    StatusUnavailable                 = 1,  /* no free slot; GetSize selector not 1..4 */
    StatusOutOfMemory                 = 2,  /* a storage block could not be created or grown */
    StatusBadPopulation               = 3,  /* number outside 0..127 or slot free; MakePopulation: slot in use */
    StatusBadPopulationSize           = 4,  /* size outside 4..2000 */
    StatusBadChromosome               = 5,  /* chromosome number out of sequence or range */
    StatusBadResolution               = 6,  /* real chromosome resolution not 1, 2 or 3 */
    StatusBadIndividual               = 7,  /* individual outside 0..N-1 */
    StatusBadRange                    = 8,  /* chromosome bounds out of order, not finite, or unfit for integers */
    StatusValueOutOfRange             = 9,  /* value outside the chromosome's range, or NaN */
    StatusFreeFailed                  = 10, /* the platform refused to release a block */
    StatusBadScaling                  = 11, /* scaling multiple not in (1, 100] */
    StatusCannotScale                 = 12, /* fitness values too close together, not finite, or their scaled total overflows */
    StatusBadCrossoverKind            = 13, /* crossover kind not 1 */
    StatusBadStrategy                 = 14, /* strategy not 0 or 1 */
    StatusBadCrossoverProbability     = 15, /* crossover probability not in [0, 1] */
    StatusBadMutationProbability      = 16, /* mutation probability not in [0, 1] */
    StatusBadGenerationGap            = 17, /* generation gap not in (0, 1] */
    StatusNegativeFitness             = 18, /* a scaled fitness fell below 0 */
    StatusBadEnumChromosome           = 19, /* enum chromosome number out of sequence or range */
    StatusBadEnumRange                = 20, /* enum value count below 2 */
    StatusBadEnumLength               = 21, /* enum length outside 2..500 */
    StatusBadEnumKind                 = 22, /* enum kind not 0 or 1 */
    StatusBadEnumOperatorKind         = 23, /* enum operator kind not 0 or 1 */
    StatusBadEnumCrossoverProbability = 24, /* enum crossover probability not in (0, 1] */
    StatusBadEnumMutationProbability  = 25, /* enum mutation probability not in [0, 1] */
    StatusNoChromosomes               = 26, /* the population has no gene at all */
    StatusNoPopulation                = 27, /* no slot is in use */
    StatusPopulationBusy              = 28, /* the population is being worked on by an interrupted call */
    StatusBadPool                     = 29, /* pool number out of sequence or range */
    StatusBadPoolResolution           = 30, /* pool resolution not 1, 2 or 3 */
    StatusBadPoolRange                = 31, /* pool bounds out of order or not finite */
    StatusPoolValueOutOfRange         = 32, /* a pool value outside the pool's range, or NaN */
    StatusBadPoolLength               = 33, /* pool element count outside 1..10000 */
    StatusBadDiversityProbability     = 34, /* diversity probability not in [0, 1] */
    StatusBadDiversityAmplitude       = 35, /* diversity amplitude not in [0, 1] */
    StatusBadExtinctionThreshold      = 36, /* extinction threshold negative */
    StatusBadExtinctionRate           = 37, /* extinction rate not in [0, 1] */
    StatusOtherThread                 = 38, /* another thread is inside the library; nothing was done */
    StatusBadImage                    = 39, /* LoadPopulation: the image is damaged or describes no possible population */
    StatusBufferTooSmall              = 40, /* SavePopulation: the buffer cannot hold the image (size written back) */
    StatusBadPumpInterval             = 41  /* SetPumpInterval: interval below 1 */
};

/* ---------------------------------------------------------------------------
 * Populations.  Up to 128 at once, numbered 0..127, each of 4..2000
 * individuals.  Every operation that names a population answers
 * StatusBadPopulation when the number is outside 0..127 or its slot is free.
 * ------------------------------------------------------------------------- */

/* MakePopulation: claim slot *population for *size individuals, with no genes
 * and every breeding setting at its default (strategy 1, generation gap 1.0,
 * scaling multiple 2.0, crossover 1 with probability 0.8, mutation 0.02,
 * enum operator 1 with crossover 0.7 and mutation 0.0, diversity 0.0 and 0.0,
 * extinction threshold 32767 with rate 0.0).  Every fitness starts at 0.0.
 * Returns StatusOk, StatusBadPopulation (number outside 0..127, or the slot
 * is already in use: that population is left alone), StatusBadPopulationSize
 * (size outside 4..2000), StatusOutOfMemory (the slot stays free). */
TESMO_API int16_t TESMO_CALL MakePopulation(int16_t *population, int16_t *size);

/* KillPopulation: release the population's storage and free its slot.
 * Populations not killed live until the library is unloaded (FreeLibrary,
 * dlclose), which releases their storage.  Returns StatusOk,
 * StatusBadPopulation, StatusPopulationBusy, StatusFreeFailed (the platform
 * refused to release a block). */
TESMO_API int16_t TESMO_CALL KillPopulation(int16_t *population);

/* GetNextPopulation: write the lowest free slot number.  The slot is not
 * reserved.  Returns StatusOk, or StatusUnavailable with -1 written when all
 * 128 slots are in use. */
TESMO_API int16_t TESMO_CALL GetNextPopulation(int16_t *population);

/* GetMaxPopulNum: write the highest slot number in use.  Writes 0 first;
 * returns StatusOk, or StatusNoPopulation (output 0) when no slot is in use. */
TESMO_API int16_t TESMO_CALL GetMaxPopulNum(int16_t *population);

/* GetPopulParam: copy the population's counters: generations bred (wrapping
 * at 65536; see Reproduce for what the wrap means), population size, and
 * the numbers of scalar chromosomes, pools and enum chromosomes declared.
 * Returns StatusOk, StatusBadPopulation. */
TESMO_API int16_t TESMO_CALL GetPopulParam(int16_t *population, uint16_t *generation,
                                          uint16_t *size, uint16_t *chromosomeCount,
                                          uint16_t *poolCount, uint16_t *enumCount);

/* GetSize: size in bytes of an internal record, by *selector: 1 chromosome
 * descriptor (36), 2 enum descriptor (12), 3 population record (108), 4 both
 * population tables (27648).  Returns StatusOk, or StatusUnavailable for any
 * other selector, with the output untouched. */
TESMO_API int16_t TESMO_CALL GetSize(int16_t *selector, int16_t *size);

/* SetGenSeed: restart the random generator from *seed (sign-extended to 32
 * bits, so there are 65536 reproducible sequences).  Always StatusOk. */
TESMO_API int16_t TESMO_CALL SetGenSeed(int16_t *seed);

/* ---------------------------------------------------------------------------
 * Scalar chromosomes: one real or integer value per individual.  Resolution
 * 1, 2, 3 stores 8, 16, 32-bit codes mapped linearly onto [lower, upper];
 * an integer chromosome always stores 16-bit codes over the integers of its
 * range.  Up to 5000 per population, numbered in order of declaration.
 * ------------------------------------------------------------------------- */

/* MakeChromosome: declare chromosome *chromosome (must equal the current
 * count) and fill it at random for every individual.  *upper comes before
 * *lower.  *integer nonzero makes an integer chromosome over the integers
 * of [lower, upper] (bounds within -32768..32767 and at least 1.0 apart; the
 * resolution is then ignored).  Pumps messages once per individual.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadChromosome (number not the count, or 5000 reached),
 * StatusBadRange (lower not below upper, a bound NaN or infinite, or an
 * integer bound outside -32768..32767, or integer bounds less than 1.0
 * apart), StatusBadResolution (real chromosome, resolution not 1..3),
 * StatusOutOfMemory. */
TESMO_API int16_t TESMO_CALL MakeChromosome(int16_t *population, int16_t *chromosome,
                                           int16_t *resolution, float *upper,
                                           float *lower, int16_t *integer);

/* GetChromosome: decode individual *individual's value of the chromosome.
 * Returns StatusOk, StatusBadPopulation, StatusBadIndividual,
 * StatusBadChromosome. */
TESMO_API int16_t TESMO_CALL GetChromosome(int16_t *population, int16_t *individual,
                                          int16_t *chromosome, float *value);

/* PutChromosome: encode *value as the individual's code (nearest code, halves
 * up; integers are truncated toward the lower end).  Returns StatusOk,
 * StatusBadPopulation, StatusPopulationBusy, StatusBadIndividual,
 * StatusBadChromosome, StatusValueOutOfRange (outside the closed range, which
 * for an integer chromosome is [intMin, intMax]; or NaN: nothing stored). */
TESMO_API int16_t TESMO_CALL PutChromosome(int16_t *population, int16_t *individual,
                                          int16_t *chromosome, float *value);

/* ---------------------------------------------------------------------------
 * Chromosome pools: a vector of 1..10000 real values per individual sharing
 * one range and one resolution.  Up to 200 per population.
 * ------------------------------------------------------------------------- */

/* MakeChromosomePool: declare pool *pool (must equal the current count) of
 * *elementCount elements and fill it at random.  Does not pump messages.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy, StatusBadPool
 * (number not the count, or 200 reached), StatusBadPoolLength (count outside
 * 1..10000), StatusBadPoolRange (lower not below upper, or a bound NaN or
 * infinite), StatusBadPoolResolution (not 1..3), StatusOutOfMemory. */
TESMO_API int16_t TESMO_CALL MakeChromosomePool(int16_t *population, int16_t *pool,
                                               int16_t *elementCount, int16_t *resolution,
                                               float *upper, float *lower);

/* GetChromosomePool: decode the individual's elementCount values into
 * values[0..elementCount-1].  Returns StatusOk, StatusBadPopulation,
 * StatusBadIndividual, StatusBadPool. */
TESMO_API int16_t TESMO_CALL GetChromosomePool(int16_t *population, int16_t *individual,
                                              int16_t *pool, float *values);

/* PutChromosomePool: encode values[0..elementCount-1], element 0 first.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadIndividual, StatusBadPool, StatusPoolValueOutOfRange (an element
 * outside the range, or NaN: the elements before it are stored, it and the
 * rest keep their codes). */
TESMO_API int16_t TESMO_CALL PutChromosomePool(int16_t *population, int16_t *individual,
                                              int16_t *pool, float *values);

/* ---------------------------------------------------------------------------
 * Enum chromosomes: a sequence of 2..500 symbols 0..valueCount-1 per
 * individual.  Kind 0 draws every symbol freely; kind 1 draws distinct
 * symbols, a permutation when the length equals the value count.  Up to
 * 2000 per population.
 * ------------------------------------------------------------------------- */

/* MakeEnumChromosome: declare enum chromosome *number (must equal the current
 * count) and fill it at random.  Pumps messages once per individual.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadEnumChromosome (number not the count, or 2000 reached),
 * StatusBadEnumRange (value count below 2), StatusBadEnumLength (length
 * outside 2..500), StatusBadEnumKind (kind not 0 or 1), StatusOutOfMemory. */
TESMO_API int16_t TESMO_CALL MakeEnumChromosome(int16_t *population, int16_t *number,
                                               uint16_t *valueCount, int16_t *length,
                                               int16_t *kind);

/* GetEnumChromosome: copy the individual's length symbols into
 * values[0..length-1].  Returns StatusOk, StatusBadPopulation,
 * StatusBadIndividual, StatusBadEnumChromosome. */
TESMO_API int16_t TESMO_CALL GetEnumChromosome(int16_t *population, int16_t *individual,
                                              int16_t *number, uint16_t *values);

/* PutEnumChromosome: store values[0..length-1] as they are (not checked
 * against the value count).  Returns StatusOk, StatusBadPopulation,
 * StatusPopulationBusy, StatusBadIndividual, StatusBadEnumChromosome. */
TESMO_API int16_t TESMO_CALL PutEnumChromosome(int16_t *population, int16_t *individual,
                                              int16_t *number, uint16_t *values);

/* GetEnumChromosomeParm: write the chromosome's value count and length.
 * Returns StatusOk, StatusBadPopulation, StatusBadEnumChromosome. */
TESMO_API int16_t TESMO_CALL GetEnumChromosomeParm(int16_t *population, int16_t *number,
                                                  uint16_t *valueCount, uint16_t *length);

/* ---------------------------------------------------------------------------
 * Fitness.  One float per individual of the current generation, stored and
 * returned bit for bit (negative zero, infinities and NaN payloads survive).
 * ------------------------------------------------------------------------- */

/* PutFitness: store the individual's fitness.  Returns StatusOk,
 * StatusBadPopulation, StatusPopulationBusy, StatusBadIndividual. */
TESMO_API int16_t TESMO_CALL PutFitness(int16_t *population, int16_t *individual,
                                       float *fitness);

/* GetFitness: read the individual's fitness.  Returns StatusOk,
 * StatusBadPopulation, StatusBadIndividual. */
TESMO_API int16_t TESMO_CALL GetFitness(int16_t *population, int16_t *individual,
                                       float *fitness);

/* FindBest: the lowest-numbered individual with the largest fitness, scanning
 * from a start of -3.37e38 (individual 0 when nothing beats it).  A NaN
 * fitness is taken over by the individual right after it.  Returns StatusOk,
 * StatusBadPopulation. */
TESMO_API int16_t TESMO_CALL FindBest(int16_t *population, int16_t *individual,
                                     float *fitness);

/* CalcMeanFitness: the mean of all N fitness values, summed in single
 * precision in ascending order and divided by N.  Returns StatusOk,
 * StatusBadPopulation. */
TESMO_API int16_t TESMO_CALL CalcMeanFitness(int16_t *population, float *mean);

/* CalcOrderArrayPath: length of the closed tour through the points
 * (x[order[i]], y[order[i]]) for i = 0..count-1 and back to the first, summed
 * in double precision and rounded once.  A count of 0 or less gives 0.0.
 * The arrays must hold count entries and every entry of order must index x
 * and y.  Always StatusOk. */
TESMO_API int16_t TESMO_CALL CalcOrderArrayPath(int16_t *count, uint16_t *order,
                                               float *x, float *y, float *length);

/* ---------------------------------------------------------------------------
 * Breeding settings.  Each setter tests and stores its arguments one at a
 * time, in order, so a refusal keeps the earlier arguments of the same call.
 * Setters answer StatusPopulationBusy while the population is busy.
 * ------------------------------------------------------------------------- */

/* SetStrategy: strategy 1 keeps an elite of int((1 - gap) * N + 0.00001),
 * at least 1, and breeds the rest; strategy 0 breeds each position with
 * probability gap.  The scaled fitness of the best is scaling times the mean.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadStrategy (not 0 or 1), StatusBadGenerationGap (not in (0, 1]),
 * StatusBadScaling (not in (1, 100]). */
TESMO_API int16_t TESMO_CALL SetStrategy(int16_t *population, int16_t *strategy,
                                        float *generationGap, float *scaling);

/* SetOperators: crossover kind (1 only), crossover and mutation probability
 * of scalar chromosomes and pools.  Returns StatusOk, StatusBadPopulation,
 * StatusPopulationBusy, StatusBadCrossoverKind, StatusBadCrossoverProbability
 * (not in [0, 1]), StatusBadMutationProbability (not in [0, 1]). */
TESMO_API int16_t TESMO_CALL SetOperators(int16_t *population, int16_t *kind,
                                         float *crossover, float *mutation);

/* SetEnumOperators: enum crossover kind (0 one-point, 1 mapped, which keeps
 * permutations), its probability and the swap-mutation probability.
 * Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadEnumOperatorKind, StatusBadEnumCrossoverProbability (not in
 * (0, 1]), StatusBadEnumMutationProbability (not in [0, 1]). */
TESMO_API int16_t TESMO_CALL SetEnumOperators(int16_t *population, int16_t *kind,
                                             float *crossover, float *mutation);

/* SetDiversity: with both nonzero and strategy 1, every generation gets a
 * creep-mutated clone of the best right behind the elite; probability is per
 * chromosome, amplitude the step as a fraction of the range.  Returns
 * StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadDiversityProbability, StatusBadDiversityAmplitude (not in [0, 1]). */
TESMO_API int16_t TESMO_CALL SetDiversity(int16_t *population, float *probability,
                                         float *amplitude);

/* SetExtinction: after *threshold generations without a change of the best
 * fitness, the next generation is rebuilt from the best individual, mutated
 * at *rate.  Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadExtinctionThreshold (negative), StatusBadExtinctionRate (not in
 * [0, 1]). */
TESMO_API int16_t TESMO_CALL SetExtinction(int16_t *population, int16_t *threshold,
                                          float *rate);

/* Reproduce: turn the current generation into the next, using the fitness
 * values the host stored.  Pumps messages once per bred position.  Returns
 * StatusOk, StatusBadPopulation, StatusPopulationBusy, StatusNoChromosomes
 * (no gene declared), StatusCannotScale (fitness values equal, not finite,
 * or so large that their scaled total overflows a float; the fitness array
 * is untouched), StatusNegativeFitness (a scaled value below 0, a guard no
 * input reaches; the scaled values would be stored).  Refused with either,
 * it has already counted the generation without change and made the
 * diversity clone's draws, so the generator has moved.  After StatusOk the
 * fitness array holds the scaled values of the previous generation: store
 * fresh ones.  The call that finds the generation counter 0 (the first,
 * and the one after the counter wraps from 65535) applies generation 0's
 * rule: it notes the best fitness and neither counts nor resets the
 * stagnation count, so a restart due then comes one call later.  A message
 * handler must return:
 * a longjmp or exception through the pump leaves the population busy and
 * the thread inside the library until it is unloaded. */
TESMO_API int16_t TESMO_CALL Reproduce(int16_t *population);

/* ---------------------------------------------------------------------------
 * Extensions: operations beyond the 28, in the same style.
 * ------------------------------------------------------------------------- */

/* SetPumpInterval: how often the long calls pump messages, library-wide.
 * MakeChromosome, MakeEnumChromosome and Reproduce have one pump point per
 * individual (per bred position in Reproduce); with interval k they pump
 * at the 1st, the (k+1)th, the (2k+1)th ... point, counted afresh in each
 * call.  1, the default, pumps at every point.  A call already running
 * keeps the interval it started with.  Results never depend on it.  On
 * Windows, where asking an empty queue has a price (a server round trip
 * under Wine), a larger interval makes long calls faster and the host's
 * windows answer less often.  Returns StatusOk, StatusBadPumpInterval
 * (*positions below 1: nothing changes). */
TESMO_API int16_t TESMO_CALL SetPumpInterval(int16_t *positions);

/* ---------------------------------------------------------------------------
 * Whole-population exchange.  Each operation reads or writes one gene, or
 * the fitness, of every individual in one call, through a host array in
 * individual order: N values, or N x count for a pool (element j of
 * individual i at i * elementCount + j) and N x length for an enum
 * chromosome (symbol j of individual i at i * length + j).
 *   - A Get writes exactly what N single Gets would, bit for bit.
 *   - A Put tests every value first and then stores all of them or none:
 *     it refuses with the status the first failing single Put would give,
 *     in individual order, and then nothing has changed.
 *   - While the population is busy the Puts answer StatusPopulationBusy and
 *     the Gets are served, as their single twins are.
 * ------------------------------------------------------------------------- */

/* GetAllFitness: values[i] = fitness of individual i, for every i.
 * Returns StatusOk, StatusBadPopulation. */
TESMO_API int16_t TESMO_CALL GetAllFitness(int16_t *population, float *values);

/* PutAllFitness: store values[i] as the fitness of individual i, bit for
 * bit.  Returns StatusOk, StatusBadPopulation, StatusPopulationBusy. */
TESMO_API int16_t TESMO_CALL PutAllFitness(int16_t *population, float *values);

/* GetAllChromosome: values[i] = individual i's value of the chromosome.
 * Returns StatusOk, StatusBadPopulation, StatusBadChromosome. */
TESMO_API int16_t TESMO_CALL GetAllChromosome(int16_t *population, int16_t *chromosome,
                                             float *values);

/* PutAllChromosome: encode values[i] as individual i's code, for every i,
 * or nothing.  Returns StatusOk, StatusBadPopulation, StatusPopulationBusy,
 * StatusBadChromosome, StatusValueOutOfRange (some value outside the closed
 * range, or NaN: nothing stored). */
TESMO_API int16_t TESMO_CALL PutAllChromosome(int16_t *population, int16_t *chromosome,
                                             float *values);

/* GetAllChromosomePool: decode every individual's vector into
 * values[0..N*elementCount-1].  Returns StatusOk, StatusBadPopulation,
 * StatusBadPool. */
TESMO_API int16_t TESMO_CALL GetAllChromosomePool(int16_t *population, int16_t *pool,
                                                 float *values);

/* PutAllChromosomePool: encode values[0..N*elementCount-1] as every
 * individual's vector, or nothing.  Returns StatusOk, StatusBadPopulation,
 * StatusPopulationBusy, StatusBadPool, StatusPoolValueOutOfRange (some
 * element outside the range, or NaN: nothing stored). */
TESMO_API int16_t TESMO_CALL PutAllChromosomePool(int16_t *population, int16_t *pool,
                                                 float *values);

/* GetAllEnumChromosome: copy every individual's symbols into
 * symbols[0..N*length-1].  Returns StatusOk, StatusBadPopulation,
 * StatusBadEnumChromosome. */
TESMO_API int16_t TESMO_CALL GetAllEnumChromosome(int16_t *population, int16_t *number,
                                                 uint16_t *symbols);

/* PutAllEnumChromosome: store symbols[0..N*length-1] as they are (not
 * checked against the value count).  Returns StatusOk, StatusBadPopulation,
 * StatusPopulationBusy, StatusBadEnumChromosome. */
TESMO_API int16_t TESMO_CALL PutAllEnumChromosome(int16_t *population, int16_t *number,
                                                 uint16_t *symbols);

#if !defined(_WIN32)
/* SetMessageHook (non-Windows builds only): install the function that the
 * long operations call where they pump messages (every pump point, or every
 * k-th with SetPumpInterval), with *context as its argument; NULL removes
 * it.  Always StatusOk. */
TESMO_API int16_t TESMO_CALL SetMessageHook(void (*hook)(void *), void *context);
#endif

/* ---------------------------------------------------------------------------
 * Checkpoint and resume.  A run can be put aside and taken up again, on the
 * same machine or another, exactly where it stopped: save every population
 * as an image and the generator's state once, later load the images (into
 * any free slots) and restore the state.  Every later call then gives what
 * it would have given without the break, bit for bit.  The library writes
 * no file: the host keeps the bytes.  An image is the same on every
 * platform; docs/format.md describes it.
 * ------------------------------------------------------------------------- */

/* GetGenState: write the random generator's whole 32-bit state.  Always
 * StatusOk. */
TESMO_API int16_t TESMO_CALL GetGenState(int32_t *state);

/* SetGenState: restore a state written by GetGenState (any value is a
 * state).  Like SetGenSeed, it is undone when made from a message handler
 * (see Long calls above).  Always StatusOk. */
TESMO_API int16_t TESMO_CALL SetGenState(int32_t *state);

/* GetPopulationImageSize: write the exact size in bytes of the population's
 * image.  Returns StatusOk, StatusBadPopulation. */
TESMO_API int16_t TESMO_CALL GetPopulationImageSize(int16_t *population, int32_t *bytes);

/* SavePopulation: write the population's image into buffer[0..size-1] and
 * its size into *capacity.  Only reads the population, so it is served
 * while the population is busy; but what a message handler saves, and the
 * generator's state it reads, belong to a call halfway through its work:
 * no point to resume from.  Returns StatusOk, StatusBadPopulation,
 * StatusBufferTooSmall (*capacity below the size: nothing written to the
 * buffer, the size written to *capacity). */
TESMO_API int16_t TESMO_CALL SavePopulation(int16_t *population, uint8_t *buffer,
                                           int32_t *capacity);

/* LoadPopulation: recreate the population of an image of *length bytes in
 * the free slot *population, which need not be the one it was saved from.
 * Returns StatusOk, StatusBadPopulation (number outside 0..127, or the slot
 * in use), StatusBadImage (a wrong length, magic, version or checksum, or
 * a count, setting, gene or code that the library could not have stored,
 * a population too large for a storage block included), StatusOutOfMemory
 * (the memory for a population that can exist was not there).  On any
 * refusal the slot stays free and nothing else changes. */
TESMO_API int16_t TESMO_CALL LoadPopulation(int16_t *population, const uint8_t *buffer,
                                           int32_t *length);

#ifdef __cplusplus
}
#endif

#endif /* TESMO32_H */
