"""Tests of the Python binding, with the standard library's unittest.

    TESMO32_LIBRARY=build/linux/bin/libtesmo32.so python3 -m unittest test_tesmo32

Without TESMO32_LIBRARY the binding looks inside the package, then in the
build tree.  The header's operations and status codes come from the file
the build writes (TESMO32_HEADER_DATA, by default
build/linux/tesmo32-header.txt).  The tests that need numpy are skipped when
it is not installed or TESMO32_NUMPY=0 turns it off: the list path then
runs the same whole-population tests.  TESMO32_INSTALLED=1 checks that the
package comes from an installation, not from this source tree (the wheel
check of tests/docs runs the suite so).
"""

import ast
import ctypes
import math
import os
import re
import sys
import tempfile
import unittest
import unittest.mock

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("TESMO32_SOURCE_ROOT", os.path.dirname(os.path.dirname(HERE)))
INSTALLED = os.environ.get("TESMO32_INSTALLED") == "1"
if not INSTALLED:
    sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "docs"))

import tesmo32  # noqa: E402
import tesmo_header  # noqa: E402

# What the build read from include/tesmo32.h (tests/docs/tesmo_header.py).
HEADER = os.environ.get("TESMO32_HEADER_DATA",
                        os.path.join(ROOT, "build", "linux", "tesmo32-header.txt"))


class TestCase(unittest.TestCase):
    def tearDown(self):
        # Every test leaves the population table empty.
        with self.assertRaises(tesmo32.TesmoError):
            tesmo32.max_population()

    def assertListAlmostEqual(self, values, expected):
        self.assertEqual(len(values), len(expected))
        for value, wanted in zip(values, expected):
            self.assertAlmostEqual(value, wanted, places=4)

    def assertStatus(self, status, function, *args, **named):
        with self.assertRaises(tesmo32.TesmoError) as caught:
            function(*args, **named)
        self.assertEqual(caught.exception.status, status)
        self.assertEqual(caught.exception.name, tesmo32.STATUS_NAMES[status])
        return caught.exception


class HeaderAgreement(TestCase):
    def test_status_names_and_numbers_are_the_headers(self):
        self.assertEqual(sorted(tesmo32.STATUS_NAMES.items()),
                         sorted((n, s) for s, n in tesmo_header.statuses(HEADER)))
        for name, number in tesmo_header.statuses(HEADER):
            self.assertEqual(getattr(tesmo32, name), number)

    def test_every_operation_has_the_headers_argument_types(self):
        types = {"int16_t *": ctypes.c_int16, "uint16_t *": ctypes.c_uint16, "float *": ctypes.c_float,
                 "int32_t *": ctypes.c_int32, "uint8_t *": ctypes.c_uint8,
                 "const uint8_t *": ctypes.c_uint8}
        ops = {op.name: op for op in tesmo_header.operations(HEADER, "windows")}
        self.assertEqual(set(tesmo32._library._PROTOTYPES), set(ops))
        for name, pointees in tesmo32._library._PROTOTYPES.items():
            self.assertEqual(list(pointees), [types[t] for t, _ in ops[name].args], name)


class Loading(TestCase):
    def test_explicit_path_and_environment(self):
        path = tesmo32.library_path()
        self.assertTrue(os.path.exists(path), path)
        self.assertIsNotNone(tesmo32.load(path))
        self.assertEqual(tesmo32.size_of(1), 36)

    def test_missing_library_is_a_clear_error(self):
        with self.assertRaises(FileNotFoundError) as caught:
            tesmo32.load(os.path.join(HERE, "no-such-library.so"))
        self.assertIn("TESMO32_LIBRARY", str(caught.exception))
        tesmo32.load()


class ModuleFunctions(TestCase):
    def test_size_of(self):
        self.assertEqual([tesmo32.size_of(s) for s in (1, 2, 3, 4)], [36, 12, 108, 27648])
        error = self.assertStatus(tesmo32.StatusUnavailable, tesmo32.size_of, 5)
        self.assertEqual(str(error), "GetSize: StatusUnavailable (1): "
                         "no free population slot; GetSize selector not 1..4")
        self.assertEqual(error.operation, "GetSize")

    def test_tour_length(self):
        self.assertEqual(tesmo32.tour_length([0, 1, 2], [0.0, 3.0, 3.0], [0.0, 0.0, 4.0]), 12.0)
        self.assertEqual(tesmo32.tour_length([], [], []), 0.0)
        with self.assertRaises(ValueError):
            tesmo32.tour_length([0, 3], [0.0, 1.0], [0.0, 1.0])

    def test_population_numbers(self):
        self.assertStatus(tesmo32.StatusNoPopulation, tesmo32.max_population)
        first = tesmo32.next_population()
        with tesmo32.Population(4) as a, tesmo32.Population(4, 9) as b:
            self.assertEqual(a.number, first)
            self.assertEqual(b.number, 9)
            self.assertEqual(tesmo32.max_population(), 9)
            self.assertStatus(tesmo32.StatusBadPopulation, tesmo32.Population, 4, 9)
        self.assertEqual(tesmo32.next_population(), first)

    def test_arguments_that_do_not_fit_are_refused_before_the_call(self):
        with self.assertRaises(ValueError):
            tesmo32.set_seed(40000)
        with self.assertRaises(TypeError):
            tesmo32.set_seed(1.5)


