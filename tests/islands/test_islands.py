"""test_islands.py - an island run is the same bit for bit wherever it runs.

The run: six islands of 20 (problems.py), both genomes, both topologies,
island 3 restarting after 2 generations without progress.  Every placement
(all here, 1/2/3 worker processes, a Dask LocalCluster of 2 and 3 workers
on loopback) must give the same final images, logbooks and best; a resume
from a checkpoint must equal the uninterrupted run, on any placement; a
worker killed mid-run must surface as IslandsError, and the last checkpoint
must then resume the run exactly; the C host examples/c/islands.c must give
the same image digest.

    TESMO32_LIBRARY=... TESMO_ISLANDS_EXAMPLE=.../islands \\
        PYTHONPATH=bindings/python:tests/islands python3 -m unittest test_islands

Without distributed the Dask tests are skipped; without
TESMO_ISLANDS_EXAMPLE the digest test is.
"""

import concurrent.futures
import os
import signal
import subprocess
import tempfile
import unittest
import zlib

import problems
import tesmo32
import tesmo32.islands as islands

try:
    import distributed
except ImportError:  # the Dask tests need python3-distributed
    distributed = None

#: The runs every placement must reproduce: (genome, topology).
CONFIGS = [("tour", "ring"), ("tour", "full"), ("pool", "ring"), ("pool", "full")]
RUN = dict(islands=6, interval=4, migrants=2, seed=42, generations=24, progress=False)


def run(genome, topology, executor=None, **extra):
    make_island, fitness = problems.PROBLEMS[genome]
    options = dict(RUN, topology=topology, executor=executor)
    options.update(extra)
    return islands.evolve(make_island, fitness, **options)


_reference = {}


def reference(genome, topology):
    """The run with every island in this process, computed once."""
    if (genome, topology) not in _reference:
        _reference[genome, topology] = run(genome, topology)
    return _reference[genome, topology]


def local_cluster(workers):
    """A LocalCluster of worker processes on loopback, no dashboard."""
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                    host="127.0.0.1", dashboard_address=None)


class Checks(unittest.TestCase):
    def assertSameRun(self, got, want):
        self.assertEqual(got.reason, want.reason)
        self.assertEqual(got.generations, want.generations)
        self.assertEqual(got.images, want.images)
        self.assertEqual(list(got.logbook), list(want.logbook))
        self.assertEqual(got.logbook.islands, want.logbook.islands)
        self.assertEqual(got.best[:3], want.best[:3])
        for a, b in zip(got.best.genes, want.best.genes):
            self.assertEqual(_plain(a), _plain(b))


def _plain(value):
    """Nested lists of a row or rows (numpy or lists), for comparing."""
    if hasattr(value, "tolist"):
        return value.tolist()
    return [_plain(v) for v in value] if isinstance(value, (list, tuple)) else value


