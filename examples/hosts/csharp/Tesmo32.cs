// Tesmo32.cs - the TESMO32 operations for C# programs (.NET and Mono).
//
// Every operation of the library's C interface (docs/api.md) as a
// DllImport, and every status code as a constant.  One value passes by
// reference (ref short, ref ushort, ref float, ref int); an array passes
// as the address of its first element, which is what the marshaller hands
// over for short[], ushort[], float[] and byte[] (blittable arrays are
// pinned, not copied).  [Out] marks the arrays the library writes.  Every
// result is a short status.
//
// The library's name is "tesmo32": Mono and .NET look for libtesmo32.so on
// Linux and tesmo32.dll on Windows, whose file names are not case-sensitive
// (TESMO32.dll).  DllImport's default convention is the platform's own
// (__stdcall on 32-bit Windows, as the DLL has it; cdecl elsewhere).
//
//   mcs -out:CircleTour.exe Tesmo32.cs CircleTour.cs
//   LD_LIBRARY_PATH=<lib> mono CircleTour.exe
//
// SetMessageHook, which takes a function pointer and exists off Windows
// only, is not declared.
using System.Runtime.InteropServices;

public static class Tesmo32
{
    const string Library = "tesmo32";

    public const short StatusOk = 0;
    public const short StatusUnavailable = 1;
    public const short StatusOutOfMemory = 2;
    public const short StatusBadPopulation = 3;
    public const short StatusBadPopulationSize = 4;
    public const short StatusBadChromosome = 5;
    public const short StatusBadResolution = 6;
    public const short StatusBadIndividual = 7;
    public const short StatusBadRange = 8;
    public const short StatusValueOutOfRange = 9;
    public const short StatusFreeFailed = 10;
    public const short StatusBadScaling = 11;
    public const short StatusCannotScale = 12;
    public const short StatusBadCrossoverKind = 13;
    public const short StatusBadStrategy = 14;
    public const short StatusBadCrossoverProbability = 15;
    public const short StatusBadMutationProbability = 16;
    public const short StatusBadGenerationGap = 17;
    public const short StatusNegativeFitness = 18;
    public const short StatusBadEnumChromosome = 19;
    public const short StatusBadEnumRange = 20;
    public const short StatusBadEnumLength = 21;
    public const short StatusBadEnumKind = 22;
    public const short StatusBadEnumOperatorKind = 23;
    public const short StatusBadEnumCrossoverProbability = 24;
    public const short StatusBadEnumMutationProbability = 25;
    public const short StatusNoChromosomes = 26;
    public const short StatusNoPopulation = 27;
    public const short StatusPopulationBusy = 28;
    public const short StatusBadPool = 29;
    public const short StatusBadPoolResolution = 30;
    public const short StatusBadPoolRange = 31;
    public const short StatusPoolValueOutOfRange = 32;
    public const short StatusBadPoolLength = 33;
    public const short StatusBadDiversityProbability = 34;
    public const short StatusBadDiversityAmplitude = 35;
    public const short StatusBadExtinctionThreshold = 36;
    public const short StatusBadExtinctionRate = 37;
    public const short StatusOtherThread = 38;
    public const short StatusBadImage = 39;
    public const short StatusBufferTooSmall = 40;
    public const short StatusBadPumpInterval = 41;