class Populations(TestCase):
    def test_counters_and_refusals(self):
        self.assertStatus(tesmo32.StatusBadPopulationSize, tesmo32.Population, 3)
        with tesmo32.Population(10) as pop:
            self.assertEqual(pop.params(), (0, 10, 0, 0, 0))
            self.assertEqual(pop.size, 10)
            self.assertStatus(tesmo32.StatusNoChromosomes, pop.reproduce)
            self.assertStatus(tesmo32.StatusBadIndividual, pop.put_fitness, 10, 1.0)
        self.assertStatus(tesmo32.StatusBadPopulation, pop.put_fitness, 0, 1.0)
        self.assertStatus(tesmo32.StatusBadPopulation, pop.kill)

    def test_scalar_chromosomes(self):
        with tesmo32.Population(8) as pop:
            real = pop.make_chromosome(-1.0, 1.0, resolution=3)
            whole = pop.make_chromosome(0, 9, integer=True)
            self.assertEqual((real, whole), (0, 1))
            self.assertEqual(pop.params().chromosomes, 2)
            for i in range(8):
                self.assertTrue(-1.0 <= pop.get_chromosome(i, real) <= 1.0)
                self.assertIn(pop.get_chromosome(i, whole), range(10))
            pop.put_chromosome(3, real, 1.0)
            pop.put_chromosome(3, whole, 7.9)  # integers are truncated
            self.assertEqual(pop.get_chromosome(3, real), 1.0)
            self.assertEqual(pop.get_chromosome(3, whole), 7.0)
            self.assertStatus(tesmo32.StatusValueOutOfRange, pop.put_chromosome, 3, real, 2.0)
            self.assertStatus(tesmo32.StatusBadChromosome, pop.get_chromosome, 3, 2)
            self.assertStatus(tesmo32.StatusBadRange, pop.make_chromosome, 1.0, 0.0)
            self.assertStatus(tesmo32.StatusBadResolution, pop.make_chromosome, 0.0, 1.0, 4)

    def test_pools_as_lists(self):
        with tesmo32.Population(4) as pop:
            pool = pop.make_pool(5, 0.0, 4.0)
            values = pop.get_pool(0, pool)
            self.assertEqual(len(values), 5)
            self.assertTrue(all(0.0 <= v <= 4.0 for v in values))
            pop.put_pool(1, pool, [0.0, 1.0, 2.0, 3.0, 4.0])  # 16-bit codes: within 1e-4
            self.assertListAlmostEqual(pop.get_pool(1, pool), [0.0, 1.0, 2.0, 3.0, 4.0])
            with self.assertRaises(ValueError):
                pop.put_pool(1, pool, [1.0, 2.0])
            self.assertStatus(tesmo32.StatusPoolValueOutOfRange, pop.put_pool, 1, pool, [0, 0, 9, 0, 0])
            self.assertListAlmostEqual(pop.get_pool(1, pool), [0.0, 0.0, 2.0, 3.0, 4.0])  # up to 9
            self.assertStatus(tesmo32.StatusBadPool, pop.get_pool, 0, 1)
            self.assertStatus(tesmo32.StatusBadIndividual, pop.get_pool, 4, 1)
            self.assertStatus(tesmo32.StatusBadPoolLength, pop.make_pool, 0, 0.0, 1.0)

    def test_enum_chromosomes_as_lists(self):
        with tesmo32.Population(6) as pop:
            tour = pop.make_enum(7, 7, kind=1)
            free = pop.make_enum(3, 10, kind=0)
            self.assertEqual(pop.enum_params(tour), (7, 7))
            self.assertEqual(pop.enum_params(free), (3, 10))
            for i in range(6):
                self.assertEqual(sorted(pop.get_enum(i, tour)), list(range(7)))
                self.assertTrue(all(0 <= v < 3 for v in pop.get_enum(i, free)))
            pop.put_enum(2, tour, [6, 5, 4, 3, 2, 1, 0])
            self.assertEqual(pop.get_enum(2, tour), [6, 5, 4, 3, 2, 1, 0])
            with self.assertRaises(ValueError):
                pop.put_enum(2, tour, [0, 1])
            self.assertStatus(tesmo32.StatusBadEnumChromosome, pop.enum_params, 2)
            self.assertStatus(tesmo32.StatusBadEnumLength, pop.make_enum, 5, 1)

    def test_fitness_best_and_mean(self):
        with tesmo32.Population(4) as pop:
            pop.put_fitnesses([1.0, 7.0, 3.0, 7.0])
            self.assertEqual(pop.get_fitnesses(), [1.0, 7.0, 3.0, 7.0])
            self.assertEqual(pop.get_fitness(2), 3.0)
            self.assertEqual(pop.best(), (1, 7.0))
            self.assertEqual(pop.mean(), 4.5)

    def test_setters(self):
        with tesmo32.Population(4) as pop:
            pop.set_strategy(0, 0.5, 3.0)
            pop.set_operators(crossover=0.9, mutation=0.0)
            pop.set_enum_operators(kind=0, crossover=1.0, mutation=0.1)
            pop.set_diversity(0.5, 0.1)
            pop.set_extinction(10, 0.2)
            self.assertStatus(tesmo32.StatusBadStrategy, pop.set_strategy, 2)
            self.assertStatus(tesmo32.StatusBadScaling, pop.set_strategy, 1, 0.5, 1.0)
            self.assertStatus(tesmo32.StatusBadCrossoverKind, pop.set_operators, 0)
            self.assertStatus(tesmo32.StatusBadEnumCrossoverProbability, pop.set_enum_operators, 1, 0.0)
            self.assertStatus(tesmo32.StatusBadDiversityAmplitude, pop.set_diversity, 0.5, 2.0)
            self.assertStatus(tesmo32.StatusBadExtinctionThreshold, pop.set_extinction, -1, 0.0)

    def test_reproduce(self):
        with tesmo32.Population(20) as pop:
            x = pop.make_chromosome(0.0, 10.0)
            for generation in range(3):
                pop.put_fitnesses(-(pop.get_chromosome(i, x) - 3.0) ** 2 for i in range(20))
                pop.reproduce()
            self.assertEqual(pop.generation, 3)
            pop.put_fitnesses([1.0] * 20)
            self.assertStatus(tesmo32.StatusCannotScale, pop.reproduce)

    def test_same_seed_same_populations(self):
        def run():
            tesmo32.set_seed(-7)
            with tesmo32.Population(12) as pop:
                pop.make_chromosome(-5.0, 5.0)
                pop.make_enum(9, 9)
                pop.make_pool(3, 0.0, 1.0, resolution=1)
                for generation in range(5):
                    pop.put_fitnesses(pop.get_chromosome(i, 0) for i in range(12))
                    pop.reproduce()
                return [(pop.get_chromosome(i, 0), pop.get_enum(i, 0), pop.get_pool(i, 0))
                        for i in range(12)]
        self.assertEqual(run(), run())



def f32(value):
    """value rounded to single precision, as the library keeps a setting."""
    return ctypes.c_float(value).value


def settings(pop):
    return (pop.strategy, pop.operators, pop.enum_operators, pop.diversity, pop.extinction)


