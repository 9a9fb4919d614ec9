"""binding_exchange.py - what a generation costs a Python host.

The shape: TSPLIB's berlin52 (bench/berlin52.tsp, 52 locations in Berlin,
from TSPLIB, G. Reinelt, Universität Heidelberg), a population of 400 with
one distinct enum chromosome of 52 cities, the tour length as the fitness.
Per generation, the median over the generations run:

  exchange    read every tour (enum_matrix) and store every fitness
              (pop.fitness = ...): the binding's whole share;
  reproduce   Reproduce itself;
  evaluate    every tour's length (Points.tour_lengths);

and generations per second of the whole loop (exchange, evaluation,
Reproduce), beside the same loop made of single calls per individual
(get_enum, put_enum, tour_length, put_fitness), the way a first host
writes it.  The target: the exchange costs no more than Reproduce.

    TESMO32_LIBRARY=build/bench/bin/libtesmo32.so python3 bench/binding_exchange.py

A benchmark, not a test: it prints figures and says whether the target
holds, and exits with 1 when it does not.  Needs numpy.  --seconds sets how
long each loop runs (default 5); --single-only and --whole-only run one
loop; --binding PATH imports the tesmo32 module from PATH instead (to time
another version of the binding on the single-call loop).
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--binding", help="folder to import tesmo32 from")
    parser.add_argument("--single-only", action="store_true")
    parser.add_argument("--whole-only", action="store_true")
    return parser.parse_args()


def read_tsplib(path):
    """The NODE_COORD_SECTION of a TSPLIB file: two lists, x and y."""
    x, y, inside = [], [], False
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "NODE_COORD_SECTION":
                inside = True
            elif fields[0] == "EOF":
                break
            elif inside:
                x.append(float(fields[1]))
                y.append(float(fields[2]))
    return x, y


def make_population(tesmo32, cities):
    tesmo32.set_seed(1)
    pop = tesmo32.Population(400)
    pop.make_enum(cities, cities, kind=1)
    pop.set_enum_operators(kind=1, crossover=0.9, mutation=0.02)
    pop.set_strategy(1, generation_gap=0.8)
    return pop


def whole_loop(tesmo32, x, y, seconds):
    points = tesmo32.Points(x, y)
    exchange, reproduce, evaluate = [], [], []
    best = float("inf")
    with make_population(tesmo32, len(x)) as pop:
        start = time.perf_counter()
        generations = 0
        while time.perf_counter() - start < seconds:
            t0 = time.perf_counter()
            tours = pop.enum_matrix(0)
            t1 = time.perf_counter()
            lengths = points.tour_lengths(tours)
            fitness = -lengths
            t2 = time.perf_counter()
            pop.fitness = fitness
            t3 = time.perf_counter()
            pop.reproduce()
            t4 = time.perf_counter()
            exchange.append((t1 - t0) + (t3 - t2))
            evaluate.append(t2 - t1)
            reproduce.append(t4 - t3)
            generations += 1
            best = min(best, float(lengths.min()))
        rate = generations / (time.perf_counter() - start)
    return rate, statistics.median(exchange), statistics.median(reproduce), \
        statistics.median(evaluate), best


def single_loop(tesmo32, x, y, seconds):
    with make_population(tesmo32, len(x)) as pop:
        start = time.perf_counter()
        generations = 0
        while time.perf_counter() - start < seconds:
            for i in range(400):
                tour = pop.get_enum(i, 0)
                pop.put_enum(i, 0, tour)
                pop.put_fitness(i, -tesmo32.tour_length(tour, x, y))
            pop.reproduce()
            generations += 1
        return generations / (time.perf_counter() - start)


def main():
    args = parse_arguments()
    if args.binding:
        sys.path.insert(0, args.binding)
    else:
        sys.path.insert(0, os.path.join(HERE, "..", "bindings", "python"))
    import tesmo32
    x, y = read_tsplib(os.path.join(HERE, "berlin52.tsp"))
    print("berlin52, N 400, one enum of 52; %s s per loop" % args.seconds)
    ok = True
    if not args.whole_only:
        rate = single_loop(tesmo32, x, y, args.seconds)
        print("single calls per individual: %8.1f generations/s" % rate)
    if not args.single_only:
        if getattr(tesmo32, "numpy", None) is None:
            sys.exit("the whole-population loop needs numpy")
        rate, exchange, reproduce, evaluate, best = whole_loop(tesmo32, x, y, args.seconds)
        print("whole-population calls:      %8.1f generations/s (best tour %.0f)" % (rate, best))
        print("per generation: exchange %.1f us, Reproduce %.1f us, evaluation %.1f us"
              % (exchange * 1e6, reproduce * 1e6, evaluate * 1e6))
        ok = exchange <= reproduce
        print("exchange / Reproduce = %.2f: target (<= 1) %s"
              % (exchange / reproduce, "met" if ok else "MISSED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
