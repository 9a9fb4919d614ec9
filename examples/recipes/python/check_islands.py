"""check_islands.py - a recipe's island run equals tesmo32.islands.evolve.

    python3 examples/recipes/python/check_islands.py RECIPE [flags of the recipe]

Runs the recipe (ordering, subset or real_function) with its flags, which
must include --islands I > 1, and for every seed runs the same problem and
settings once more through tesmo32.islands.evolve (every island in this
process, ring topology, the recipe's interval and migrant count), then
checks that both give

- the same best value: the recipe's best objective seen, as the fitness it
  was put as (single precision), against the best of the runner's records
  of the same generations;
- the same final populations, bit for bit: the recipe's final images,
  evaluated once more as the runner evaluates its last generation (the
  recipe breeds after its last evaluation; the runner evaluates after its
  last breeding), against the runner's final images.

Both follow docs/guide.md's "Islands" protocol; the recipe's output is
printed as usual, and the C recipe prints the same lines (the recipes'
twin tests), so the C recipe's runs are the runner's too.  Exits with 0
when every seed agrees.
"""

import importlib
import sys

import numpy

import recipe
import tesmo32
import tesmo32.islands


class GenesView:
    """A Genes record (the runner's fitness argument) seen as the few
    Population methods the recipes' evaluate calls; the puts write into
    the record (and set stored), which the runner then puts back."""

    def __init__(self, genes):
        self.genes = genes
        self.size = len(genes.chromosomes)
        self.stored = False

    def chromosome_vector(self, c):
        return numpy.ascontiguousarray(self.genes.chromosomes[:, c])

    def put_chromosome_vector(self, c, values):
        self.genes.chromosomes[:, c] = values
        self.stored = True

    def enum_matrix(self, e):
        return self.genes.enums[e]

    def put_enum_matrix(self, e, values):
        self.genes.enums[e][...] = values
        self.stored = True


def stores_back(problem, s):
    """Whether the recipe's evaluate stores its individuals back (a repair,
    the standard form of tours): then the runner must put the genes back
    after the fitness (put_genes=True); otherwise it must not, since its
    whole-population Puts would round 32-bit codes through their floats."""
    pop = tesmo32.Population(s.population)
    try:
        problem.declare(pop, s)
        view = GenesView(pop.genes())
        problem.evaluate(view, s)
        return view.stored
    finally:
        pop.kill()


def signed_fitness(problem, s, objective):
    sign = -1.0 if problem.minimise else 1.0
    return (sign * numpy.asarray(objective, dtype=numpy.float64)).astype(numpy.float32)


def runner(problem, s, seed):
    """The recipe's run through tesmo32.islands.evolve, generations as the
    recipe's (each breeds that many)."""
    def make_island(i):
        pop = tesmo32.Population(s.population)
        problem.declare(pop, s)
        recipe.apply_settings(pop, s)
        return pop

    def fitness(genes):
        return signed_fitness(problem, s, problem.evaluate(GenesView(genes), s))

    return tesmo32.islands.evolve(
        make_island, fitness, islands=s.islands, interval=s.migration_interval,
        migrants=s.migrants, topology="ring", seed=seed,
        generations=s.evaluations // (s.population * s.islands),
        put_genes=stores_back(problem, s), progress=False)


def evaluated(problem, s, images):
    """The recipe's final images after one more evaluation, as the runner's
    last generation is evaluated (genes stored back, fitness put)."""
    out = []
    for image in images:
        pop = tesmo32.Population.load(image)
        try:
            pop.fitness = signed_fitness(problem, s, problem.evaluate(pop, s))
            out.append(pop.save())
        finally:
            pop.kill()
    return out


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    module = importlib.import_module(argv[1])
    failures = []
    run_islands = recipe.run_islands

    def checked(problem, s, seed):
        checked.runs += 1
        images = []
        best, improved_at = run_islands(problem, s, seed, images)
        result = runner(problem, s, seed)
        generations = s.evaluations // (s.population * s.islands)
        want = numpy.float32(-best if problem.minimise else best)
        got = max(r.best for r in list(result.logbook)[:generations])
        if result.generations != generations or numpy.float32(got) != want:
            failures.append("seed %d: best %r after %d generations, the runner's %r after %d"
                            % (seed, float(want), generations, got, result.generations))
        for i, (a, b) in enumerate(zip(evaluated(problem, s, images), result.images)):
            if a != b:
                failures.append("seed %d: island %d's final image differs" % (seed, i))
        return best, improved_at

    checked.runs = 0
    recipe.run_islands = checked
    sys.argv = [argv[1] + ".py"] + argv[2:]
    try:
        module.main()
    finally:
        recipe.run_islands = run_islands
    if not checked.runs:
        failures.append("no island run: the flags need --islands 2 or more")
    for line in failures:
        print(line, file=sys.stderr)
    if failures:
        return 1
    print("the island runs equal tesmo32.islands.evolve's")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
