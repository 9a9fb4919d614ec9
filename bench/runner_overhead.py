"""runner_overhead.py - what tesmo32.evolve costs per generation beyond the
loop a host would write by hand, against Reproduce.

The shape of binding_exchange.py: TSPLIB's berlin52 (bench/berlin52.tsp),
a population of 400 with one distinct enum chromosome of 52 cities, the
tour length as the fitness.  Two rows make the same generations from the
same seed:

  loop     genes = pop.genes(); pop.fitness = -lengths; pop.reproduce()
  evolve   tesmo32.evolve(pop, fitness, ...) with the same fitness: the
           loop above plus the result checks, the logbook's statistics and
           the stop rules

They alternate, one block of generations each, round after round (the
machine's speed drifts within minutes; neighbours see the same drift).
Each round gives the runner's overhead per generation, (evolve - loop) /
generations, and Reproduce's time in the loop row; the figures are their
medians and ranges over the rounds.

    TESMO32_LIBRARY=build/linux/bin/libtesmo32.so python3 bench/runner_overhead.py

A benchmark, not a test.  Needs numpy.  --rounds and --generations set the
size of the measurement.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "bindings", "python"))

from binding_exchange import make_population, read_tsplib  # noqa: E402
import tesmo32  # noqa: E402


def loop_row(points, cities, generations):
    with make_population(tesmo32, cities) as pop:
        reproduce = 0.0
        start = time.perf_counter()
        for g in range(generations):
            pop.fitness = -points.tour_lengths(pop.genes().enums[0])
            if g + 1 < generations:   # evolve breeds after every evaluation but the last
                t = time.perf_counter()
                pop.reproduce()
                reproduce += time.perf_counter() - t
        total = time.perf_counter() - start
        return total / generations, reproduce / (generations - 1), pop.save()


def evolve_row(points, cities, generations):
    with make_population(tesmo32, cities) as pop:
        start = time.perf_counter()
        tesmo32.evolve(pop, lambda genes: -points.tour_lengths(genes.enums[0]),
                       generations=generations - 1, progress=False)
        total = time.perf_counter() - start
        return total / generations, pop.save()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--generations", type=int, default=200)
    args = parser.parse_args()
    if tesmo32.numpy is None:
        sys.exit("runner_overhead.py needs numpy")
    x, y = read_tsplib(os.path.join(HERE, "berlin52.tsp"))
    points = tesmo32.Points(x, y)
    overhead, reproduce, share, whole = [], [], [], []
    for r in range(args.rounds):
        rows = [lambda: loop_row(points, len(x), args.generations),
                lambda: evolve_row(points, len(x), args.generations)]
        if r % 2:
            rows.reverse()
        results = [row() for row in rows]
        if r % 2:
            results.reverse()
        (loop, breed, image_a), (run, image_b) = results
        assert image_a == image_b, "the two rows bred different generations"
        overhead.append(run - loop)
        reproduce.append(breed)
        share.append((run - loop) / breed)
        whole.append((run - loop) / loop)

    def show(values, scale, unit):
        return "median %.1f %s (range %.1f .. %.1f)" % (
            statistics.median(values) * scale, unit, min(values) * scale, max(values) * scale)

    print("berlin52, N 400, one enum of 52; %d rounds of %d generations per row"
          % (args.rounds, args.generations))
    print("Reproduce:                 " + show(reproduce, 1e6, "us"))
    print("runner's own cost:         " + show(overhead, 1e6, "us") + " per generation")
    print("runner's cost / Reproduce: " + show(share, 100, "%"))
    print("runner's cost / the loop:  " + show(whole, 100, "%") + " (evaluation included)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
