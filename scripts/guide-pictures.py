"""guide-pictures.py - draw the pictures of docs/guide.md ("Looking at a
run") with the Python package and matplotlib: three runs of the guide's
ordering recipe on TSPLIB kroA100 (examples/data/kroA100.tsp), their
logbooks on one figure, and the best tour found.

    cmake --preset linux && cmake --build --preset linux --target tesmo32
    /usr/bin/python3 scripts/guide-pictures.py [generations]

Needs nothing beyond the package and matplotlib (Debian's
python3-matplotlib).  Writes docs/images/guide-logbook.png and
docs/images/guide-tour.png; the runs are seeded, so the same build draws
the same pictures.  About ten seconds.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bindings", "python"))
import tesmo32  # noqa: E402

SEEDS = (1, 2, 3)


def read_tsp(path):
    """The coordinates of a TSPLIB file's NODE_COORD_SECTION."""
    x, y, inside = [], [], False
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["NODE_COORD_SECTION"]:
                inside = True
            elif words[:1] == ["EOF"]:
                break
            elif inside and len(words) == 3:
                x.append(float(words[1]))
                y.append(float(words[2]))
    return x, y


def run(points, seed, generations):
    """One run of the ordering recipe; (its logbook, its best tour)."""
    cities = len(points)
    tesmo32.set_seed(seed)
    with tesmo32.Population(200) as pop:
        pop.make_enum(cities, cities, kind=1)
        pop.set_strategy(1, generation_gap=0.8)
        pop.set_enum_operators(kind=1, crossover=1.0, mutation=0.38 / cities)
        pop.set_extinction(50, 0.01)

        def fitness(genes):
            tours = tesmo32.standard_form(genes.enums[0])
            pop.put_enum_matrix(0, tours)  # stored back, as the recipe does
            return [-length for length in points.tour_lengths(tours)]

        result = tesmo32.evolve(pop, fitness, generations=generations)
        return result.logbook, pop.get_enum(result.best, 0)


def main(generations=5000):
    x, y = read_tsp(os.path.join(ROOT, "examples", "data", "kroA100.tsp"))
    points = tesmo32.Points(x, y)
    runs = [run(points, seed, generations) for seed in SEEDS]
    folder = os.path.join(ROOT, "docs", "images")
    os.makedirs(folder, exist_ok=True)
    tesmo32.plot.logbooks([book for book, _ in runs], labels=["seed %d" % s for s in SEEDS],
                          negate=True, path=os.path.join(folder, "guide-logbook.png"),
                          title="kroA100, the ordering recipe: three runs")
    best = min(runs, key=lambda r: points.tour_length(r[1]))[1]
    points.plot(best, path=os.path.join(folder, "guide-tour.png"))
    for (book, tour), seed in zip(runs, SEEDS):
        print("seed %d: %d generations, best length %.1f"
              % (seed, book[-1].generation, points.tour_length(tour)))


if __name__ == "__main__":
    main(*(int(a) for a in sys.argv[1:]))