class OneProcess(Checks):
    def test_the_run_is_what_it_should_be(self):
        for genome, topology in CONFIGS:
            with self.subTest(genome=genome, topology=topology):
                result = reference(genome, topology)
                self.assertEqual(result.reason, "generations")
                self.assertEqual(result.generations, 24)
                self.assertEqual(len(result.images), 6)
                self.assertEqual(len(result.logbook), 25)
                self.assertEqual([len(book) for book in result.logbook.islands], [25] * 6)
                for record in result.logbook:
                    bests = [book[record.generation].best for book in result.logbook.islands]
                    self.assertEqual(record.best, max(bests))
                    self.assertEqual(record.worst, min(book[record.generation].worst
                                                       for book in result.logbook.islands))
                last = [book[-1].best for book in result.logbook.islands]
                self.assertEqual(result.best.island, last.index(max(last)))
                self.assertEqual(result.best.fitness, max(last))
                population = tesmo32.Population.load(result.images[result.best.island])
                try:
                    self.assertEqual(population.get_fitness(result.best.number), max(last))
                finally:
                    population.kill()
                # Island 3's restart fired: without its extinction setting
                # (which acts on nothing else) the run goes otherwise.
                try:
                    problems.RESTART_ISLAND = None
                    without = run(genome, topology)
                finally:
                    problems.RESTART_ISLAND = 3
                self.assertTrue(without.logbook.islands != result.logbook.islands)

    def test_one_island_is_a_plain_run(self):
        # Island 0 starts where set_seed(seed) puts the generator.
        make_island, fitness = problems.PROBLEMS["tour"]
        result = islands.evolve(make_island, fitness, islands=1, seed=-7, generations=10,
                                progress=False)
        tesmo32.set_seed(-7)
        population = make_island(0)
        try:
            plain = tesmo32.evolve(population, fitness, generations=10, progress=False)
            self.assertEqual(result.images, [population.save()])
            self.assertEqual(result.logbook.select("best"), plain.logbook.select("best"))
        finally:
            population.kill()

    def test_initial_states(self):
        self.assertEqual([islands.initial_state(42, i) for i in range(3)],
                         [42, -1640531485, 1013904284])
        self.assertEqual(islands.initial_state(-1, 0), -1)
        self.assertEqual(islands.initial_state(-1, 1), 2654435768 - 2**32)

    def test_stop_rules(self):
        full = reference("tour", "ring")
        bests = full.logbook.select("best")
        cases = [
            (dict(target=bests[10]), "target", bests.index(bests[10])),
            (dict(callback=lambda logbook, record: record.generation == 7), "callback", 7),
            (dict(time_limit=0), "time_limit", 0),
        ]
        for options, reason, generations in cases:
            with self.subTest(reason=reason):
                result = run("tour", "ring", **options)
                self.assertEqual((result.reason, result.generations), (reason, generations))
                self.assertEqual(list(result.logbook), list(full.logbook)[:generations + 1])
        # patience: the first generation that many after the best's last rise.
        seen, rose = float("-inf"), 0
        for g, best in enumerate(bests):
            if best > seen:
                seen, rose = best, g
            if g - rose >= 2:
                break
        result = run("tour", "ring", patience=2)
        self.assertEqual((result.reason, result.generations), ("patience", g))

    def test_converged(self):
        # Equal fitness everywhere and no restart: every island is refused.
        result = islands.evolve(problems.make_pool_island, problems.flat_fitness, islands=3,
                                seed=1, generations=5, progress=False)
        self.assertEqual((result.reason, result.generations), ("converged", 0))

    def test_refusals(self):
        make_island, fitness = problems.PROBLEMS["tour"]
        bad = [dict(topology="star"), dict(interval=0), dict(migrants=-1), dict(islands=0),
               dict(islands=129), dict(seed=40000),
               dict(topology="full", migrants=4),  # 5 sources x 4 = 20, the island's size
               dict(executor=concurrent.futures.ThreadPoolExecutor(2))]
        for options in bad:
            with self.subTest(options=options):
                with self.assertRaises(ValueError):
                    islands.evolve(make_island, fitness, **dict(RUN, **options))
        self.assertEqual(tesmo32.next_population(), 0)  # nothing left behind


class Processes(Checks):
    def test_1_2_3_worker_processes(self):
        for workers in (1, 2, 3):
            with concurrent.futures.ProcessPoolExecutor(workers) as executor:
                for genome, topology in CONFIGS:
                    with self.subTest(workers=workers, genome=genome, topology=topology):
                        self.assertSameRun(run(genome, topology, executor),
                                           reference(genome, topology))

    def test_failing_island_maker(self):
        # make_island raising in a worker: a clear error, and the pool is
        # free for the next run.
        with concurrent.futures.ProcessPoolExecutor(2) as executor:
            with self.assertRaises(islands.IslandsError) as caught:
                islands.evolve(problems.make_no_island, problems.tour_fitness,
                               executor=executor, **dict(RUN, topology="ring"))
            self.assertIn("no island 4", str(caught.exception))
            self.assertSameRun(run("tour", "ring", executor), reference("tour", "ring"))

    def test_genes_put_back(self):
        # A fitness that stores its tours back in standard form.
        options = dict(RUN, topology="ring", put_genes=True, generations=8)
        here = islands.evolve(problems.make_tour_island, problems.standard_tour_fitness,
                              **options)
        with concurrent.futures.ProcessPoolExecutor(2) as executor:
            self.assertSameRun(islands.evolve(problems.make_tour_island,
                                              problems.standard_tour_fitness,
                                              executor=executor, **options), here)
        population = tesmo32.Population.load(here.images[0])
        try:
            tours = _plain(population.enum_matrix(0))
            self.assertTrue(all(tour[0] == 0 for tour in tours))
        finally:
            population.kill()

    def test_resume_here_and_elsewhere(self):
        want = reference("tour", "full")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "islands.run")
            self.assertSameRun(run("tour", "full", checkpoint=path, checkpoint_every=10,
                                   host_data=b"round 7"), want)
            # The last checkpoint is after 20 generations bred.
            saved = islands.read_checkpoint(path)
            self.assertEqual((saved.generations, saved.host_data, len(saved.images)),
                             (20, b"round 7", 6))
            self.assertEqual(list(saved.logbook), list(want.logbook)[:20])
            self.assertEqual(saved.logbook.islands, [book[:20] for book in want.logbook.islands])
            self.assertEqual(saved.parameters["topology"], "full")
            resumed = run("tour", "full", resume=path)
            self.assertSameRun(resumed, want)
            self.assertEqual(resumed.host_data, b"round 7")  # the checkpoint's, as evolve's
            with concurrent.futures.ProcessPoolExecutor(3) as executor:
                self.assertSameRun(run("tour", "full", executor, resume=path), want)
            with self.assertRaises(ValueError):
                run("tour", "ring", resume=path)
            with open(path, "r+b") as f:
                f.seek(40)
                byte = f.read(1)
                f.seek(40)
                f.write(bytes([byte[0] ^ 1]))
            with self.assertRaises(ValueError):
                run("tour", "full", resume=path)

    def test_killed_worker(self):
        want = reference("pool", "full")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "islands.run")
            executor = concurrent.futures.ProcessPoolExecutor(2)

            def kill_one(logbook, record):
                if record.generation == 14:
                    os.kill(next(iter(executor._processes)), signal.SIGKILL)
                return False

            try:
                with self.assertRaises(islands.IslandsError) as caught:
                    run("pool", "full", executor, checkpoint=path, checkpoint_every=5,
                        callback=kill_one)
                self.assertIn("was lost", str(caught.exception))
            finally:
                executor.shutdown()
            with concurrent.futures.ProcessPoolExecutor(2) as executor:
                self.assertSameRun(run("pool", "full", executor, resume=path), want)


