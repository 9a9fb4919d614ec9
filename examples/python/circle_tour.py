"""circle_tour.py - the shortest tour through 20 cities on a circle, found
with the Python binding.  The optimum is the polygon; the script stops when
it gets there and exits with 0, or with 1 if 1000 generations were not
enough.

    TESMO32_LIBRARY=build/linux/bin/libtesmo32.so python3 examples/python/circle_tour.py

Without TESMO32_LIBRARY the binding looks in the build tree.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "bindings", "python"))
import tesmo32  # noqa: E402

CITIES = 20
# The city at angle k is city k * 7 % 20, so that the numbering is no hint.
order_by_angle = [k * 7 % CITIES for k in range(CITIES)]
x, y = [0.0] * CITIES, [0.0] * CITIES
for k, city in enumerate(order_by_angle):
    x[city] = 100.0 * math.cos(2 * math.pi * k / CITIES)
    y[city] = 100.0 * math.sin(2 * math.pi * k / CITIES)
optimum = tesmo32.tour_length(order_by_angle, x, y)


def canonical(tour):
    """The same tour starting at city 0, heading for its lower neighbour, so
    that the mapped crossover, which works position by position, compares
    like with like."""
    at = tour.index(0)
    step = 1 if tour[(at + 1) % CITIES] < tour[at - 1] else -1
    return [tour[(at + k * step) % CITIES] for k in range(CITIES)]


tesmo32.set_seed(2024)
points = tesmo32.Points(x, y)                          # converted to C arrays once
with tesmo32.Population(100) as pop:
    tour = pop.make_enum(CITIES, CITIES, kind=1)      # one permutation each
    pop.set_enum_operators(kind=1, crossover=0.9, mutation=0.02)  # mapped, swaps
    pop.set_strategy(1, generation_gap=0.8)            # the best 20% survive
    pop.set_extinction(10, 0.02)                       # restart when stuck

    for generation in range(1001):
        # The whole generation in three calls: every tour out, every tour
        # and every fitness back.
        tours = [canonical(list(t)) for t in pop.enum_matrix(tour)]
        pop.put_enum_matrix(tour, tours)
        lengths = points.tour_lengths(tours)
        pop.fitness = [-length for length in lengths]
        best, fitness = pop.best()
        if generation % 25 == 0 or -fitness - optimum < 1e-3:
            print("generation %4d: best %.4f, optimum %.4f" % (generation, -fitness, optimum))
        if -fitness - optimum < 1e-3:
            print("optimum reached:", pop.get_enum(best, tour))
            sys.exit(0)
        pop.reproduce()

print("optimum not reached")
sys.exit(1)
