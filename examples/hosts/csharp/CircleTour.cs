// CircleTour.cs - the hosts' circle tour (examples/hosts/circle_tour.c) in
// C#, through the declarations of Tesmo32.cs.
//
// 48 cities on a circle, a population of 300, solved to the optimum with
// every generation read and stored whole; two refused calls and a buffer
// too short for an image on the way; a digest of the final population at
// the end.  It prints what the C host prints for the same seed.
//
//   mono CircleTour.exe [seed]        (seed 6 by default)
//
// A ref argument takes a variable (or an array element), never a constant.
using System;
using System.Globalization;

public static class CircleTour
{
    const int Cities = 48, Size = 300, Generations = 6000;

    // A status other than the expected one ends the program.
    static void Expect(short status, short wanted, string operation)
    {
        if (status != wanted)
        {
            Console.WriteLine("{0}: status {1}, expected {2}", operation, status, wanted);
            Environment.Exit(1);
        }
    }

    // cos(2 pi t) from additions, multiplications and divisions only (the
    // demo's), so that every language places the cities on the same floats.
    static double CosTurns(double t)
    {
        const double twoPi = 6.283185307179586476925286766559;
        double x = twoPi * (t - Math.Floor(t + 0.5));
        double x2 = x * x, sum = 1.0, term = 1.0;
        for (int k = 2; k <= 32; k += 2)
        {
            term = -term * x2 / (double)(k * (k - 1));
            sum += term;
        }
        return sum;
    }

    // h = (h * 31 + v) mod (2^31 - 1), over 0 <= v < 2^32.
    static long Mix(long h, long v)
    {
        return (h * 31 + v) % 2147483647;
    }

    static string Fixed4(float value)
    {
        return ((double)value).ToString("F4", CultureInfo.InvariantCulture);
    }

