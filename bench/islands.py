"""islands.py - the island runner's figures (docs/guide.md and docs/hosts.md,
"Islands"): throughput by placement, solution quality against one
population, and the cost of migration and of the generator switch.

    TESMO32_LIBRARY=build/linux/bin/libtesmo32.so \\
        python3 bench/islands.py throughput [--rounds 3] [--generations 12]
    ... python3 bench/islands.py quality [--seeds 10] [--jobs 8]
    ... python3 bench/islands.py cost [--rounds 5]

throughput: generations per second of 8 islands of 2000 with a pool of
1000 (16-bit codes; a vectorised sphere as the fitness) in this process,
on 1, 2, 4 and 8 worker processes and on a Dask LocalCluster of 4, the rows
of each round taken one after another (the machine drifts; compare within
a round); the rate is timed from generation 1 to the last, so creation is
left out.  quality: kroA100 (TSPLIB, optimum 21282) and the 20-dimensional
Rastrigin recipe, best/median/worst over the seeds of 8 islands against one
population of the same total size and the same evaluations.  cost: one
generation of the throughput run in this process against one migration
of its islands (ranking, emigrants, receiving; ring and full), and the
generator switch (set_gen_state and get_gen_state) per
island and generation.  Needs numpy, and distributed for the Dask row.
"""

import argparse
import concurrent.futures
import os
import statistics
import sys
import time
import timeit

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bindings", "python"))
sys.path.insert(0, HERE)
import tesmo32  # noqa: E402
import tesmo32.islands as islands  # noqa: E402

# --- throughput ------------------------------------------------------------

SIZE, POOL = 2000, 1000


def make_big_island(i):
    pop = tesmo32.Population(SIZE)
    pop.make_pool(POOL, -5.12, 5.12, resolution=2)
    pop.set_strategy(1, generation_gap=0.9)
    pop.set_operators(1, crossover=0.8, mutation=0.001)
    return pop


def sphere(genes):
    x = genes.pools[0]
    return -numpy.einsum("ij,ij->i", x, x)


def timed_run(executor, generations, interval=10, migrants=2):
    """Generations per second from generation 1 to the last."""
    stamps = {}

    def stamp(logbook, record):
        stamps[record.generation] = time.perf_counter()
        return False

    islands.evolve(make_big_island, sphere, islands=8, interval=interval, migrants=migrants,
                   seed=11, generations=generations, executor=executor, callback=stamp,
                   progress=False)
    return (generations - 1) / (stamps[generations] - stamps[1])


def throughput(args):
    from distributed import Client, LocalCluster
    placements = ["here", "p1", "p2", "p4", "p8", "dask4"]
    rates = {p: [] for p in placements}
    for r in range(args.rounds):
        for p in placements:
            if p == "here":
                rate = timed_run(None, args.generations)
            elif p.startswith("p"):
                with concurrent.futures.ProcessPoolExecutor(int(p[1:])) as ex:
                    rate = timed_run(ex, args.generations)
            else:
                with LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
                        Client(cluster) as client:
                    rate = timed_run(client, args.generations)
            rates[p].append(rate)
            print("round %d %-6s %.3f generations/s" % (r, p, rate), flush=True)
    print("\nplacement  generations/s (median, min..max)  ratio to p1 within a round "
          "(median, min..max)")
    for p in placements:
        ratios = [a / b for a, b in zip(rates[p], rates["p1"])]
        print("%-8s %7.3f (%.3f..%.3f)   %5.2f (%.2f..%.2f)"
              % (p, statistics.median(rates[p]), min(rates[p]), max(rates[p]),
                 statistics.median(ratios), min(ratios), max(ratios)))


# --- quality ---------------------------------------------------------------

def _kroa100():
    path = os.path.join(HERE, "..", "examples", "data", "kroA100.tsp")
    points = []
    with open(path) as f:
        inside = False
        for line in f:
            if line.startswith("NODE_COORD_SECTION"):
                inside = True
            elif line.startswith("EOF"):
                break
            elif inside and line.strip():
                _, x, y = line.split()
                points.append((float(x), float(y)))
    xy = numpy.array(points)
    d = numpy.sqrt(((xy[:, None, :] - xy[None, :, :]) ** 2).sum(axis=2))
    return numpy.floor(d + 0.5).astype(numpy.int64)  # TSPLIB's EUC_2D


_distance = None


def tour_fitness(genes):
    """Minus the TSPLIB length of every tour, each stored back in standard
    form (the runner puts the genes back: put_genes=True)."""
    global _distance
    if _distance is None:
        _distance = _kroa100()
    t = tesmo32.standard_form(genes.enums[0], first=0).astype(numpy.int64)
    return -_distance[t, numpy.roll(t, -1, axis=1)].sum(axis=1).astype(numpy.float64)


