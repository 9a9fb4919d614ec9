// Tesmo32.java - the TESMO32 operations for Java programs, through JNA.
//
// Every operation of the library's C interface (docs/api.md) as a method of
// a JNA library interface, and every status code as a constant.  One value
// passes by reference (ShortByReference, FloatByReference,
// IntByReference); an array passes as the address of its first element
// (short[], float[], byte[]: JNA copies it to native memory for the call
// and back after it).  Java has no unsigned types, so the uint16_t
// arguments (enum symbols, value counts, visiting orders, the counters of
// GetPopulParam) are short too, and hold 32768..65535 as the value minus
// 65536 (Short.toUnsignedInt reads them).  Every result is a short status.
//
// LIBRARY loads "tesmo32": libtesmo32.so on Linux (from jna.library.path or
// the loader's path), tesmo32.dll (TESMO32.dll) on Windows, with the
// __stdcall convention on 32-bit Windows (Function.ALT_CONVENTION) and the
// C convention elsewhere.
//
//   javac -cp /usr/share/java/jna.jar Tesmo32.java CircleTour.java
//   java -cp /usr/share/java/jna.jar:. -Djna.library.path=<lib> CircleTour
//
// SetMessageHook, which takes a function pointer and exists off Windows
// only, is not declared.
import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import com.sun.jna.ptr.FloatByReference;
import com.sun.jna.ptr.IntByReference;
import com.sun.jna.ptr.ShortByReference;
import java.util.Map;

public interface Tesmo32 extends Library {
    Tesmo32 LIBRARY = Native.load("tesmo32", Tesmo32.class, Map.of(Library.OPTION_CALLING_CONVENTION,
            Platform.isWindows() && !Platform.is64Bit() ? Function.ALT_CONVENTION : Function.C_CONVENTION));

    short StatusOk = 0;
    short StatusUnavailable = 1;
    short StatusOutOfMemory = 2;
    short StatusBadPopulation = 3;
    short StatusBadPopulationSize = 4;
    short StatusBadChromosome = 5;
    short StatusBadResolution = 6;
    short StatusBadIndividual = 7;
    short StatusBadRange = 8;
    short StatusValueOutOfRange = 9;
    short StatusFreeFailed = 10;
    short StatusBadScaling = 11;
    short StatusCannotScale = 12;
    short StatusBadCrossoverKind = 13;
    short StatusBadStrategy = 14;
    short StatusBadCrossoverProbability = 15;
    short StatusBadMutationProbability = 16;
    short StatusBadGenerationGap = 17;
    short StatusNegativeFitness = 18;
    short StatusBadEnumChromosome = 19;
    short StatusBadEnumRange = 20;
    short StatusBadEnumLength = 21;
    short StatusBadEnumKind = 22;
    short StatusBadEnumOperatorKind = 23;
    short StatusBadEnumCrossoverProbability = 24;
    short StatusBadEnumMutationProbability = 25;
    short StatusNoChromosomes = 26;
    short StatusNoPopulation = 27;
    short StatusPopulationBusy = 28;
    short StatusBadPool = 29;
    short StatusBadPoolResolution = 30;
    short StatusBadPoolRange = 31;
    short StatusPoolValueOutOfRange = 32;
    short StatusBadPoolLength = 33;
    short StatusBadDiversityProbability = 34;
    short StatusBadDiversityAmplitude = 35;
    short StatusBadExtinctionThreshold = 36;
    short StatusBadExtinctionRate = 37;
    short StatusOtherThread = 38;
    short StatusBadImage = 39;
    short StatusBufferTooSmall = 40;
    short StatusBadPumpInterval = 41;