    public static int Main(string[] args)
    {
        var tours = new ushort[Size * Cities];
        var fitness = new float[Size];
        var order = new ushort[Cities];
        var turned = new ushort[Cities];
        var x = new float[Cities];
        var y = new float[Cities];
        short seed = args.Length > 0 ? short.Parse(args[0], CultureInfo.InvariantCulture) : (short)6;
        short count = Cities, population = 0, size = Size, number = 0, length = Cities, kind = 1;
        ushort values = Cities;
        float optimum = 0;

        Expect(Tesmo32.SetGenSeed(ref seed), Tesmo32.StatusOk, "SetGenSeed");
        // The city at angle k is city k * 29 mod 48, so the numbering is no hint.
        for (int k = 0; k < Cities; ++k)
        {
            order[k] = (ushort)(k * 29 % Cities);
            x[order[k]] = (float)(100.0 * CosTurns((double)k / Cities));
            y[order[k]] = (float)(100.0 * CosTurns((double)k / Cities - 0.25));
        }
        Expect(Tesmo32.CalcOrderArrayPath(ref count, order, x, y, ref optimum), Tesmo32.StatusOk,
               "CalcOrderArrayPath");
        Console.WriteLine("circle tour: {0} cities, population {1}, seed {2}, optimum {3}", Cities, Size,
                          seed, Fixed4(optimum));

        Expect(Tesmo32.GetNextPopulation(ref population), Tesmo32.StatusOk, "GetNextPopulation");
        Expect(Tesmo32.MakePopulation(ref population, ref size), Tesmo32.StatusOk, "MakePopulation");
        // One permutation of the cities per individual (kind 1: distinct values).
        Expect(Tesmo32.MakeEnumChromosome(ref population, ref number, ref values, ref length, ref kind),
               Tesmo32.StatusOk, "MakeEnumChromosome");
        // Mapped crossover, mutation by swaps; the best 20% survive; 10
        // generations without progress restart the population from the best.
        short mapped = 1, elitist = 1, threshold = 10;
        float crossover = 0.9f, swap = 0.01f, gap = 0.8f, scaling = 2.0f, rate = 0.01f;
        Expect(Tesmo32.SetEnumOperators(ref population, ref mapped, ref crossover, ref swap),
               Tesmo32.StatusOk, "SetEnumOperators");
        Expect(Tesmo32.SetStrategy(ref population, ref elitist, ref gap, ref scaling), Tesmo32.StatusOk,
               "SetStrategy");
        Expect(Tesmo32.SetExtinction(ref population, ref threshold, ref rate), Tesmo32.StatusOk,
               "SetExtinction");

        // Refused: a population number outside 0..127, an enum chromosome the
        // population does not have, an image buffer too short (the size comes
        // back in capacity).
        short bad = 128, other = 1;
        short status = Tesmo32.Reproduce(ref bad);
        Console.WriteLine("Reproduce of population 128: status {0}", status);
        Expect(status, Tesmo32.StatusBadPopulation, "Reproduce");
        status = Tesmo32.GetAllEnumChromosome(ref population, ref other, tours);
        Console.WriteLine("GetAllEnumChromosome of enum chromosome 1: status {0}", status);
        Expect(status, Tesmo32.StatusBadEnumChromosome, "GetAllEnumChromosome");
        var small = new byte[16];
        int capacity = small.Length, bytes = 0;
        status = Tesmo32.SavePopulation(ref population, small, ref capacity);
        Console.WriteLine("SavePopulation into {0} bytes: status {1}, the image needs {2}", small.Length,
                          status, capacity);
        Expect(status, Tesmo32.StatusBufferTooSmall, "SavePopulation");
        Expect(Tesmo32.GetPopulationImageSize(ref population, ref bytes), Tesmo32.StatusOk,
               "GetPopulationImageSize");
        if (capacity != bytes)
        {
            Console.WriteLine("SavePopulation wrote back {0}, the image has {1} bytes", capacity, bytes);
            return 1;
        }
        var image = new byte[capacity];
        Expect(Tesmo32.SavePopulation(ref population, image, ref capacity), Tesmo32.StatusOk,
               "SavePopulation");

        short best = 0;
        float bestFitness = 0;
        int g;
        for (g = 0; g <= Generations; ++g)
        {
            Expect(Tesmo32.GetAllEnumChromosome(ref population, ref number, tours), Tesmo32.StatusOk,
                   "GetAllEnumChromosome");
            for (int i = 0; i < Size; ++i)
            {
                // The same tour starting at city 0 and heading for its
                // lower-numbered neighbour, so that the mapped crossover
                // compares like with like.
                int start = i * Cities, at = 0;
                while (tours[start + at] != 0) ++at;
                int step = tours[start + (at + 1) % Cities] < tours[start + (at + Cities - 1) % Cities]
                    ? 1 : Cities - 1;
                for (int k = 0; k < Cities; ++k) turned[k] = tours[start + (at + k * step) % Cities];
                Array.Copy(turned, 0, tours, start, Cities);
                Expect(Tesmo32.CalcOrderArrayPath(ref count, turned, x, y, ref fitness[i]), Tesmo32.StatusOk,
                       "CalcOrderArrayPath");
                fitness[i] = -fitness[i];
            }
            Expect(Tesmo32.PutAllEnumChromosome(ref population, ref number, tours), Tesmo32.StatusOk,
                   "PutAllEnumChromosome");
            Expect(Tesmo32.PutAllFitness(ref population, fitness), Tesmo32.StatusOk, "PutAllFitness");
            Expect(Tesmo32.FindBest(ref population, ref best, ref bestFitness), Tesmo32.StatusOk,
                   "FindBest");
            if (Math.Abs(-(double)bestFitness - (double)optimum) <= 1e-3) break;
            Expect(Tesmo32.Reproduce(ref population), Tesmo32.StatusOk, "Reproduce");
        }
        if (g > Generations)
        {
            Console.WriteLine("optimum not reached in {0} generations", Generations);
            return 1;
        }
        Console.WriteLine("optimum {0} reached at generation {1} by individual {2}", Fixed4(-bestFitness), g,
                          best);

        // The digest: every symbol of the final population, then the bits of
        // every fitness, read back through the whole-population operations.
        Expect(Tesmo32.GetAllEnumChromosome(ref population, ref number, tours), Tesmo32.StatusOk,
               "GetAllEnumChromosome");
        Expect(Tesmo32.GetAllFitness(ref population, fitness), Tesmo32.StatusOk, "GetAllFitness");
        long digest = 0;
        foreach (ushort symbol in tours) digest = Mix(digest, symbol);
        foreach (float value in fitness)
            digest = Mix(digest, BitConverter.ToUInt32(BitConverter.GetBytes(value), 0));
        Console.WriteLine("digest {0}", digest);
        Expect(Tesmo32.KillPopulation(ref population), Tesmo32.StatusOk, "KillPopulation");
        return 0;
    }
}