class Settings(TestCase):
    """The setters change only what they name; the properties say what the
    library holds, for a made, a loaded and a remade population."""

    DEFAULTS = ((1, 1.0, 2.0), (1, f32(0.8), f32(0.02)), (1, f32(0.7), 0.0), (0.0, 0.0),
                (tesmo32.EXTINCTION_OFF, 0.0))
    # Values other than the defaults, set first, so that keeping a value and
    # putting the default back can be told apart.
    START = ((0, 0.5, 3.0), (1, 0.6, 0.05), (0, 0.9, 0.1), (0.3, 0.2), (20, 0.25))
    # Each setter, its group's place in settings(), and a new value per argument.
    CASES = (
        ("set_strategy", 0, {"strategy": 1, "generation_gap": 0.75, "scaling": 4.0}),
        ("set_operators", 1, {"kind": 1, "crossover": 0.4, "mutation": 0.01}),
        ("set_enum_operators", 2, {"kind": 1, "crossover": 0.5, "mutation": 0.2}),
        ("set_diversity", 3, {"probability": 0.6, "amplitude": 0.05}),
        ("set_extinction", 4, {"threshold": 7, "rate": 0.5}),
    )

    def start(self, pop):
        for (setter, _, _), values in zip(self.CASES, self.START):
            getattr(pop, setter)(*values)

    def test_a_new_population_has_the_librarys_defaults(self):
        with tesmo32.Population(4, 3) as pop:
            self.assertEqual(settings(pop), self.DEFAULTS)
            self.assertFalse(pop.extinction.on)
            self.start(pop)
            self.assertTrue(pop.extinction.on)
        # The number's next population starts afresh, and so does its object.
        with tesmo32.Population(4, 3) as pop:
            self.assertEqual(settings(pop), self.DEFAULTS)

    def test_naming_one_argument_changes_only_that_setting(self):
        for setter, group, values in self.CASES:
            for name, value in values.items():
                with self.subTest(setter=setter, argument=name), tesmo32.Population(4) as pop:
                    self.start(pop)
                    wanted = [tuple(f32(v) if isinstance(v, float) else v for v in start)
                              for start in self.START]
                    fields = type(settings(pop)[group])._fields
                    wanted[group] = tuple(f32(value) if name == field and isinstance(value, float)
                                          else value if name == field else old
                                          for field, old in zip(fields, wanted[group]))
                    getattr(pop, setter)(**{name: value})
                    self.assertEqual([tuple(g) for g in settings(pop)], wanted)
                    # The library holds the same: a copy loaded from its image.
                    with tesmo32.Population.load(pop.save()) as copy:
                        self.assertEqual(settings(copy), settings(pop))

    def test_a_refused_setting_changes_nothing(self):
        with tesmo32.Population(4) as pop:
            self.start(pop)
            before = settings(pop)
            self.assertStatus(tesmo32.StatusBadGenerationGap, pop.set_strategy,
                              generation_gap=0.0)
            self.assertStatus(tesmo32.StatusBadExtinctionRate, pop.set_extinction, rate=2.0)
            self.assertEqual(settings(pop), before)
            with tesmo32.Population.load(pop.save()) as copy:
                self.assertEqual(settings(copy), before)

    def test_a_refused_setter_reads_back_what_the_library_stored(self):
        # The library stores each argument once it passes its own test, so
        # a strategy that passes before a refused gap is stored: the
        # properties say so, as a copy loaded from the image does.
        with tesmo32.Population(4) as pop:
            self.start(pop)
            self.assertEqual(pop.strategy.strategy, 0)
            self.assertStatus(tesmo32.StatusBadGenerationGap, pop.set_strategy,
                              strategy=1, generation_gap=1.5)
            self.assertEqual(pop.strategy.strategy, 1)
            with tesmo32.Population.load(pop.save()) as copy:
                self.assertEqual(settings(copy), settings(pop))

    def test_resolution_constants(self):
        self.assertEqual((tesmo32.BITS8, tesmo32.BITS16, tesmo32.BITS32), (1, 2, 3))
        with tesmo32.Population(4) as pop:
            for resolution in (tesmo32.BITS8, tesmo32.BITS16, tesmo32.BITS32, 1, 2, 3):
                pop.make_chromosome(0.0, 1.0, resolution=resolution)
            pop.make_pool(2, 0.0, 1.0, resolution=tesmo32.Resolution.BITS32)
            genes = tesmo32.image.read_genes(pop.save())
            self.assertEqual([g.resolution for g in genes], [1, 2, 3, 1, 2, 3, 3])
            self.assertStatus(tesmo32.StatusBadResolution, pop.make_chromosome, 0.0, 1.0, 4)


def aslist(values):
    """A numpy array or a (nested) list, as a (nested) list."""
    return values.tolist() if hasattr(values, "tolist") else values


class CallCounter:
    """Within a with block, every bound operation of the library counts its
    calls in .calls."""

    def __enter__(self):
        self.calls = []
        self.ops = tesmo32._library.ops
        self.bound = dict(vars(self.ops))
        for name, function in self.bound.items():
            setattr(self.ops, name, self.counting(name, function))
        return self

    def counting(self, name, function):
        def counted(*args):
            self.calls.append(name)
            return function(*args)
        return counted

    def __exit__(self, *exc):
        vars(self.ops).update(self.bound)
        return False


