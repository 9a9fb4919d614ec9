"""recipe.py - what the Python recipes share: the twin of ../recipe.h.

Each recipe of docs/guide.md is a Problem with breeding settings that work
for it.  This module holds the rest, as the C recipes have it: every
breeding setting with its command-line flag (the same flags), the host's
generation loop with its handling of StatusCannotScale, and a run over
several seeds that prints the same lines as the C recipe, ending with

    best B, median M, worst W over N seeds (optimum O)

The recipes evaluate a whole generation at once (numpy) where the C ones
go individual by individual, with the same arithmetic in the same order,
so the same flags print the same digits as the C program: the library
draws the same numbers for the same seed, and the recipes' own arithmetic
is exact (integers, or IEEE double operations only).
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "bindings", "python"))
import numpy  # noqa: E402
import tesmo32  # noqa: E402


def f32(value):
    """value rounded to single precision, as the C recipes store settings."""
    return struct.unpack("f", struct.pack("f", value))[0]


# Flag, field, kind ("int" with its bounds, or "float"), as in recipe.h.
FLAGS = [
    ("--seeds", "seeds", (1, 1000)),
    ("--first-seed", "first_seed", (-32768, 32767 - 1000)),
    ("--population", "population", (4, 2000)),
    ("--strategy", "strategy", (-32768, 32767)),
    ("--enum-kind", "enum_kind", (-32768, 32767)),
    ("--restart-after", "restart_after", (-32768, 32767)),
    ("--option", "option", (0, 9)),
    ("--verbose", "verbose", (0, 1000000)),
    ("--islands", "islands", (1, 64)),
    ("--migration-interval", "migration_interval", (1, 1000000)),
    ("--migrants", "migrants", (0, 1000)),
    ("--gap", "gap", None),
    ("--scaling", "scaling", None),
    ("--crossover", "crossover", None),
    ("--mutation", "mutation", None),
    ("--enum-crossover", "enum_crossover", None),
    ("--enum-mutation", "enum_mutation", None),
    ("--diversity", "diversity", None),
    ("--amplitude", "amplitude", None),
    ("--restart-rate", "restart_rate", None),
    ("--evaluations", "evaluations", (4, 1e9)),
]


class Settings:
    """Every breeding setting, the budget and the recipe's own switch
    (the fields of recipe.h's Settings)."""

    def __init__(self, **fields):
        self.evaluations, self.seeds, self.first_seed, self.population = 0, 10, 1, 100
        self.strategy, self.gap, self.scaling = 1, 1.0, 2.0
        self.crossover, self.mutation = 0.8, 0.02
        self.enum_kind, self.enum_crossover, self.enum_mutation = 1, 0.7, 0.0
        self.diversity = self.amplitude = 0.0
        self.restart_after, self.restart_rate = 32767, 0.01
        self.option = self.verbose = 0
        self.islands, self.migration_interval, self.migrants = 1, 50, 2
        self.input = None
        self.enum_mutation_given = False
        for name, value in fields.items():
            if not hasattr(self, name):
                raise AttributeError(name)
            setattr(self, name, value)

    def copy(self):
        return Settings(**vars(self))


class Problem:
    """A recipe's problem: name, title, what --option means, the optimum,
    whether the objective is minimised, the format of its values, and
    what --input reads (None: no such flag).  A subclass provides
    declare(population, settings) and evaluate(population, settings), the
    objective of every individual (a float64 vector, one per individual;
    it may store individuals back in a better form); prepare(settings),
    called once the flags are read, may read the input and derive
    settings from it, returning False to stop."""

    name = title = option_help = ""
    optimum = 0.0
    minimise = True
    format = "%.0f"
    input_help = None

    def prepare(self, settings):
        return True

    def declare(self, pop, settings):
        raise NotImplementedError

    def evaluate(self, pop, settings):
        raise NotImplementedError


def apply_settings(pop, s):
    """The settings of the recipe, in the library's five setters."""
    pop.set_strategy(s.strategy, s.gap, s.scaling)
    pop.set_operators(1, s.crossover, s.mutation)
    pop.set_enum_operators(s.enum_kind, s.enum_crossover, s.enum_mutation)
    pop.set_diversity(s.diversity, s.amplitude)
    pop.set_extinction(s.restart_after, s.restart_rate)


def run_seed(problem, s, seed):
    """One run; returns the best objective seen in any generation and the
    evaluation (counted from 1) that first reached it.  (With strategy 1
    the best individual always survives; with strategy 0 it can be bred
    away, so the host keeps its own record of the best.)"""
    sign = -1.0 if problem.minimise else 1.0
    generations = s.evaluations // s.population
    best_seen, improved_at, refused = None, 0, 0
    tesmo32.set_seed(seed)
    with tesmo32.Population(s.population) as pop:
        problem.declare(pop, s)
        apply_settings(pop, s)
        for g in range(generations):
            objective = numpy.asarray(problem.evaluate(pop, s), dtype=numpy.float64)
            # The first individual with the best value of the generation,
            # as the C loop finds it going through them in order.
            signed = sign * objective
            first = int(numpy.argmax(signed))
            if best_seen is None or signed[first] > sign * best_seen:
                best_seen = float(objective[first])
                improved_at = g * s.population + first + 1
            pop.fitness = signed.astype(numpy.float32)
            if s.verbose and g % s.verbose == 0:
                _, fitness = pop.best()
                print("  seed %d generation %d: best of generation %s, best so far %s"
                      % (seed, g, problem.format % (sign * fitness),
                         problem.format % best_seen))
            # StatusCannotScale: every fitness is the same (the population
            # has converged onto one individual), or one is not finite.
            # With an extinction threshold each refused call still counts
            # as a generation without progress, so calling again soon
            # restarts the population from its best individual; without
            # one the run can only stop.
            try:
                pop.reproduce()
            except tesmo32.TesmoError as error:
                if error.status != tesmo32.StatusCannotScale:
                    raise
                refused += 1
                if s.restart_after < 32767:
                    continue
                print("  seed %d: converged at generation %d (StatusCannotScale), no restart set"
                      % (seed, g))
                break
    if refused and s.restart_after < 32767:
        print("  seed %d: %d call%s refused with StatusCannotScale, counted towards a restart"
              % (seed, refused, "" if refused == 1 else "s"))
    return best_seen, improved_at


def _ranking(fitness):
    """Individuals fittest first: larger fitness, a NaN below every number,
    then the lower index (recipe_islands.h's fitter_first)."""
    return sorted(range(len(fitness)),
                  key=lambda i: (fitness[i] != fitness[i], -fitness[i] if fitness[i] == fitness[i]
                                 else 0.0, i))


def _migrate(islands, m):
    """Ring migration from snapshots: island j's m least fit (least fit
    first) take copies of island j - 1's m fittest (fittest first), each
    immigrant's genes and fitness written over its target alone with the
    single-individual Puts, so that every other individual keeps its codes
    (recipe_islands.h's migrate)."""
    shots = []
    for pop in islands:
        params = pop.params()
        shots.append({
            "fitness": pop.fitness.copy(),
            "values": [pop.chromosome_vector(c).copy() for c in range(params.chromosomes)],
            "symbols": [pop.enum_matrix(e).copy() for e in range(params.enums)]})
        shots[-1]["ranking"] = _ranking(shots[-1]["fitness"].tolist())
    n = len(shots[0]["fitness"])
    for j, pop in enumerate(islands):
        source, target = shots[j - 1], shots[j]
        for t in range(m):
            a, b = source["ranking"][t], target["ranking"][n - 1 - t]
            for c, theirs in enumerate(source["values"]):
                pop.put_chromosome(b, c, float(theirs[a]))
            for e, theirs in enumerate(source["symbols"]):
                pop.put_enum(b, e, theirs[a])
            pop.put_fitness(b, float(source["fitness"][a]))


def run_islands(problem, s, seed, images=None):
    """One run on s.islands islands, with the budget of a plain run
    (recipe_islands.h's run_islands): the best objective seen on any island
    and the evaluation, over all islands in island order, that first
    reached it.  images, a list, receives every island's final image, in
    island order (check_islands.py compares them with the runner's)."""
    sign = -1.0 if problem.minimise else 1.0
    count, n = s.islands, s.population
    generations = s.evaluations // (n * count)
    best_seen, improved_at = None, 0
    islands, states = [], []
    try:
        for k in range(count):
            # (uint32)(int32)seed + k * 2654435769, as a signed 32-bit value
            bits = (seed + k * 2654435769) & 0xFFFFFFFF
            tesmo32.set_gen_state(bits - (1 << 32) if bits >= 1 << 31 else bits)
            islands.append(tesmo32.Population(n))
            problem.declare(islands[-1], s)
            apply_settings(islands[-1], s)
            states.append(tesmo32.get_gen_state())
        for g in range(generations):
            for k, pop in enumerate(islands):
                signed = sign * numpy.asarray(problem.evaluate(pop, s), dtype=numpy.float64)
                first = int(numpy.argmax(signed))
                if best_seen is None or signed[first] > sign * best_seen:
                    best_seen = float(sign * signed[first])
                    improved_at = (g * count + k) * n + first + 1
                pop.fitness = signed.astype(numpy.float32)
            if s.migrants > 0 and count > 1 and g > 0 and g % s.migration_interval == 0:
                _migrate(islands, s.migrants)
            refused = 0
            for k, pop in enumerate(islands):
                tesmo32.set_gen_state(states[k])
                try:
                    pop.reproduce()
                except tesmo32.TesmoError as error:
                    if error.status != tesmo32.StatusCannotScale:
                        raise
                    refused += 1
                states[k] = tesmo32.get_gen_state()
            if refused == count and s.restart_after == 32767:
                print("  seed %d: every island converged at generation %d (StatusCannotScale), "
                      "no restart set" % (seed, g))
                break
        if images is not None:
            images.extend(pop.save() for pop in islands)
    finally:
        for pop in islands:
            pop.kill()
    return best_seen, improved_at


def usage(problem, d):
    print("usage: %s.py [options]\n"
          "%s, with the settings of its recipe in docs/guide.md.\n"
          "Runs --seeds seeds and prints the best, median and worst outcome.\n"
          "The flags are those of the C recipe, recipe_%s.\n"
          % (problem.name, problem.title, problem.name))
    for flag, field, _ in FLAGS:
        print("  %-19s (default %s)" % (flag + " N", "%g" % getattr(d, field)))
    print("  --option K: %s" % problem.option_help)
    if problem.input_help:
        print("  --input FILE        %s" % problem.input_help)


def _number(flag, text, bounds):
    try:
        value = float(text)
    except (TypeError, ValueError):
        value = None
    lo, hi = bounds if bounds else (-1e30, 1e30)
    if value is None or not lo <= value <= hi:
        sys.exit("%s takes a number from %g to %g, not %r" % (flag, lo, hi, text))
    return value


def parse(problem, s, argv):
    """The flags over the recipe's defaults (recipe.h's recipe_main)."""
    by_flag = {flag: (field, bounds) for flag, field, bounds in FLAGS}
    k = 0
    while k < len(argv):
        flag = argv[k]
        value = argv[k + 1] if k + 1 < len(argv) else None
        if flag == "--help":
            usage(problem, s)
            sys.exit(0)
        if flag == "--input" and problem.input_help:
            if value is None:
                sys.exit("--input needs a file")
            s.input = value
        elif flag in by_flag:
            field, bounds = by_flag[flag]
            number = _number(flag, value, bounds)
            if bounds:  # the integer settings
                setattr(s, field, int(number))
            else:
                setattr(s, field, f32(number))
            if field == "enum_mutation":
                s.enum_mutation_given = True
        else:
            sys.exit("unknown option %r; try --help" % flag)
        k += 2
    return s


def recipe_main(problem, s, argv=None):
    """Parses the flags, runs every seed and prints the outcome."""
    for name in ("gap", "scaling", "crossover", "mutation", "enum_crossover", "enum_mutation",
                 "diversity", "amplitude", "restart_rate"):
        setattr(s, name, f32(getattr(s, name)))
    s = parse(problem, s, sys.argv[1:] if argv is None else argv)
    if s.evaluations < s.population:
        s.evaluations = s.population
    if 2 * s.migrants > s.population:
        sys.exit("--migrants takes at most half the population")
    if not problem.prepare(s):
        return 1
    print("%s: %s" % (problem.name, problem.title))
    generations = s.evaluations // (s.population * s.islands)
    print("  population %d, %d generations (%d evaluations), strategy %d gap %g scaling %g,\n"
          "  crossover %g mutation %g, enum kind %d crossover %g mutation %g,\n"
          "  diversity %g amplitude %g, restart after %d at rate %g, option %d"
          % (s.population, generations, generations * s.population * s.islands,
             s.strategy, s.gap, s.scaling,
             s.crossover, s.mutation, s.enum_kind, s.enum_crossover, s.enum_mutation,
             s.diversity, s.amplitude, s.restart_after, s.restart_rate, s.option))
    if s.islands > 1:
        print("  %d islands of %d (%d generations each), every %d generations the %d fittest\n"
              "  to the next island in a ring"
              % (s.islands, s.population, generations, s.migration_interval, s.migrants))
    outcome = []
    for seed in range(s.first_seed, s.first_seed + s.seeds):
        run = run_islands if s.islands > 1 else run_seed
        best, improved_at = run(problem, s, seed)
        outcome.append(best)
        print("  seed %d: %s, last improved at evaluation %d"
              % (seed, problem.format % best, improved_at), flush=True)
    outcome.sort(reverse=not problem.minimise)  # best first
    n = len(outcome)
    median = (outcome[(n - 1) // 2] + outcome[n // 2]) / 2.0  # an even count: the middle two
    optimum = "unknown" if problem.optimum != problem.optimum else problem.format % problem.optimum
    print("best %s, median %s, worst %s over %d seed%s (optimum %s)"
          % (problem.format % outcome[0], problem.format % median, problem.format % outcome[-1],
             n, "" if n == 1 else "s", optimum))
    return 0
