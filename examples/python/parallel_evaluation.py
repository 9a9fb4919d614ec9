"""parallel_evaluation.py - an expensive fitness evaluated on many cores, or
on many machines, while the library stays on this thread.

The problem: Rastrigin's function in 10 dimensions, one pool of 10 values
per individual, made deliberately slow (--delay-ms of busy work per
individual, 2 ms by default) to stand for a simulation or a model fit.
Each generation the host reads the whole population with one call
(pool_matrix), cuts it into chunks, evaluates the chunks in parallel, puts
the fitness values back in individual order with one call and breeds.
Every library call is made here, on the host's thread; the workers see
plain arrays only.  Because the fitness of an individual does not depend on
where it was computed and the values go back in individual order, the run
is the same bit for bit however many workers there are.

    python3 examples/python/parallel_evaluation.py                # processes
    python3 examples/python/parallel_evaluation.py --workers 1    # serial
    python3 examples/python/parallel_evaluation.py --dask tcp://scheduler:8786
    python3 examples/python/parallel_evaluation.py --dask local --workers 2

The default runs a concurrent.futures.ProcessPoolExecutor of --workers
processes.  --dask ADDRESS sends the chunks to a Dask distributed cluster
(Debian: python3-distributed) through its scheduler; --dask local starts a
LocalCluster of --workers worker processes on this machine's loopback.
--check also runs the serial evaluation and exits with 1 unless both runs
bred the same populations.  Prints the run's time and its best value.
"""

import argparse
import concurrent.futures
import os
import sys
import time

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "bindings", "python"))
import tesmo32  # noqa: E402

DIMENSIONS = 10


def evaluate_chunk(values, delay):
    """Fitness of every row of values (larger is better): minus Rastrigin's
    function, after delay seconds of busy work per row."""
    out = numpy.empty(len(values), dtype=numpy.float32)
    for k, x in enumerate(numpy.asarray(values, dtype=numpy.float64)):
        until = time.perf_counter() + delay
        while time.perf_counter() < until:
            pass
        out[k] = -(10.0 * DIMENSIONS + numpy.sum(x * x - 10.0 * numpy.cos(2.0 * numpy.pi * x)))
    return out


def chunks_of(matrix, pieces):
    """The rows of matrix in up to pieces consecutive chunks, in order."""
    bounds = numpy.linspace(0, len(matrix), min(pieces, len(matrix)) + 1).astype(int)
    return [matrix[a:b] for a, b in zip(bounds[:-1], bounds[1:]) if b > a]


class Serial:
    workers = 1

    def evaluate(self, matrix, delay):
        return evaluate_chunk(matrix, delay)

    def close(self):
        pass


class Processes:
    def __init__(self, workers):
        self.workers = workers
        self.pool = concurrent.futures.ProcessPoolExecutor(max_workers=workers)

    def evaluate(self, matrix, delay):
        # pool.map returns the chunks' results in the order submitted.
        parts = self.pool.map(evaluate_chunk, chunks_of(matrix, 4 * self.workers),
                              [delay] * (4 * self.workers))
        return numpy.concatenate(list(parts))

    def close(self):
        self.pool.shutdown()


class Dask:
    def __init__(self, address, workers):
        from distributed import Client, LocalCluster
        self.cluster = None
        if address == "local":
            # Loopback only, no dashboard: nothing listens beyond this machine.
            self.cluster = LocalCluster(n_workers=workers, threads_per_worker=1,
                                        host="127.0.0.1", dashboard_address=None,
                                        processes=True)
            address = self.cluster.scheduler_address
        self.client = Client(address)
        self.workers = len(self.client.scheduler_info()["workers"]) or workers

    def evaluate(self, matrix, delay):
        futures = [self.client.submit(evaluate_chunk, chunk, delay, pure=False)
                   for chunk in chunks_of(matrix, 4 * self.workers)]
        # gather keeps the order of the futures, that is individual order.
        return numpy.concatenate(self.client.gather(futures))

    def close(self):
        self.client.close()
        if self.cluster is not None:
            self.cluster.close()


def run(evaluator, population, generations, delay, seed):
    """One seeded run; returns (seconds, best value, final population)."""
    tesmo32.set_seed(seed)
    with tesmo32.Population(population) as pop:
        pop.make_pool(DIMENSIONS, -5.12, 5.12, resolution=2)
        pop.set_strategy(1, generation_gap=0.9)
        pop.set_operators(crossover=0.8, mutation=0.01)
        start = time.perf_counter()
        result = tesmo32.evolve(pop, lambda genes: evaluator.evaluate(genes.pools[0], delay),
                                generations=generations, progress=False)
        seconds = time.perf_counter() - start
        return seconds, result.best_fitness, pop.pool_matrix(0).copy()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--dask", metavar="ADDRESS", help="a scheduler's address, or 'local'")
    parser.add_argument("--population", type=int, default=200)
    parser.add_argument("--generations", type=int, default=20)
    parser.add_argument("--delay-ms", type=float, default=2.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--check", action="store_true",
                        help="compare with a serial run, bit for bit")
    args = parser.parse_args(argv)

    if args.dask:
        evaluator = Dask(args.dask, args.workers)
        name = "Dask, %d worker%s" % (evaluator.workers, "s" if evaluator.workers > 1 else "")
    elif args.workers > 1:
        evaluator = Processes(args.workers)
        name = "ProcessPoolExecutor, %d workers" % args.workers
    else:
        evaluator = Serial()
        name = "serial"
    delay = args.delay_ms / 1000.0
    try:
        seconds, best, final = run(evaluator, args.population, args.generations, delay, args.seed)
    finally:
        evaluator.close()
    print("%s: %d generations of %d in %.2f s, best %.6f"
          % (name, args.generations, args.population, seconds, best))
    if args.check:
        serial_seconds, serial_best, serial_final = run(Serial(), args.population,
                                                        args.generations, delay, args.seed)
        same = serial_best == best and numpy.array_equal(serial_final.view(numpy.uint32),
                                                         final.view(numpy.uint32))
        print("serial: %.2f s, best %.6f; speed-up %.2f; %s"
              % (serial_seconds, serial_best, serial_seconds / seconds,
                 "the same populations" if same else "DIFFERENT populations"))
        return 0 if same else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
