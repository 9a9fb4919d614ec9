"""ordering.py - the ordering recipe in Python, the twin of ../ordering.c:
the 76-city tour eil76 of TSPLIB (../eil76.h), optimum 538, with the same
settings, flags and output lines as recipe_ordering.

    python3 examples/recipes/python/ordering.py [--seeds 3] [--input FILE] ...

One enum chromosome of kind 1 holds each tour as a permutation of the
cities.  Each generation the host reads every tour at once (enum_matrix),
puts them in standard form (tesmo32.standard_form: starting at city 0,
heading for the lower-numbered of its two neighbours), stores them back
(put_enum_matrix) and measures them with TSPLIB's length
(Points.tour_lengths(..., rounding="nint")).  --option 0 leaves the tours
as bred; --option 2 also improves every tour by 2-opt moves first.  The
enum mutation follows the number of cities n: 0.38 / n, 0.38 swaps per
offspring, unless --enum-mutation is given.
"""

import sys

import recipe
import tour
import tesmo32

SWAPS = 0.38  # swaps per offspring, the enum mutation's rule (docs/guide.md)

# Published optima of the TSPLIB instances that the guide's studies use.
OPTIMA = {"berlin52": 7542, "eil76": 538, "kroA100": 21282, "ch130": 6110}


def enum_mutation_rule(cities):
    return recipe.f32(SWAPS / cities)


class Ordering(recipe.Problem):
    name = "ordering"
    title = "eil76 (TSPLIB), 76 cities, optimum 538"
    option_help = "1: store every tour back in standard form, 0: leave it as bred, 2: also 2-opt it"
    optimum = 538.0
    minimise = True
    format = "%.0f"
    input_help = "a TSPLIB EUC_2D instance in place of eil76"

    def __init__(self):
        self.set_cities(*tour.eil76())

    def set_cities(self, x, y):
        self.cities = len(x)
        self.points = tesmo32.Points(x, y)
        self.distance = tour.rounded_distances(x, y)

    def prepare(self, s):
        if s.input is None:
            return True
        try:
            name, x, y = tour.read_tsplib(s.input)
        except (OSError, ValueError) as error:
            print(error, file=sys.stderr)
            return False
        self.set_cities(x, y)
        self.optimum = float(OPTIMA.get(name, float("nan")))
        self.title = "%s (TSPLIB file %s), %d cities" % (name, s.input, self.cities)
        if not s.enum_mutation_given:
            s.enum_mutation = enum_mutation_rule(self.cities)
        return True

    def declare(self, pop, s):
        pop.make_enum(self.cities, self.cities, kind=1)  # kind 1: distinct values

    def evaluate(self, pop, s):
        tours = pop.enum_matrix(0)
        if s.option:
            tesmo32.standard_form(tours, first=0)
            if s.option == 2:
                tour.two_opt(tours, self.distance)
                tesmo32.standard_form(tours, first=0)
            pop.put_enum_matrix(0, tours)
        return self.points.tour_lengths(tours, rounding="nint")


def main():
    s = recipe.Settings(
        evaluations=4000000, seeds=10, first_seed=1, population=200,
        strategy=1, gap=0.8, scaling=2.0,
        crossover=0.8, mutation=0.02,          # scalar genes: none here
        enum_kind=1, enum_crossover=1.0,       # mapped crossover
        enum_mutation=enum_mutation_rule(76),
        restart_after=50, restart_rate=0.01, option=1)
    return recipe.recipe_main(Ordering(), s)


if __name__ == "__main__":
    sys.exit(main())
