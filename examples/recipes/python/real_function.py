"""real_function.py - the real-valued recipe in Python, the twin of
../real_function.c: the 20-dimensional Rastrigin function over
[-5.12, 5.12]^20, minimum 0, with the same settings, flags and output lines
as recipe_real_function.

    python3 examples/recipes/python/real_function.py [--seeds 3] [--option 1] ...

One 16-bit real chromosome per coordinate; each generation the host reads
every coordinate of every individual with one call per coordinate
(chromosome_vector) and evaluates the whole generation at once.  --option 1
uses 32-bit codes; --option 2 and 3 minimise the 10-dimensional Rosenbrock
function over [-2.048, 2.048]^10 instead (16- and 32-bit codes).
"""

import sys

import numpy

import recipe

RASTRIGIN_DIMENSIONS, ROSENBROCK_DIMENSIONS = 20, 10


def cos_turns(t):
    """cos(2 pi t) from additions, multiplications and divisions only, as
    real_function.c computes it (the C library's cosine differs in its last
    bit between systems): t reduced to [-1/2, 1/2], the Taylor series
    summed to x^32 / 32!."""
    two_pi = 6.283185307179586476925286766559
    x = two_pi * (t - numpy.floor(t + 0.5))
    x2 = x * x
    total = numpy.ones_like(x)
    term = numpy.ones_like(x)
    for k in range(2, 33, 2):
        term = -term * x2 / float(k * (k - 1))
        total = total + term
    return total


class RealFunction(recipe.Problem):
    name = "real_function"
    title = "20-dimensional Rastrigin function, minimum 0"
    option_help = "0, 1: Rastrigin with 16-bit, 32-bit codes; 2, 3: Rosenbrock 10-D, the same"
    optimum = 0.0
    minimise = True
    format = "%.3g"

    @staticmethod
    def rosenbrock(s):
        return s.option >= 2

    def prepare(self, s):
        if self.rosenbrock(s):
            self.title = "10-dimensional Rosenbrock function, minimum 0"
        return True

    def dimensions(self, s):
        return ROSENBROCK_DIMENSIONS if self.rosenbrock(s) else RASTRIGIN_DIMENSIONS

    def declare(self, pop, s):
        upper = 2.048 if self.rosenbrock(s) else 5.12
        for _ in range(self.dimensions(s)):
            pop.make_chromosome(lower=-upper, upper=upper, resolution=3 if s.option % 2 else 2)

    def evaluate(self, pop, s):
        n = self.dimensions(s)
        x = [pop.chromosome_vector(c).astype(numpy.float64) for c in range(n)]
        if self.rosenbrock(s):
            total = numpy.zeros(pop.size)
            for c in range(n - 1):
                a, b = x[c + 1] - x[c] * x[c], 1.0 - x[c]
                total = total + (100.0 * a * a + b * b)  # as real_function.c: sum += ...
            return total
        total = numpy.full(pop.size, 10.0 * n)
        for c in range(n):
            total = total + (x[c] * x[c] - 10.0 * cos_turns(x[c]))
        return total


def main():
    s = recipe.Settings(
        evaluations=100000, seeds=10, first_seed=1, population=20,
        strategy=1, gap=0.9, scaling=2.0, crossover=0.8, mutation=0.003,
        enum_kind=1, enum_crossover=0.7,   # enum genes: none here
        diversity=0.2, amplitude=0.1, restart_after=50, restart_rate=0.01, option=0)
    return recipe.recipe_main(RealFunction(), s)


if __name__ == "__main__":
    sys.exit(main())
