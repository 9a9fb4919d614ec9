"""test_runner.py - tesmo32.evolve's stop rules, checkpoints and resume, and
what it says when the fitness function or the fitness values are wrong.
Run by test_tesmo32 (it imports these cases), on numpy arrays and on lists.
"""

import os
import shutil
import tempfile
import unittest

import tesmo32


def aslist(matrix):
    return matrix.tolist() if hasattr(matrix, "tolist") else matrix


def pool_sum(genes):
    return [float(sum(row)) for row in aslist(genes.pools[0])]


def by_number(genes):
    return [float(i) for i in range(len(aslist(genes.pools[0])))]


class Runner(unittest.TestCase):
    N, LENGTH = 20, 6

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tesmo-runner-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def make(self, seed=11):
        tesmo32.set_seed(seed)
        pop = tesmo32.Population(self.N)
        pop.make_pool(self.LENGTH, 0.0, 1.0)
        self.addCleanup(lambda: pop._alive and pop.kill())
        return pop

    def test_stop_rules(self):
        rows = [
            ("generations", dict(generations=5), 5, 6),
            ("generations", dict(generations=0), 0, 1),
            ("target", dict(target=-1.0), 0, 1),
            ("time_limit", dict(time_limit=0), 0, 1),
            ("callback", dict(callback=lambda p, r: r.generation == 2), 2, 3),
        ]
        for reason, options, bred, records in rows:
            with self.subTest(options=options):
                pop = self.make()
                result = tesmo32.evolve(pop, pool_sum, progress=False, **options)
                self.assertEqual((result.reason, result.generations, len(result.logbook)),
                                 (reason, bred, records))
                self.assertTrue(result.explanation)
                self.assertEqual([r.generation for r in result.logbook], list(range(records)))
                self.assertEqual(list(result.best_genes.pools[0]),
                                 aslist(pop.get_pool(result.best, 0)))
                self.assertEqual(result.best_fitness, pop.get_fitness(result.best))
                pop.kill()
        # Patience: a best that never improves stops after exactly that many.
        pop = self.make()
        result = tesmo32.evolve(pop, by_number, patience=3, progress=False)
        self.assertEqual((result.reason, result.generations, len(result.logbook)),
                         ("patience", 3, 4))
        self.assertEqual(result.logbook[1].mean, (self.N - 1) / 2.0)

    def test_resume_continues_exactly(self):
        whole = self.make(21)
        reference = tesmo32.evolve(whole, pool_sum, generations=20, progress=False)
        ref_image, ref_state = whole.save(), tesmo32.get_gen_state()
        whole.kill()

        path = os.path.join(self.folder, "run.bin")
        early = os.path.join(self.folder, "early.bin")

        def cut(population, record):
            if record.generation == 10:
                shutil.copyfile(path, early)   # the checkpoint after 8 bred
            return record.generation == 13

        pop = self.make(21)
        stopped = tesmo32.evolve(pop, pool_sum, generations=20, callback=cut, checkpoint=path,
                                 checkpoint_every=4, host_data=b"host\x00bytes", progress=False)
        self.assertEqual((stopped.reason, stopped.generations), ("callback", 13))
        pop.kill()
        for source in (path, early):
            with self.subTest(source=os.path.basename(source)):
                again = self.make(999)   # other genes: the resume replaces them
                number = again.number
                result = tesmo32.evolve(again, pool_sum, generations=20, resume=source,
                                        progress=False)
                self.assertEqual(again.number, number)
                self.assertEqual(result.host_data, b"host\x00bytes")
                self.assertEqual((result.reason, result.generations),
                                 (reference.reason, reference.generations))
                self.assertEqual(result.logbook, reference.logbook)
                self.assertEqual(again.save(), ref_image)
                self.assertEqual(tesmo32.get_gen_state(), ref_state)
                again.kill()
        # Another shape of genes is refused, and the population stays.
        other = tesmo32.Population(self.N)
        other.make_chromosome(0.0, 1.0)
        with self.assertRaisesRegex(ValueError, "not this population's"):
            tesmo32.evolve(other, pool_sum, resume=path, progress=False)
        self.assertEqual(other.params().chromosomes, 1)
        other.kill()

    def test_fitness_function_errors_name_it(self):
        def returns_one_number(genes):
            return 3.5

        def returns_too_few(genes):
            return [1.0, 2.0]

        def returns_words(genes):
            return ["good"] * Runner.N

        rows = [(returns_one_number, TypeError, "a single number \\(3.5\\)"),
                (returns_too_few, ValueError, "returned 2 values"),
                (returns_words, TypeError, "other than numbers \\('good' at index 0\\)")]
        for function, error, said in rows:
            with self.subTest(function=function.__name__):
                pop = self.make()
                with self.assertRaisesRegex(error, function.__name__ + " .*" + said
                                            + ".*%d numbers, one per individual" % self.N):
                    tesmo32.evolve(pop, function, progress=False)
                pop.kill()

    def test_cannot_scale_converged_or_an_error(self):
        pop = self.make()
        result = tesmo32.evolve(pop, lambda genes: [2.5] * self.N, progress=False)
        self.assertEqual((result.reason, result.generations), ("converged", 0))
        self.assertIn("after 0 generations", result.explanation)
        self.assertIn("same fitness", result.explanation)
        self.assertIn("converged", tesmo32.evolve.__doc__)
        # Later, after generations bred, the words do not blame the fitness.
        tesmo32.evolve(pop, by_number, generations=2, progress=False)
        later = tesmo32.evolve(pop, lambda genes: [2.5] * self.N, progress=False)
        self.assertEqual(later.reason, "converged")
        self.assertNotIn("0 generations", later.explanation)
        for values, cause in (([3.0e38 + i * 1e33 if i % 2 else 3.3e38 for i in range(self.N)],
                               "overflows"),
                              ([float(i) for i in range(self.N - 1)] + [float("inf")],
                               "not finite")):
            with self.subTest(cause=cause):
                with self.assertRaises(tesmo32.TesmoError) as caught:
                    tesmo32.evolve(pop, lambda genes: values, progress=False)
                error = caught.exception
                self.assertEqual((error.status, error.operation),
                                 (tesmo32.StatusCannotScale, "Reproduce"))
                self.assertIn(cause, error.detail)
                self.assertIn(tesmo32.STATUS_REASONS[tesmo32.StatusCannotScale], str(error))

    def test_statistics_are_sums_in_individual_order(self):
        # Values whose sum depends on the order of the additions (a 1 next
        # to 2**60 is lost): the records are the running sums in individual
        # order, as tesmo32.hpp takes them, with numpy and without; here the
        # running sum is 1, the sum of the sorted values 0.
        values = [2.0 ** 60, 1.0, -(2.0 ** 60), 1.0] * 5
        pop = self.make()
        result = tesmo32.evolve(pop, lambda genes: values, generations=0, progress=False)
        total = 0.0
        for x in values:
            total += x
        mean = total / len(values)
        squares = 0.0
        for x in values:
            squares += (x - mean) * (x - mean)
        record = result.logbook[0]
        self.assertEqual((record.best, record.mean, record.std, record.worst),
                         (2.0 ** 60, mean, (squares / len(values)) ** 0.5, -(2.0 ** 60)))
        self.assertNotEqual(mean, sum(sorted(values)) / len(values))

    def test_fitness_may_store_genes_back(self):
        pop = self.make()

        def sorted_rows(genes):
            rows = [sorted(row) for row in aslist(genes.pools[0])]
            pop.put_pool_matrix(0, rows)
            return [row[-1] for row in rows]

        result = tesmo32.evolve(pop, sorted_rows, generations=4, progress=False)
        best = list(result.best_genes.pools[0])
        self.assertEqual(best, sorted(best))
        for row in aslist(pop.pool_matrix(0)):
            self.assertEqual(list(row), sorted(row))


if __name__ == "__main__":
    unittest.main()