class WholePopulation(TestCase):
    """The whole-population methods, with numpy or (TESMO32_NUMPY=0) lists."""

    def make(self, size=6):
        tesmo32.set_seed(321)
        pop = tesmo32.Population(size)
        pop.make_chromosome(-1.0, 1.0, resolution=3)
        pop.make_chromosome(-3, 10, integer=True)
        pop.make_pool(3, 0.0, 4.0, resolution=2)
        pop.make_enum(7, 7, kind=1)
        pop.make_enum(40000, 5, kind=0)
        return pop

    def test_gets_equal_the_single_gets(self):
        with self.make() as pop:
            for generation in range(3):
                pop.put_fitnesses([float(i % 4) for i in range(6)])
                self.assertEqual(aslist(pop.fitness), [pop.get_fitness(i) for i in range(6)])
                for c in (0, 1):
                    self.assertEqual(aslist(pop.chromosome_vector(c)),
                                     [pop.get_chromosome(i, c) for i in range(6)])
                self.assertEqual(aslist(pop.pool_matrix(0)), [pop.get_pool(i, 0) for i in range(6)])
                for e in (0, 1):
                    self.assertEqual(aslist(pop.enum_matrix(e)), [pop.get_enum(i, e) for i in range(6)])
                genes = pop.genes()
                self.assertEqual([aslist(row) for row in genes.chromosomes],
                                 [[pop.get_chromosome(i, 0), pop.get_chromosome(i, 1)]
                                  for i in range(6)])
                self.assertEqual([aslist(m) for m in genes.enums],
                                 [aslist(pop.enum_matrix(0)), aslist(pop.enum_matrix(1))])
                pop.reproduce()

    def test_puts_store_everything_or_nothing(self):
        with self.make() as pop:
            pop.fitness = [0.5, -0.0, 1024.0, -2.0, 3.0, 4.0]
            self.assertEqual(aslist(pop.fitness), [0.5, -0.0, 1024.0, -2.0, 3.0, 4.0])
            pop.put_chromosome_vector(1, [-3, 10, 7.9, 0, 1, 2])
            self.assertEqual(aslist(pop.chromosome_vector(1)), [-3.0, 10.0, 7.0, 0.0, 1.0, 2.0])
            rows = [[0.0, 2.0, 4.0]] * 6
            pop.put_pool_matrix(0, rows)
            self.assertListAlmostEqual(sum(aslist(pop.pool_matrix(0)), []), [0.0, 2.0, 4.0] * 6)
            tours = [[6, 5, 4, 3, 2, 1, 0]] * 6
            pop.put_enum_matrix(0, tours)
            self.assertEqual(aslist(pop.enum_matrix(0)), tours)
            # Symbols beyond the value count go through, as the library
            # stores them; what does not fit 16 bits is refused first.
            pop.put_enum_matrix(1, [[65535, 40000, 0, 1, 2]] * 6)
            self.assertEqual(pop.get_enum(5, 1), [65535, 40000, 0, 1, 2])
            with self.assertRaises(ValueError):
                pop.put_enum_matrix(1, [[65536, 0, 0, 0, 0]] * 6)
            with self.assertRaises(ValueError):
                pop.put_enum(0, 1, [-1, 0, 0, 0, 0])
            before = (aslist(pop.chromosome_vector(1)), aslist(pop.pool_matrix(0)))
            self.assertStatus(tesmo32.StatusValueOutOfRange, pop.put_chromosome_vector, 1,
                              [0, 0, 0, 0, 0, 11])
            bad = [[1.0, 1.0, 1.0]] * 5 + [[1.0, 1.0, 5.0]]
            self.assertStatus(tesmo32.StatusPoolValueOutOfRange, pop.put_pool_matrix, 0, bad)
            self.assertEqual((aslist(pop.chromosome_vector(1)), aslist(pop.pool_matrix(0))), before)
            with self.assertRaises(ValueError):
                pop.fitness = [1.0, 2.0]
            # Rows that are not one per individual are refused even when
            # the total is right: they would shift values between individuals.
            with self.assertRaises(ValueError):
                pop.put_pool_matrix(0, [[1.0, 1.0]] * 3 + [[1.0] * 4] * 3)
            with self.assertRaises(ValueError):
                pop.put_enum_matrix(0, [[0, 1, 2, 3, 4, 5]] * 7)
            self.assertEqual(aslist(pop.pool_matrix(0)), before[1])
            self.assertEqual(aslist(pop.enum_matrix(0)), tours)
            self.assertStatus(tesmo32.StatusBadChromosome, pop.chromosome_vector, 2)
            self.assertStatus(tesmo32.StatusBadEnumChromosome, pop.enum_matrix, 2)
            self.assertStatus(tesmo32.StatusBadPool, pop.pool_matrix, 1)

    def test_no_hidden_calls(self):
        with self.make() as pop:
            with CallCounter() as counter:
                pop.get_enum(0, 0)
                pop.put_enum(0, 0, [0, 1, 2, 3, 4, 5, 6])
                pop.enum_matrix(1)
                pop.pool_matrix(0)
                pop.fitness = [1.0] * 6
                pop.put_fitness(1, 2.0)
                pop.fitness
                self.assertEqual(pop.size, 6)
                pop.genes()
            self.assertEqual(counter.calls, [
                "GetEnumChromosome", "PutEnumChromosome", "GetAllEnumChromosome",
                "GetAllChromosomePool", "PutAllFitness", "PutFitness", "GetAllFitness",
                "GetAllChromosome", "GetAllChromosome", "GetAllChromosomePool",
                "GetAllEnumChromosome", "GetAllEnumChromosome"])

    def test_whole_and_single_loops_breed_the_same_generations(self):
        def run(whole):
            tesmo32.set_seed(99)
            with tesmo32.Population(10) as pop:
                pop.make_chromosome(-5.0, 5.0)
                pop.make_enum(8, 8)
                history = []
                for generation in range(6):
                    if whole:
                        x = aslist(pop.chromosome_vector(0))
                        first = [row[0] for row in aslist(pop.enum_matrix(0))]
                        pop.fitness = [first[i] - x[i] * x[i] for i in range(10)]
                    else:
                        for i in range(10):
                            x = pop.get_chromosome(i, 0)
                            pop.put_fitness(i, pop.get_enum(i, 0)[0] - x * x)
                    pop.reproduce()
                    history.append([pop.get_enum(i, 0) for i in range(10)])
                return history
        self.assertEqual(run(True), run(False))


class TourPoints(TestCase):
    def test_points_convert_once_and_agree_with_the_library(self):
        points = tesmo32.Points([0.0, 3.0, 3.0, 0.0], [0.0, 0.0, 4.0, 4.0])
        self.assertEqual(len(points), 4)
        self.assertEqual(points.tour_length([0, 1, 2]), 12.0)
        self.assertEqual(tesmo32.tour_length([0, 1, 2], points), 12.0)
        self.assertEqual(points.tour_length([]), 0.0)
        tours = [[0, 1, 2, 3], [0, 2, 1, 3], [3, 3, 3, 3]]
        self.assertEqual(aslist(points.tour_lengths(tours)), [14.0, 18.0, 0.0])
        with self.assertRaises(ValueError):
            points.tour_length([0, 4])
        with self.assertRaises(ValueError):
            points.tour_lengths([[0, 1], [0]])
        with self.assertRaises(ValueError):
            tesmo32.Points([0.0, 1.0], [0.0])


def read_tsplib(path):
    """(x, y) of a TSPLIB EUC_2D file's NODE_COORD_SECTION."""
    x, y = [], []
    with open(path) as f:
        section = False
        for line in f:
            fields = line.split()
            if line.startswith("NODE_COORD_SECTION"):
                section = True
            elif section and len(fields) == 3:
                x.append(float(fields[1]))
                y.append(float(fields[2]))
    return x, y


def read_tour(path):
    """The TOUR_SECTION of a TSPLIB tour file, as cities from 0."""
    with open(path) as f:
        numbers = f.read().split("TOUR_SECTION")[1].split()
    return [int(v) - 1 for v in numbers[:numbers.index("-1")]]


