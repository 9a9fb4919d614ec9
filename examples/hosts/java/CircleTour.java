// CircleTour.java - the hosts' circle tour (examples/hosts/circle_tour.c) in
// Java, through the JNA declarations of Tesmo32.java.
//
// 48 cities on a circle, a population of 300, solved to the optimum with
// every generation read and stored whole; two refused calls and a buffer
// too short for an image on the way; a digest of the final population at
// the end.  It prints what the C host prints for the same seed.
//
//   java -cp /usr/share/java/jna.jar:. -Djna.library.path=<lib> CircleTour [seed]
//
// A by-reference argument is a ShortByReference, FloatByReference or
// IntByReference object; its value is read back with getValue().
import com.sun.jna.ptr.FloatByReference;
import com.sun.jna.ptr.IntByReference;
import com.sun.jna.ptr.ShortByReference;
import java.util.Locale;

public final class CircleTour {
    static final int CITIES = 48, SIZE = 300, GENERATIONS = 6000;
    static final Tesmo32 tesmo = Tesmo32.LIBRARY;

    // A status other than the expected one ends the program.
    static void expect(short status, short wanted, String operation) {
        if (status != wanted) {
            System.out.printf("%s: status %d, expected %d%n", operation, status, wanted);
            System.exit(1);
        }
    }

    // cos(2 pi t) from additions, multiplications and divisions only (the
    // demo's), so that every language places the cities on the same floats.
    static double cosTurns(double t) {
        final double twoPi = 6.283185307179586476925286766559;
        double x = twoPi * (t - Math.floor(t + 0.5));
        double x2 = x * x, sum = 1.0, term = 1.0;
        for (int k = 2; k <= 32; k += 2) {
            term = -term * x2 / (double) (k * (k - 1));
            sum += term;
        }
        return sum;
    }

    // h = (h * 31 + v) mod (2^31 - 1), over 0 <= v < 2^32.
    static long mix(long h, long v) {
        return (h * 31 + v) % 2147483647L;
    }

    static ShortByReference ref(int value) {
        return new ShortByReference((short) value);
    }

