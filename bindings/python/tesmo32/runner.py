"""tesmo32.evolve: a whole run in one call, for users of DEAP or PyGAD.

    def fitness(genes):                        # every individual at once
        return -points.tour_lengths(genes.enums[0])

    result = tesmo32.evolve(pop, fitness, generations=500, target=-7600)
    print(result.reason, result.best_fitness)
    print(result.logbook)                      # best, mean, std, worst per generation

Each generation the runner reads every gene of every individual with one
call per gene (Population.genes), hands them to the fitness function,
stores the N values it returns with one call, records the statistics and
breeds.  The library calls stay on the caller's thread; a fitness function
may farm its work out (see examples/python/parallel_evaluation.py).
"""

import collections
import math
import sys

from .statuses import StatusCannotScale, TesmoError

#: One generation's statistics of the fitness values the function returned.
Record = collections.namedtuple("Record", "generation best mean std worst")


class Logbook(list):
    """The records of a run, one per evaluated generation, in order."""

    def select(self, *names):
        """The column(s) named, e.g. logbook.select("best", "mean")."""
        columns = [[getattr(record, name) for record in self] for name in names]
        return columns[0] if len(columns) == 1 else tuple(columns)

    def plot(self, ax=None, label=None, path=None, negate=False, title=None):
        """Best, mean and worst against generations, with matplotlib (tesmo32.plot.logbook)."""
        from . import plot
        return plot.logbook(self, ax=ax, label=label, path=path, negate=negate, title=title)

    def __str__(self):
        lines = ["%10s %14s %14s %14s %14s" % Record._fields]
        for r in self:
            lines.append("%10d %14.6g %14.6g %14.6g %14.6g" % r)
        return "\n".join(lines)


#: How a run ended.  reason is "generations" (all were bred), "target"
#: (the best reached the target), "callback" (the callback asked to stop) or
#: "converged" (the fitness values were all equal, so the library could not
#: scale them: StatusCannotScale with extinction off).  generations counts
#: the generations bred; best and best_fitness name the fittest individual
#: of the last evaluated generation, which is still the current one.
EvolveResult = collections.namedtuple(
    "EvolveResult", "reason generations best best_fitness logbook")


def _statistics(values):
    from .buffers import numpy  # None without numpy, or with TESMO32_NUMPY=0
    if numpy is not None:
        v = numpy.asarray(values, dtype=numpy.float64)
        return float(v.max()), float(v.mean()), float(v.std()), float(v.min())
    v = [float(x) for x in values]
    mean = math.fsum(v) / len(v)
    std = math.sqrt(math.fsum((x - mean) ** 2 for x in v) / len(v))
    return max(v), mean, std, min(v)


def evolve(population, fitness, generations=100, target=None, callback=None, progress=None):
    """Run population for up to generations generations.

    fitness(genes) receives a Genes record of every individual's genes
    (numpy matrices, or lists without numpy; see Population.genes) and
    returns the N fitness values, larger being better, in individual order.
    The run stops early when the best value reaches target (>=), when
    callback(population, record) returns a true value, or when the library
    cannot scale the fitness values (all equal) and extinction is off.
    progress: a progress line on stderr; by default when stderr is a
    terminal.  Returns an EvolveResult.
    """
    if progress is None:
        progress = sys.stderr.isatty()
    logbook = Logbook()
    bred = 0
    reason = "generations"
    for generation in range(generations + 1):
        values = fitness(population.genes())
        population.fitness = values
        record = Record(generation, *_statistics(values))
        logbook.append(record)
        if progress:
            sys.stderr.write("\rgeneration %d: best %.6g, mean %.6g, worst %.6g   "
                             % (record.generation, record.best, record.mean, record.worst))
            sys.stderr.flush()
        if target is not None and record.best >= target:
            reason = "target"
            break
        if callback is not None and callback(population, record):
            reason = "callback"
            break
        if generation == generations:
            break
        try:
            population.reproduce()
        except TesmoError as error:
            finite = all(math.isfinite(float(v)) for v in values)
            if error.status != StatusCannotScale or not finite:
                raise
            # With extinction on, the call counted as a generation without
            # change and a restart will come; without it, or before the first
            # generation (which starts no count), nothing changes.
            if not population.extinction.on or population.generation == 0:
                reason = "converged"
                break
            continue
        bred += 1
    if progress:
        sys.stderr.write("\n")
    best, best_fitness = population.best()
    return EvolveResult(reason, bred, best, best_fitness, logbook)