class TsplibLengths(TestCase):
    """rounding="nint" against the published optimal tours of two TSPLIB
    instances: integer coordinates (berlin52) and fractional ones (ch130)."""

    CASES = [("bench/berlin52.tsp", "examples/data/berlin52.opt.tour", 7542, 7544.3657),
             ("examples/data/ch130.tsp", "examples/data/ch130.opt.tour", 6110, 6110.9004)]

    def test_published_optima(self):
        for instance, tour_file, optimum, unrounded in self.CASES:
            x, y = read_tsplib(os.path.join(ROOT, instance))
            tour = read_tour(os.path.join(ROOT, tour_file))
            points = tesmo32.Points(x, y)
            self.assertEqual(sorted(tour), list(range(len(x))))
            length = points.tour_length(tour, rounding="nint")
            self.assertEqual(length, optimum, instance)
            self.assertIsInstance(length, int)
            self.assertEqual(tesmo32.tour_length(tour, x, y, rounding="nint"), optimum)
            # The library's length sums unrounded edges: not the published figure.
            self.assertAlmostEqual(points.tour_length(tour), unrounded, places=2)
            # Every spelling of the tour, one per row, the same length.
            tours = [tour[k:] + tour[:k] for k in range(0, len(tour), 7)] + [tour[::-1]]
            self.assertEqual(aslist(points.tour_lengths(tours, rounding="nint")),
                             [optimum] * len(tours))

    def test_each_edge_rounded_from_the_coordinates_as_given(self):
        # 2.4999999999 rounds to 2; its single-precision copy, 2.5, to 3.
        points = tesmo32.Points([0.0, 2.4999999999, 0.0], [0.0, 0.0, 1.5])
        self.assertEqual(points.tour_length([0, 1], rounding="nint"), 4)
        self.assertEqual(points.tour_length([0, 1]), 5.0)
        # Edges 2, 2.915 and 1.5: each rounded first, 2 + 3 + 2.
        self.assertEqual(points.tour_length([0, 1, 2], rounding="nint"), 7)
        self.assertEqual(aslist(points.tour_lengths([[0, 2], [1, 1], [0, 1]], rounding="nint")),
                         [4, 0, 4])
        self.assertEqual(aslist(points.tour_lengths([], rounding="nint")), [])
        with self.assertRaises(ValueError):
            points.tour_lengths([[0, 3]], rounding="nint")  # no point 3
        with self.assertRaises(ValueError):
            points.tour_lengths([[0, 1]], rounding="round")


class StandardForm(TestCase):
    # tour, first, its standard form (tour.h's tour_check.c has the same table)
    CASES = [
        ([0, 1, 2, 3], 0, [0, 1, 2, 3]),           # already standard
        ([2, 3, 0, 1], 0, [0, 1, 2, 3]),           # rotated
        ([0, 3, 2, 1], 0, [0, 1, 2, 3]),           # reversed
        ([3, 2, 1, 0, 4], 0, [0, 1, 2, 3, 4]),     # rotated and reversed
        ([3, 5, 1, 4, 2, 0], 5, [5, 1, 4, 2, 0, 3]),  # another first city
        ([3, 5, 4, 1, 2, 0], 5, [5, 3, 0, 2, 1, 4]),  # ... heading backwards
        ([1, 2, 3], 0, [1, 2, 3]),                 # no city 0: left alone
        ([0], 0, [0]),
        ([1, 0], 0, [0, 1]),
        ([2, 0, 1], 0, [0, 1, 2]),
    ]

    def test_table_of_tours(self):
        for tour, first, expected in self.CASES:
            row = list(tour)
            self.assertIs(tesmo32.standard_form(row, first), row)
            self.assertEqual(row, expected, tour)
            rows = [list(tour), list(tour)]
            tesmo32.standard_form(rows, first)
            self.assertEqual(rows, [expected, expected], tour)

    def test_every_spelling_gives_one_form(self):
        tour = [4, 7, 0, 8, 2, 5, 1, 6, 3]
        n = len(tour)
        spellings = [[tour[(start + k) % n] for k in range(n)] for start in range(n)]
        spellings += [row[::-1] for row in spellings]
        forms = tesmo32.standard_form([list(row) for row in spellings])
        self.assertEqual(forms, [[0, 7, 4, 3, 6, 1, 5, 2, 8]] * (2 * n))

    @unittest.skipIf(tesmo32.numpy is None, "numpy is not installed")
    def test_a_whole_enum_matrix_in_place(self):
        numpy = tesmo32.numpy
        for tour, first, expected in self.CASES:
            matrix = numpy.array([tour, tour], dtype=numpy.uint16)
            self.assertIs(tesmo32.standard_form(matrix, first), matrix)
            self.assertEqual(matrix.tolist(), [expected, expected], tour)
            vector = numpy.array(tour, dtype=numpy.uint16)
            tesmo32.standard_form(vector, first)
            self.assertEqual(vector.tolist(), expected, tour)
        tesmo32.set_seed(11)
        with tesmo32.Population(50) as pop:
            number = pop.make_enum(12, 12)
            points = tesmo32.Points([float(k * k % 13) for k in range(12)],
                                    [float(k * 5 % 12) for k in range(12)])
            tours = pop.enum_matrix(number)
            before = points.tour_lengths(tours, rounding="nint")
            pop.put_enum_matrix(number, tesmo32.standard_form(tours))
            stored = pop.enum_matrix(number)
            self.assertTrue((stored[:, 0] == 0).all())
            self.assertTrue((stored[:, 1] < stored[:, -1]).all())
            self.assertEqual(points.tour_lengths(stored, rounding="nint").tolist(), before.tolist())
            for row in stored:
                self.assertEqual(sorted(row.tolist()), list(range(12)))

    def test_tour_lengths_of_a_population(self):
        with tesmo32.Population(5) as pop:
            tour = pop.make_enum(6, 6)
            points = tesmo32.Points([float(k * k) for k in range(6)], [float(k) for k in range(6)])
            lengths = aslist(points.tour_lengths(pop.enum_matrix(tour)))
            self.assertEqual(lengths, [points.tour_length(pop.get_enum(i, tour)) for i in range(5)])


class Evolve(TestCase):
    def sphere(self, genes):
        return [-(row[0] - 3.0) ** 2 for row in aslist(genes.chromosomes)]

    def test_target_logbook_and_result(self):
        tesmo32.set_seed(5)
        with tesmo32.Population(40) as pop:
            pop.make_chromosome(0.0, 10.0)
            result = tesmo32.evolve(pop, self.sphere, generations=300, target=-1e-4,
                                    progress=False)
            self.assertEqual(result.reason, "target")
            self.assertGreaterEqual(result.best_fitness, -1e-4)
            self.assertEqual(len(result.logbook), result.generations + 1)
            self.assertEqual(pop.generation, result.generations)
            first = result.logbook[0]
            self.assertEqual(first.generation, 0)
            self.assertGreaterEqual(first.best, first.mean)
            self.assertGreaterEqual(first.mean, first.worst)
            self.assertGreater(first.std, 0.0)
            self.assertEqual(result.logbook.select("best")[-1], result.logbook[-1].best)
            self.assertIn("best", str(result.logbook).splitlines()[0])
            self.assertAlmostEqual(pop.get_chromosome(result.best, 0), 3.0, places=2)

    def test_generations_and_callback(self):
        tesmo32.set_seed(8)
        with tesmo32.Population(10) as pop:
            pop.make_enum(5, 5)
            result = tesmo32.evolve(pop, lambda genes: [float(i) for i in range(10)],
                                    generations=4, progress=False)
            self.assertEqual((result.reason, result.generations, len(result.logbook)),
                             ("generations", 4, 5))
            seen = []
            result = tesmo32.evolve(pop, lambda genes: [float(i) for i in range(10)],
                                    generations=50, callback=lambda p, r: seen.append(r) or len(seen) == 3,
                                    progress=False)
            self.assertEqual((result.reason, result.generations, len(seen)), ("callback", 2, 3))

    def test_equal_fitness_ends_the_run_without_extinction(self):
        with tesmo32.Population(8) as pop:
            pop.make_chromosome(0.0, 1.0)
            result = tesmo32.evolve(pop, lambda genes: [1.0] * 8, generations=20, progress=False)
            self.assertEqual((result.reason, result.generations), ("converged", 0))
            # With extinction on, the restart is the library's answer, once a
            # generation has been bred.
            pop.set_extinction(3, 0.5)
            result = tesmo32.evolve(pop, lambda genes: [1.0] * 8, generations=10, progress=False)
            self.assertEqual((result.reason, result.generations), ("converged", 0))
            tesmo32.evolve(pop, lambda genes: list(range(8)), generations=2, progress=False)
            result = tesmo32.evolve(pop, lambda genes: [1.0] * 8, generations=10, progress=False)
            self.assertEqual(result.reason, "generations")
            self.assertGreater(result.generations, 0)  # the restarts
            with self.assertRaises(tesmo32.TesmoError):
                tesmo32.evolve(pop, lambda genes: [float("nan")] * 8, generations=3, progress=False)


