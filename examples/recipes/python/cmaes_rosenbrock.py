"""cmaes_rosenbrock.py - the comparison behind the guide's "Where a GA is
the wrong tool": a covariance-matrix adaptation evolution strategy (DEAP's
CMA-ES) on the 10-dimensional Rosenbrock function at the budget of the
real-valued recipe (100 000 evaluations), ten seeds.

    python3 examples/recipes/python/cmaes_rosenbrock.py [--evaluations N] [--seeds N]

It needs DEAP (Debian's python3-deap), which nothing else here needs, so
no test runs it.  The start is a uniform point of [-2.048, 2.048]^10, the
domain of the recipe's genes (recipe_real_function --option 2), with step
size 1 and DEAP's default offspring count (10 for 10 dimensions); the
strategy itself is unbounded.  A run stops early once its step size has
shrunk below 1e-100 (its samples are then one point in double precision:
going on only breaks the covariance update).  Each seed's line gives the
evaluations spent; the last line is the recipes' outcome line.
"""

import argparse
import statistics

import numpy
from deap import base, cma, creator

DIMENSIONS = 10


def rosenbrock(x):
    return sum(100.0 * (x[i + 1] - x[i] * x[i]) ** 2 + (1.0 - x[i]) ** 2
               for i in range(len(x) - 1))


def run(seed, evaluations):
    numpy.random.seed(seed)
    centroid = numpy.random.uniform(-2.048, 2.048, DIMENSIONS)
    strategy = cma.Strategy(centroid=list(centroid), sigma=1.0)
    best, spent = float("inf"), 0
    while spent + strategy.lambda_ <= evaluations:
        population = strategy.generate(creator.Individual)
        for individual in population:
            value = rosenbrock(individual)
            individual.fitness.values = (value,)
            best = min(best, value)
        spent += len(population)
        if strategy.sigma * float(numpy.sqrt(max(strategy.diagD))) < 1e-100:
            break
        strategy.update(population)
    return best, spent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--evaluations", type=int, default=100000)
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--first-seed", type=int, default=1)
    args = parser.parse_args()
    creator.create("FitnessMin", base.Fitness, weights=(-1.0,))
    creator.create("Individual", list, fitness=creator.FitnessMin)
    outcome = []
    for seed in range(args.first_seed, args.first_seed + args.seeds):
        best, spent = run(seed, args.evaluations)
        outcome.append(best)
        print("  seed %d: %.3g after %d evaluations" % (seed, best, spent), flush=True)
    outcome.sort()
    print("best %.3g, median %.3g, worst %.3g over %d seeds (optimum 0)"
          % (outcome[0], statistics.median(outcome), outcome[-1], len(outcome)))


if __name__ == "__main__":
    main()