    short MakePopulation(ShortByReference population, ShortByReference size);
    short KillPopulation(ShortByReference population);
    short GetNextPopulation(ShortByReference population);
    short GetMaxPopulNum(ShortByReference population);
    short GetPopulParam(ShortByReference population, ShortByReference generation,
                        ShortByReference size, ShortByReference chromosomeCount,
                        ShortByReference poolCount, ShortByReference enumCount);
    short GetSize(ShortByReference selector, ShortByReference size);
    short SetGenSeed(ShortByReference seed);
    short MakeChromosome(ShortByReference population, ShortByReference chromosome,
                         ShortByReference resolution, FloatByReference upper,
                         FloatByReference lower, ShortByReference integer);
    short GetChromosome(ShortByReference population, ShortByReference individual,
                        ShortByReference chromosome, FloatByReference value);
    short PutChromosome(ShortByReference population, ShortByReference individual,
                        ShortByReference chromosome, FloatByReference value);
    short MakeChromosomePool(ShortByReference population, ShortByReference pool,
                             ShortByReference elementCount, ShortByReference resolution,
                             FloatByReference upper, FloatByReference lower);
    short GetChromosomePool(ShortByReference population, ShortByReference individual,
                            ShortByReference pool, float[] values);
    short PutChromosomePool(ShortByReference population, ShortByReference individual,
                            ShortByReference pool, float[] values);
    short MakeEnumChromosome(ShortByReference population, ShortByReference number,
                             ShortByReference valueCount, ShortByReference length,
                             ShortByReference kind);
    short GetEnumChromosome(ShortByReference population, ShortByReference individual,
                            ShortByReference number, short[] values);
    short PutEnumChromosome(ShortByReference population, ShortByReference individual,
                            ShortByReference number, short[] values);
    short GetEnumChromosomeParm(ShortByReference population, ShortByReference number,
                                ShortByReference valueCount, ShortByReference length);
    short PutFitness(ShortByReference population, ShortByReference individual,
                     FloatByReference fitness);
    short GetFitness(ShortByReference population, ShortByReference individual,
                     FloatByReference fitness);
    short FindBest(ShortByReference population, ShortByReference individual,
                   FloatByReference fitness);
    short CalcMeanFitness(ShortByReference population, FloatByReference mean);
    short CalcOrderArrayPath(ShortByReference count, short[] order, float[] x, float[] y,
                             FloatByReference length);
    short SetStrategy(ShortByReference population, ShortByReference strategy,
                      FloatByReference generationGap, FloatByReference scaling);
    short SetOperators(ShortByReference population, ShortByReference kind,
                       FloatByReference crossover, FloatByReference mutation);
    short SetEnumOperators(ShortByReference population, ShortByReference kind,
                           FloatByReference crossover, FloatByReference mutation);
    short SetDiversity(ShortByReference population, FloatByReference probability,
                       FloatByReference amplitude);
    short SetExtinction(ShortByReference population, ShortByReference threshold,
                        FloatByReference rate);
    short Reproduce(ShortByReference population);
    short SetPumpInterval(ShortByReference positions);
    short GetAllFitness(ShortByReference population, float[] values);
    short PutAllFitness(ShortByReference population, float[] values);
    short GetAllChromosome(ShortByReference population, ShortByReference chromosome,
                           float[] values);
    short PutAllChromosome(ShortByReference population, ShortByReference chromosome,
                           float[] values);
    short GetAllChromosomePool(ShortByReference population, ShortByReference pool, float[] values);
    short PutAllChromosomePool(ShortByReference population, ShortByReference pool, float[] values);
    short GetAllEnumChromosome(ShortByReference population, ShortByReference number,
                               short[] symbols);
    short PutAllEnumChromosome(ShortByReference population, ShortByReference number,
                               short[] symbols);
    short GetGenState(IntByReference state);
    short SetGenState(IntByReference state);
    short GetPopulationImageSize(ShortByReference population, IntByReference bytes);
    short SavePopulation(ShortByReference population, byte[] buffer, IntByReference capacity);
    short LoadPopulation(ShortByReference population, byte[] buffer, IntByReference length);
}