class Installed(TestCase):
    @unittest.skipUnless(INSTALLED, "TESMO32_INSTALLED is not set")
    def test_the_package_and_its_library_come_from_the_installation(self):
        package = os.path.realpath(os.path.dirname(os.path.abspath(tesmo32.__file__)))
        self.assertNotEqual(package, os.path.realpath(os.path.join(ROOT, "bindings", "python",
                                                                   "tesmo32")))
        self.assertTrue(package.startswith(os.path.realpath(sys.prefix) + os.sep), package)
        self.assertNotIn("TESMO32_LIBRARY", os.environ)
        self.assertEqual(os.path.dirname(os.path.abspath(tesmo32.library_path())), package)


class Checkpoint(TestCase):
    """Population.save/load and save_run/load_run resume exactly."""

    @staticmethod
    def make(number=None):
        pop = tesmo32.Population(10, number)
        pop.make_chromosome(-5.0, 5.0)
        pop.make_pool(3, 0.0, 1.0, resolution=1)
        pop.make_enum(7, 7)
        pop.make_chromosome(-20.0, 20.0, integer=True)
        return pop

    @staticmethod
    def generation(pop):
        values = [(pop.get_chromosome(i, 0), pop.get_pool(i, 0), pop.get_enum(i, 0),
                   pop.get_chromosome(i, 1)) for i in range(10)]
        pop.put_fitnesses(v[0] + sum(v[1]) + v[2][0] for v in values)
        pop.reproduce()
        return values

    def test_bytes_round_trip_and_continue(self):
        tesmo32.set_seed(5)
        with self.make() as pop:
            for _ in range(3):
                self.generation(pop)
            image, state = pop.save(), tesmo32.get_gen_state()
            self.assertEqual(pop.save(), image)
            expected = [self.generation(pop) for _ in range(3)]
        tesmo32.set_seed(99)
        with tesmo32.Population.load(image, 40) as copy:
            self.assertEqual(copy.number, 40)
            self.assertEqual(copy.save(), image)
            tesmo32.set_gen_state(state)
            self.assertEqual([self.generation(copy) for _ in range(3)], expected)

    def test_files_are_replaced_whole(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder, self.make() as pop:
            path = os.path.join(folder, "pop.bin")
            with open(path, "wb") as f:
                f.write(b"old")
            image = pop.save(path)
            self.assertEqual(os.listdir(folder), ["pop.bin"])
            with open(path, "rb") as f:
                self.assertEqual(f.read(), image)
            # A write that fails before the rename leaves the old file and
            # no temporary one.
            replace = os.replace
            def refuse(*args):
                raise OSError("disk full")
            os.replace = refuse
            try:
                self.generation(pop)
                with self.assertRaises(OSError):
                    pop.save(path)
            finally:
                os.replace = replace
            self.assertEqual(os.listdir(folder), ["pop.bin"])
            with tesmo32.Population.load(path) as copy:
                self.assertEqual(copy.save(), image)
                # The binding learns the pool lengths from the image.
                self.assertEqual(len(copy.get_pool(0, 0)), 3)

    def test_damaged_images_are_refused(self):
        with self.make() as pop:
            image = bytearray(pop.save())
            self.assertStatus(tesmo32.StatusBadPopulation, tesmo32.Population.load, image, pop.number)
            image[100] ^= 1
            self.assertStatus(tesmo32.StatusBadImage, tesmo32.Population.load, image, 50)
            self.assertStatus(tesmo32.StatusBadImage, tesmo32.Population.load, image[:-1], 50)
            self.assertStatus(tesmo32.StatusBadImage, tesmo32.Population.load, b"", 50)
        self.assertEqual(tesmo32.next_population(), 0)

    def test_a_run_resumes_exactly(self):
        import tempfile
        tesmo32.set_seed(11)
        pops = [self.make(3), self.make(9)]
        for _ in range(2):
            for pop in pops:
                self.generation(pop)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run.tesmo")
            self.assertEqual(tesmo32.save_run(path, data=b"generation 2"), [3, 9])
            expected = [[self.generation(pop) for pop in pops] for _ in range(3)]
            for pop in pops:
                pop.kill()
            tesmo32.set_seed(1234)
            loaded = tesmo32.load_run(path)
            self.assertEqual(sorted(loaded), [3, 9])
            self.assertEqual(loaded.data, b"generation 2")
            pops = [loaded[3], loaded[9]]
            self.assertEqual([[self.generation(pop) for pop in pops] for _ in range(3)], expected)
            # A damaged run file is refused before anything is loaded.
            with open(path, "rb") as f:
                data = bytearray(f.read())
            for pop in pops:
                pop.kill()
            data[30] ^= 0x40
            with open(path, "wb") as f:
                f.write(data)
            with self.assertRaises(ValueError):
                tesmo32.load_run(path)


    @unittest.skipIf(sys.platform == "win32", "SetMessageHook exists outside Windows only")
    def test_a_run_file_holds_every_live_population_or_is_not_written(self):
        import tempfile
        import threading
        inside, release = threading.Event(), threading.Event()

        def hold():
            # The first pump point of the Reproduce below keeps its thread
            # inside the library until the main thread has tried to save.
            if not inside.is_set():
                inside.set()
                release.wait(30)

        with tempfile.TemporaryDirectory() as folder, self.make(3) as a, self.make(9) as b:
            path = os.path.join(folder, "run.tesmo")
            with open(path, "wb") as f:
                f.write(b"the previous checkpoint")
            b.put_fitnesses(range(10))
            breeder = threading.Thread(target=b.reproduce)
            # The race as it comes: the other thread inside while the slots
            # are read, gone by the time the generator's state is.
            state = tesmo32.runfile.get_gen_state

            def after_the_slots():
                release.set()
                breeder.join(30)
                return state()
            tesmo32.set_message_hook(hold)
            tesmo32.runfile.get_gen_state = after_the_slots
            try:
                breeder.start()
                self.assertTrue(inside.wait(30))
                self.assertStatus(tesmo32.StatusOtherThread, tesmo32.save_run, path)
            finally:
                tesmo32.runfile.get_gen_state = state
                release.set()
                breeder.join(30)
                tesmo32.set_message_hook(None)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"the previous checkpoint")
            self.assertEqual(os.listdir(folder), ["run.tesmo"])
            self.assertEqual(tesmo32.save_run(path), [3, 9])

    @unittest.skipIf(os.name != "posix", "file modes are POSIX")
    def test_a_run_file_has_the_mode_the_umask_gives(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder, self.make() as pop:
            path = os.path.join(folder, "run.tesmo")
            old = os.umask(0o027)
            try:
                tesmo32.save_run(path)
                pop.save(path + ".pop")
            finally:
                os.umask(old)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)
            self.assertEqual(os.stat(path + ".pop").st_mode & 0o777, 0o640)