    public static void main(String[] args) {
        short[] tours = new short[SIZE * CITIES], order = new short[CITIES], turned = new short[CITIES];
        float[] fitness = new float[SIZE], x = new float[CITIES], y = new float[CITIES];
        ShortByReference seed = ref(args.length > 0 ? Short.parseShort(args[0]) : 6);
        ShortByReference count = ref(CITIES), population = ref(0), number = ref(0);
        FloatByReference length = new FloatByReference();

        expect(tesmo.SetGenSeed(seed), Tesmo32.StatusOk, "SetGenSeed");
        // The city at angle k is city k * 29 mod 48, so the numbering is no hint.
        for (int k = 0; k < CITIES; ++k) {
            order[k] = (short) (k * 29 % CITIES);
            x[order[k]] = (float) (100.0 * cosTurns((double) k / CITIES));
            y[order[k]] = (float) (100.0 * cosTurns((double) k / CITIES - 0.25));
        }
        expect(tesmo.CalcOrderArrayPath(count, order, x, y, length), Tesmo32.StatusOk, "CalcOrderArrayPath");
        float optimum = length.getValue();
        System.out.printf(Locale.ROOT, "circle tour: %d cities, population %d, seed %d, optimum %.4f%n",
                          CITIES, SIZE, seed.getValue(), (double) optimum);

        expect(tesmo.GetNextPopulation(population), Tesmo32.StatusOk, "GetNextPopulation");
        expect(tesmo.MakePopulation(population, ref(SIZE)), Tesmo32.StatusOk, "MakePopulation");
        // One permutation of the cities per individual (kind 1: distinct values).
        expect(tesmo.MakeEnumChromosome(population, number, ref(CITIES), ref(CITIES), ref(1)),
               Tesmo32.StatusOk, "MakeEnumChromosome");
        // Mapped crossover, mutation by swaps; the best 20% survive; 10
        // generations without progress restart the population from the best.
        expect(tesmo.SetEnumOperators(population, ref(1), new FloatByReference(0.9f),
                                      new FloatByReference(0.01f)), Tesmo32.StatusOk, "SetEnumOperators");
        expect(tesmo.SetStrategy(population, ref(1), new FloatByReference(0.8f), new FloatByReference(2.0f)),
               Tesmo32.StatusOk, "SetStrategy");
        expect(tesmo.SetExtinction(population, ref(10), new FloatByReference(0.01f)), Tesmo32.StatusOk,
               "SetExtinction");

        // Refused: a population number outside 0..127, an enum chromosome the
        // population does not have, an image buffer too short (the size comes
        // back in capacity).
        short status = tesmo.Reproduce(ref(128));
        System.out.printf("Reproduce of population 128: status %d%n", status);
        expect(status, Tesmo32.StatusBadPopulation, "Reproduce");
        status = tesmo.GetAllEnumChromosome(population, ref(1), tours);
        System.out.printf("GetAllEnumChromosome of enum chromosome 1: status %d%n", status);
        expect(status, Tesmo32.StatusBadEnumChromosome, "GetAllEnumChromosome");
        byte[] small = new byte[16];
        IntByReference capacity = new IntByReference(small.length), bytes = new IntByReference();
        status = tesmo.SavePopulation(population, small, capacity);
        System.out.printf("SavePopulation into %d bytes: status %d, the image needs %d%n", small.length,
                          status, capacity.getValue());
        expect(status, Tesmo32.StatusBufferTooSmall, "SavePopulation");
        expect(tesmo.GetPopulationImageSize(population, bytes), Tesmo32.StatusOk, "GetPopulationImageSize");
        if (capacity.getValue() != bytes.getValue()) {
            System.out.printf("SavePopulation wrote back %d, the image has %d bytes%n", capacity.getValue(),
                              bytes.getValue());
            System.exit(1);
        }
        byte[] image = new byte[capacity.getValue()];
        expect(tesmo.SavePopulation(population, image, capacity), Tesmo32.StatusOk, "SavePopulation");

        ShortByReference best = ref(0);
        FloatByReference bestFitness = new FloatByReference();
        int g;
        for (g = 0; g <= GENERATIONS; ++g) {
            expect(tesmo.GetAllEnumChromosome(population, number, tours), Tesmo32.StatusOk,
                   "GetAllEnumChromosome");
            for (int i = 0; i < SIZE; ++i) {
                // The same tour starting at city 0 and heading for its
                // lower-numbered neighbour, so that the mapped crossover
                // compares like with like.
                int start = i * CITIES, at = 0;
                while (tours[start + at] != 0) ++at;
                int step = tours[start + (at + 1) % CITIES] < tours[start + (at + CITIES - 1) % CITIES]
                    ? 1 : CITIES - 1;
                for (int k = 0; k < CITIES; ++k) turned[k] = tours[start + (at + k * step) % CITIES];
                System.arraycopy(turned, 0, tours, start, CITIES);
                expect(tesmo.CalcOrderArrayPath(count, turned, x, y, length), Tesmo32.StatusOk,
                       "CalcOrderArrayPath");
                fitness[i] = -length.getValue();
            }
            expect(tesmo.PutAllEnumChromosome(population, number, tours), Tesmo32.StatusOk,
                   "PutAllEnumChromosome");
            expect(tesmo.PutAllFitness(population, fitness), Tesmo32.StatusOk, "PutAllFitness");
            expect(tesmo.FindBest(population, best, bestFitness), Tesmo32.StatusOk, "FindBest");
            if (Math.abs(-(double) bestFitness.getValue() - (double) optimum) <= 1e-3) break;
            expect(tesmo.Reproduce(population), Tesmo32.StatusOk, "Reproduce");
        }
        if (g > GENERATIONS) {
            System.out.printf("optimum not reached in %d generations%n", GENERATIONS);
            System.exit(1);
        }
        System.out.printf(Locale.ROOT, "optimum %.4f reached at generation %d by individual %d%n",
                          -(double) bestFitness.getValue(), g, best.getValue());

        // The digest: every symbol of the final population, then the bits of
        // every fitness, read back through the whole-population operations.
        expect(tesmo.GetAllEnumChromosome(population, number, tours), Tesmo32.StatusOk,
               "GetAllEnumChromosome");
        expect(tesmo.GetAllFitness(population, fitness), Tesmo32.StatusOk, "GetAllFitness");
        long digest = 0;
        for (short symbol : tours) digest = mix(digest, Short.toUnsignedInt(symbol));
        for (float value : fitness)
            digest = mix(digest, Integer.toUnsignedLong(Float.floatToRawIntBits(value)));
        System.out.printf("digest %d%n", digest);
        expect(tesmo.KillPopulation(population), Tesmo32.StatusOk, "KillPopulation");
    }
}