def make_tour(size):
    pop = tesmo32.Population(size)
    pop.make_enum(100, 100, kind=1)
    pop.set_strategy(1, generation_gap=0.8, scaling=2.0)
    pop.set_enum_operators(1, crossover=1.0, mutation=0.0038)  # 0.38 / n
    pop.set_extinction(50, 0.01)
    return pop


def rastrigin_fitness(genes):
    x = genes.chromosomes.astype(numpy.float64)
    return -(200.0 + (x * x - 10.0 * numpy.cos(2.0 * numpy.pi * x)).sum(axis=1))


def make_real(size):
    pop = tesmo32.Population(size)
    for _ in range(20):
        pop.make_chromosome(-5.12, 5.12, resolution=2)
    pop.set_strategy(1, generation_gap=0.9, scaling=2.0)
    pop.set_operators(1, crossover=0.8, mutation=0.003)
    pop.set_diversity(0.2, 0.1)
    pop.set_extinction(50, 0.01)
    return pop


# make_island functions must be module-level for worker processes.
def tour_island_100(i):
    return make_tour(100)


def tour_single_800(i):
    return make_tour(800)


def real_island_20(i):
    return make_real(20)


def real_single_160(i):
    return make_real(160)


STUDIES = {
    # name: (islands' maker, one population's maker, fitness, islands, generations)
    "kroA100": (tour_island_100, tour_single_800, tour_fitness, 8, 5000),  # 4 000 000
    "rastrigin20": (real_island_20, real_single_160, rastrigin_fitness, 8, 625),  # 100 000
    "rastrigin20-short": (real_island_20, real_single_160, rastrigin_fitness, 8, 125),
}


def quality_run(study, kind, seed):
    island_maker, single_maker, fitness, count, generations = STUDIES[study]
    put = fitness is tour_fitness
    if kind == "islands":
        result = islands.evolve(island_maker, fitness, islands=count, interval=10, migrants=2,
                                seed=seed, generations=generations, progress=False,
                                put_genes=put)
    else:
        result = islands.evolve(single_maker, fitness, islands=1, seed=seed,
                                generations=generations, progress=False, put_genes=put)
    return study, kind, seed, -result.best.fitness


def quality(args):
    jobs = [(s, k, seed) for s in STUDIES for k in ("islands", "single")
            for seed in range(1, args.seeds + 1)]
    found = {}
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as ex:
        for study, kind, seed, value in ex.map(quality_run, *zip(*jobs)):
            found.setdefault((study, kind), []).append(value)
    for (study, kind), values in sorted(found.items()):
        values.sort()
        print("%-12s %-8s best %.6g median %.6g worst %.6g over %d seeds"
              % (study, kind, values[0], statistics.median(values), values[-1], len(values)))


# --- cost ------------------------------------------------------------------

def _migration_seconds(group, topology):
    """One migration of a group's islands, ranking included: emigrants
    from every island, then every island receives (docs/guide.md)."""
    held = group._islands
    start = time.perf_counter()
    for island in held.values():
        island.ranking = None
    packets = {i: group._emigrants(island, 2) for i, island in held.items()}
    for j, island in held.items():
        sources = [(j - 1) % len(held)] if topology == "ring" else [i for i in held if i != j]
        group._receive(island, [packets[i] for i in sources])
    return time.perf_counter() - start


def cost(args):
    generation, ring, full = [], [], []
    for _ in range(args.rounds):
        generation.append(1.0 / timed_run(None, args.generations, interval=1, migrants=0))
        group = islands.IslandGroup(make_big_island, sphere, list(range(8)), 11)
        try:
            group.step()
            ring.append(_migration_seconds(group, "ring"))
            full.append(_migration_seconds(group, "full"))
        finally:
            group.close()
    without = generation
    print("generation of 8 islands, 2000 x pool 1000, here: %.1f ms (%.1f..%.1f)"
          % (1e3 * statistics.median(without), 1e3 * min(without), 1e3 * max(without)))
    for name, values, count in (("ring", ring, 2), ("full", full, 14)):
        print("migration, %s (%d migrants into each island): %.2f ms (%.2f..%.2f), "
              "%.2f %% of a generation"
              % (name, count, 1e3 * statistics.median(values), 1e3 * min(values),
                 1e3 * max(values), 100 * statistics.median(values) / statistics.median(without)))
    state = tesmo32.get_gen_state()
    pair = [timeit.timeit(lambda: (tesmo32.set_gen_state(state), tesmo32.get_gen_state()),
                          number=100000) / 100000 for _ in range(args.rounds)]
    print("generator switch (set_gen_state + get_gen_state): %.2f us (%.2f..%.2f); "
          "8 islands x 1 switch per generation = %.4f %% of a generation"
          % (1e6 * statistics.median(pair), 1e6 * min(pair), 1e6 * max(pair),
             100 * 8 * statistics.median(pair) / statistics.median(without)))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=["throughput", "quality", "cost"])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--generations", type=int, default=12)
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=8)
    args = parser.parse_args(argv)
    {"throughput": throughput, "quality": quality, "cost": cost}[args.what](args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