class PackageModules(TestCase):
    """The package's modules import one another without a cycle, and none
    imports a name from the package itself (whose __init__ imports them)."""

    def test_no_module_imports_the_package_and_no_cycle(self):
        folder = os.path.dirname(os.path.abspath(tesmo32.__file__))
        modules = {name[:-3] for name in os.listdir(folder)
                   if name.endswith(".py") and name not in ("__init__.py", "_installed.py")}
        modules.add("_installed")  # written by cmake --install; imports nothing
        graph = {}
        for module in modules - {"_installed"}:
            with open(os.path.join(folder, module + ".py"), encoding="utf-8") as f:
                tree = ast.parse(f.read())
            graph[module] = set()
            for node in ast.walk(tree):
                if not isinstance(node, ast.ImportFrom) or node.level != 1:
                    continue
                names = [node.module] if node.module else [a.name for a in node.names]
                for name in names:
                    self.assertIn(name.split(".")[0], modules,
                                  "%s imports %s from the package itself" % (module, name))
                    graph[module].add(name.split(".")[0])
        # Take away modules that import none of those left: a cycle stays.
        while graph:
            leaves = [m for m, needs in graph.items() if not needs & set(graph)]
            self.assertTrue(leaves, "an import cycle among %s" % sorted(graph))
            for m in leaves:
                del graph[m]