@unittest.skipIf(distributed is None, "python3-distributed is not installed")
class Dask(Checks):
    def test_local_clusters_of_2_and_3(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "islands.run")
            for workers in (2, 3):
                with local_cluster(workers) as cluster, distributed.Client(cluster) as client:
                    for genome, topology in CONFIGS:
                        with self.subTest(workers=workers, genome=genome, topology=topology):
                            self.assertSameRun(
                                run(genome, topology, client,
                                    **(dict(checkpoint=path, checkpoint_every=10)
                                       if (workers, genome, topology) == (2, "pool", "ring")
                                       else {})),
                                reference(genome, topology))
                    if workers == 3:
                        # Checkpointed on two Dask workers, resumed on three.
                        self.assertSameRun(run("pool", "ring", client, resume=path),
                                           reference("pool", "ring"))
            # ... and in this process.
            self.assertSameRun(run("pool", "ring", resume=path), reference("pool", "ring"))

    def test_killed_worker(self):
        want = reference("tour", "ring")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "islands.run")
            with local_cluster(2) as cluster, distributed.Client(cluster) as client:
                pids = sorted(client.run(os.getpid).values())

                def kill_one(logbook, record):
                    if record.generation == 14:
                        os.kill(pids[0], signal.SIGKILL)
                    return False

                with self.assertRaises(islands.IslandsError) as caught:
                    run("tour", "ring", client, checkpoint=path, checkpoint_every=5,
                        callback=kill_one)
                self.assertIn("was lost", str(caught.exception))
                # The nanny brings a worker back; the run resumes on it.
                client.wait_for_workers(2, timeout=60)
                self.assertSameRun(run("tour", "ring", client, resume=path), want)


@unittest.skipIf(not os.environ.get("TESMO_ISLANDS_EXAMPLE"), "TESMO_ISLANDS_EXAMPLE not set")
class CHost(unittest.TestCase):
    def test_same_digest_as_the_c_host(self):
        for genome, topology in CONFIGS:
            with self.subTest(genome=genome, topology=topology):
                out = subprocess.run(
                    [os.environ["TESMO_ISLANDS_EXAMPLE"], "--genome", genome, "--topology",
                     topology, "--interval", "4", "--generations", "24"],
                    check=True, capture_output=True, text=True).stdout
                # Each image less its own CRC (see islands.c's Digest).
                images = reference(genome, topology).images
                digest = "digest %08x" % zlib.crc32(b"".join(image[:-4] for image in images))
                self.assertIn("generations after 24 generations; " + digest, out)
        # The digest tells contents apart: the tour run with another seed
        # has images of the same lengths, and another digest.
        images = reference("tour", "ring").images
        digest = "digest %08x" % zlib.crc32(b"".join(image[:-4] for image in images))
        other = subprocess.run([os.environ["TESMO_ISLANDS_EXAMPLE"], "--interval", "4",
                                "--generations", "24", "--seed", "43"],
                               check=True, capture_output=True, text=True).stdout
        self.assertIn("digest", other)
        self.assertNotIn(digest, other)


if __name__ == "__main__":
    unittest.main()
