"""problems.py - the island runs of the tests, the same as examples/c/islands.c
makes them: "tour", a closed tour through 30 points (an enum chromosome of
distinct symbols; fitness minus its length), and "pool", 10 values in
[-5.12, 5.12] (fitness minus the squared distance to (1, ..., 1), summed in
double precision in element order, as the C host sums it).  Island 3 alone
restarts after 2 generations without progress.  Every function is at module
level, so worker processes and Dask workers can import it.
"""

import tesmo32

CITIES = 30
POOL_LENGTH = 10
SIZE = 20
RESTART_ISLAND = 3

_points = None


def _tour_points():
    global _points
    if _points is None:
        _points = tesmo32.Points([float((k * 37) % 101) for k in range(CITIES)],
                                 [float((k * 59) % 103) for k in range(CITIES)])
    return _points


def _finish(population, i):
    population.set_strategy(1, generation_gap=0.9, scaling=2.0)
    if i == RESTART_ISLAND:  # read at each call: a test turns it off
        population.set_extinction(2, 0.1)
    return population


def make_tour_island(i, size=SIZE):
    population = tesmo32.Population(size)
    population.make_enum(CITIES, CITIES, kind=1)
    population.set_enum_operators(1, crossover=0.7, mutation=0.05)
    return _finish(population, i)


def make_pool_island(i, size=SIZE):
    population = tesmo32.Population(size)
    population.make_pool(POOL_LENGTH, -5.12, 5.12, resolution=2)
    population.set_operators(1, crossover=0.8, mutation=0.01)
    return _finish(population, i)


def make_no_island(i):
    """make_tour_island, but island 4 cannot be made."""
    if i == 4:
        raise RuntimeError("no island 4")
    return make_tour_island(i)


def tour_fitness(genes):
    lengths = _tour_points().tour_lengths(genes.enums[0])
    return [-float(v) for v in lengths]


def standard_tour_fitness(genes):
    """tour_fitness of the tours in standard form, stored back into the
    matrix (the runner puts them back with put_genes=True)."""
    tesmo32.standard_form(genes.enums[0], first=0)
    return tour_fitness(genes)


def pool_fitness(genes):
    out = []
    for row in genes.pools[0]:
        total = 0.0
        for x in (row.tolist() if hasattr(row, "tolist") else row):
            d = float(x) - 1.0
            total += d * d
        out.append(-total)
    return out



def flat_fitness(genes):
    """The same fitness for everyone: the library cannot scale it."""
    return [1.0] * len(genes.pools[0])


PROBLEMS = {"tour": (make_tour_island, tour_fitness), "pool": (make_pool_island, pool_fitness)}