class ImageLayout(TestCase):
    """tesmo32.image reads images with the layout docs/format.md gives."""

    TYPES = {"8 bytes": "8s", "u16": "H", "i16": "h", "u32": "I", "f32": "f"}

    @classmethod
    def table(cls, section):
        """(offset, struct code, field) of each row of the section's table."""
        with open(os.path.join(ROOT, "docs", "format.md"), encoding="utf-8") as f:
            text = f.read()
        text = text[text.index("\n### %s\n" % section):]
        text = text[:text.index("\n#", 1)]
        rows = re.findall(r"^\| (\d+) \| ([^|]+?) \| ([^|]+?) \|", text, flags=re.M)
        return [(int(offset), cls.TYPES[kind], re.split(r"[:(]", field)[0].strip())
                for offset, kind, field in rows]

    def test_header_and_gene_records_are_the_docs(self):
        for section, fields in (("Header", tesmo32.image.HEADER),
                                ("Gene records", tesmo32.image.GENE_RECORD)):
            self.assertEqual([(offset, code, docs) for offset, code, _, docs in fields],
                             self.table(section), section)
        self.assertEqual(tesmo32.image.HEADER_SIZE, 76)
        self.assertEqual(tesmo32.image.GENE_RECORD_SIZE, 16)

    def test_a_saved_image_reads_as_the_population(self):
        tesmo32.set_seed(3)
        with tesmo32.Population(6) as pop:
            pop.make_enum(5, 4)
            pop.make_chromosome(-1.0, 1.0)
            pop.make_pool(3, 0.0, 2.0, resolution=tesmo32.BITS8)
            pop.make_chromosome(-3, 9, integer=True)
            pop.put_fitnesses([1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
            pop.reproduce()
            pop.set_extinction(12, 0.125)
            image = pop.save()
            header = tesmo32.image.read_header(image)
            self.assertEqual((header.magic, header.version, header.image_size),
                             (b"TESMOPOP", 1, len(image)))
            self.assertEqual((header.generation, header.size, header.chromosomes, header.pools,
                              header.enums), tuple(pop.params()))
            self.assertEqual((header.extinction_threshold, header.extinction_rate), (12, 0.125))
            genes = tesmo32.image.read_genes(image, header)
            self.assertEqual([(g.family, g.resolution) for g in genes],
                             [(tesmo32.image.ENUM, 1), (tesmo32.image.REAL, 2),
                              (tesmo32.image.POOL, 1), (tesmo32.image.INTEGER, 2)])
            self.assertEqual((genes[0].a, genes[0].b, genes[2].c), (5, 4, 3))


def has_matplotlib():
    try:
        import matplotlib.image  # noqa: F401
    except ImportError:
        return False
    return True


class Pictures(TestCase):
    """tesmo32.plot draws runs and tours headless, into image files."""

    COLOURS = {"C0": (0x1f, 0x77, 0xb4), "C1": (0xff, 0x7f, 0x0e), "C3": (0xd6, 0x27, 0x28)}

    @staticmethod
    def runs():
        """Two short runs on 8 points of a circle: their logbooks, the
        points and the best tour."""
        points = tesmo32.Points([math.cos(k * 0.785398) for k in range(8)],
                                [math.sin(k * 0.785398) for k in range(8)])
        books = []
        for seed in (1, 2):
            tesmo32.set_seed(seed)
            with tesmo32.Population(20) as pop:
                pop.make_enum(8, 8)
                pop.set_enum_operators(mutation=0.05)
                result = tesmo32.evolve(pop, lambda genes: [-v for v in points.tour_lengths(
                    genes.enums[0])], generations=15)
                books.append(result.logbook)
                best = pop.get_enum(result.best, 0)
        return books, points, best

    def pixels(self, path, colour):
        """The share of the image's pixels within a small distance of colour
        (matplotlib reads the PNG into a numpy array: it needs numpy itself)."""
        import matplotlib.image
        image = matplotlib.image.imread(path)[..., :3]
        wanted = [c / 255.0 for c in self.COLOURS[colour]]
        return float((abs(image - wanted).sum(axis=-1) < 0.12).mean())

    @unittest.skipUnless(has_matplotlib(), "matplotlib is not installed")
    def test_runs_and_tours_are_drawn(self):
        books, points, best = self.runs()
        with tempfile.TemporaryDirectory() as folder:
            one, two, tour = (os.path.join(folder, name)
                              for name in ("one.png", "two.png", "tour.png"))
            self.assertIsNotNone(books[0].plot(path=one, negate=True))
            tesmo32.plot.logbooks(books, labels=["seed 1", "seed 2"], path=two)
            ax = points.plot(best, path=tour)
            self.assertEqual(ax.get_title(),
                             "8 points, length %.6g" % points.tour_length(best))
            for path in (one, two, tour):
                with open(path, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            # Not blank: the runs' colours are there, the second run's only
            # where two were drawn; the tour's line and its points.
            self.assertGreater(self.pixels(one, "C0"), 0.002)
            self.assertEqual(self.pixels(one, "C1"), 0.0)
            self.assertGreater(self.pixels(two, "C0"), 0.002)
            self.assertGreater(self.pixels(two, "C1"), 0.002)
            self.assertGreater(self.pixels(tour, "C0"), 0.002)
            self.assertGreater(self.pixels(tour, "C3"), 0.0005)

    def test_without_matplotlib_the_error_says_how_to_install_it(self):
        book = tesmo32.runner.Logbook([tesmo32.runner.Record(0, 1.0, 0.5, 0.1, 0.0)])
        with unittest.mock.patch.dict(sys.modules, {"matplotlib": None}):
            for draw in (lambda: book.plot(path="unused.png"),
                         lambda: tesmo32.Points([0.0, 1.0], [0.0, 1.0]).plot([0, 1])):
                with self.assertRaises(ImportError) as caught:
                    draw()
                self.assertIn("python3-matplotlib", str(caught.exception))


@unittest.skipIf(tesmo32.numpy is None, "numpy is not installed")
class NumpyArrays(TestCase):
    def test_pool_and_enum_arrays(self):
        numpy = tesmo32.numpy
        with tesmo32.Population(4) as pop:
            pool = pop.make_pool(4, -1.0, 1.0)
            tour = pop.make_enum(5, 5)
            pop.put_pool(0, pool, numpy.array([-1.0, 0.0, 0.5, 1.0]))
            values = pop.get_pool_array(0, pool)
            self.assertEqual(values.dtype, numpy.float32)
            self.assertEqual(values[0], -1.0)
            self.assertEqual(values[3], 1.0)
            pop.put_enum(1, tour, numpy.arange(4, -1, -1))
            self.assertEqual(pop.get_enum_array(1, tour).tolist(), [4, 3, 2, 1, 0])
            self.assertEqual(pop.get_enum_array(1, tour).dtype, numpy.uint16)
        length = tesmo32.tour_length(numpy.array([0, 1, 2]), numpy.array([0.0, 3.0, 3.0]),
                                     numpy.array([0.0, 0.0, 4.0]))
        self.assertEqual(length, 12.0)

    def test_matrices_go_back_as_they_came_and_a_wrong_shape_is_refused(self):
        numpy = tesmo32.numpy
        tesmo32.set_seed(5)
        with tesmo32.Population(6) as pop:
            pool = pop.make_pool(3, 0.0, 4.0)
            tour = pop.make_enum(6, 6)
            pop.fitness = numpy.arange(6, dtype=numpy.float64)
            self.assertEqual(pop.fitness.tolist(), [0.0, 1.0, 2.0, 3.0, 4.0, 5.0])
            values, tours = pop.pool_matrix(pool), pop.enum_matrix(tour)
            pop.put_pool_matrix(pool, values[::-1])
            pop.put_enum_matrix(tour, tours[::-1].astype(numpy.int64))
            self.assertEqual(pop.pool_matrix(pool).tolist(), values[::-1].tolist())
            self.assertEqual(pop.enum_matrix(tour).tolist(), tours[::-1].tolist())
            pop.put_enum_matrix(tour, tours.ravel())  # flat, row after row
            self.assertEqual(pop.enum_matrix(tour).tolist(), tours.tolist())
            # Transposed: the right number of values, in the wrong places.
            with self.assertRaises(ValueError):
                pop.put_pool_matrix(pool, numpy.zeros((3, 6), dtype=numpy.float32))
            with self.assertRaises(ValueError):
                pop.put_enum_matrix(tour, numpy.zeros((6, 6, 1), dtype=numpy.uint16))
            # Symbols are integers, from numpy as from a list: numpy alone
            # would store 2.7 as 2 and NaN as 0.
            for bad in (numpy.full((6, 6), 2.7), numpy.full((6, 6), numpy.nan)):
                with self.assertRaises(TypeError):
                    pop.put_enum_matrix(tour, bad)
            with self.assertRaises(TypeError):
                pop.put_enum(0, tour, [2.7] * 6)
            self.assertEqual(pop.enum_matrix(tour).tolist(), tours.tolist())


@unittest.skipIf(sys.platform == "win32", "SetMessageHook exists outside Windows only")
class MessageHook(TestCase):
    def test_nested_calls_while_busy(self):
        seen = []
        with tesmo32.Population(6) as pop, tesmo32.Population(4) as other:
            def hook():
                try:
                    pop.set_extinction(5, 0.1)
                except tesmo32.TesmoError as error:
                    seen.append(error.name)
                seen.append(pop.params().size)  # reads are served
                other.put_fitness(0, 1.0)  # other populations are not busy
            tesmo32.set_message_hook(hook)
            try:
                pop.make_chromosome(0.0, 1.0)
            finally:
                tesmo32.set_message_hook(None)
            self.assertEqual(seen, ["StatusPopulationBusy", 6] * 6)
            pop.make_chromosome(0.0, 1.0)  # no hook: nothing more is seen
            self.assertEqual(len(seen), 12)

    def test_pump_interval(self):
        calls = []
        with tesmo32.Population(20) as pop:
            tesmo32.set_message_hook(lambda: calls.append(1))
            try:
                tesmo32.set_pump_interval(7)
                pop.make_chromosome(0.0, 1.0)  # points 1, 8 and 15 of 20
                self.assertEqual(len(calls), 3)
                self.assertStatus(tesmo32.StatusBadPumpInterval, tesmo32.set_pump_interval, 0)
                pop.make_chromosome(0.0, 1.0)  # the interval is still 7
                self.assertEqual(len(calls), 6)
            finally:
                tesmo32.set_message_hook(None)
                tesmo32.set_pump_interval(1)
        with self.assertRaises(ValueError):
            tesmo32.set_pump_interval(40000)


# The runner's stop rules, checkpoints and errors, in a file of their own.
from test_runner import Runner  # noqa: E402,F401


if __name__ == "__main__":
    unittest.main()