    [DllImport(Library)]
    public static extern short MakePopulation(ref short population, ref short size);
    [DllImport(Library)]
    public static extern short KillPopulation(ref short population);
    [DllImport(Library)]
    public static extern short GetNextPopulation(ref short population);
    [DllImport(Library)]
    public static extern short GetMaxPopulNum(ref short population);
    [DllImport(Library)]
    public static extern short GetPopulParam(ref short population, ref ushort generation,
                                             ref ushort size, ref ushort chromosomeCount,
                                             ref ushort poolCount, ref ushort enumCount);
    [DllImport(Library)]
    public static extern short GetSize(ref short selector, ref short size);
    [DllImport(Library)]
    public static extern short SetGenSeed(ref short seed);
    [DllImport(Library)]
    public static extern short MakeChromosome(ref short population, ref short chromosome,
                                              ref short resolution, ref float upper,
                                              ref float lower, ref short integer);
    [DllImport(Library)]
    public static extern short GetChromosome(ref short population, ref short individual,
                                             ref short chromosome, ref float value);
    [DllImport(Library)]
    public static extern short PutChromosome(ref short population, ref short individual,
                                             ref short chromosome, ref float value);
    [DllImport(Library)]
    public static extern short MakeChromosomePool(ref short population, ref short pool,
                                                  ref short elementCount, ref short resolution,
                                                  ref float upper, ref float lower);
    [DllImport(Library)]
    public static extern short GetChromosomePool(ref short population, ref short individual,
                                                 ref short pool, [Out] float[] values);
    [DllImport(Library)]
    public static extern short PutChromosomePool(ref short population, ref short individual,
                                                 ref short pool, float[] values);
    [DllImport(Library)]
    public static extern short MakeEnumChromosome(ref short population, ref short number,
                                                  ref ushort valueCount, ref short length,
                                                  ref short kind);
    [DllImport(Library)]
    public static extern short GetEnumChromosome(ref short population, ref short individual,
                                                 ref short number, [Out] ushort[] values);
    [DllImport(Library)]
    public static extern short PutEnumChromosome(ref short population, ref short individual,
                                                 ref short number, ushort[] values);
    [DllImport(Library)]
    public static extern short GetEnumChromosomeParm(ref short population, ref short number,
                                                     ref ushort valueCount, ref ushort length);
    [DllImport(Library)]
    public static extern short PutFitness(ref short population, ref short individual,
                                          ref float fitness);
    [DllImport(Library)]
    public static extern short GetFitness(ref short population, ref short individual,
                                          ref float fitness);
    [DllImport(Library)]
    public static extern short FindBest(ref short population, ref short individual,
                                        ref float fitness);
    [DllImport(Library)]
    public static extern short CalcMeanFitness(ref short population, ref float mean);
    [DllImport(Library)]
    public static extern short CalcOrderArrayPath(ref short count, ushort[] order, float[] x,
                                                  float[] y, ref float length);
    [DllImport(Library)]
    public static extern short SetStrategy(ref short population, ref short strategy,
                                           ref float generationGap, ref float scaling);
    [DllImport(Library)]
    public static extern short SetOperators(ref short population, ref short kind,
                                            ref float crossover, ref float mutation);
    [DllImport(Library)]
    public static extern short SetEnumOperators(ref short population, ref short kind,
                                                ref float crossover, ref float mutation);
    [DllImport(Library)]
    public static extern short SetDiversity(ref short population, ref float probability,
                                            ref float amplitude);
    [DllImport(Library)]
    public static extern short SetExtinction(ref short population, ref short threshold,
                                             ref float rate);
    [DllImport(Library)]
    public static extern short Reproduce(ref short population);
    [DllImport(Library)]
    public static extern short SetPumpInterval(ref short positions);
    [DllImport(Library)]
    public static extern short GetAllFitness(ref short population, [Out] float[] values);
    [DllImport(Library)]
    public static extern short PutAllFitness(ref short population, float[] values);
    [DllImport(Library)]
    public static extern short GetAllChromosome(ref short population, ref short chromosome,
                                                [Out] float[] values);
    [DllImport(Library)]
    public static extern short PutAllChromosome(ref short population, ref short chromosome,
                                                float[] values);
    [DllImport(Library)]
    public static extern short GetAllChromosomePool(ref short population, ref short pool,
                                                    [Out] float[] values);
    [DllImport(Library)]
    public static extern short PutAllChromosomePool(ref short population, ref short pool,
                                                    float[] values);
    [DllImport(Library)]
    public static extern short GetAllEnumChromosome(ref short population, ref short number,
                                                    [Out] ushort[] symbols);
    [DllImport(Library)]
    public static extern short PutAllEnumChromosome(ref short population, ref short number,
                                                    ushort[] symbols);
    [DllImport(Library)]
    public static extern short GetGenState(ref int state);
    [DllImport(Library)]
    public static extern short SetGenState(ref int state);
    [DllImport(Library)]
    public static extern short GetPopulationImageSize(ref short population, ref int bytes);
    [DllImport(Library)]
    public static extern short SavePopulation(ref short population, [Out] byte[] buffer,
                                              ref int capacity);
    [DllImport(Library)]
    public static extern short LoadPopulation(ref short population, byte[] buffer, ref int length);
}
