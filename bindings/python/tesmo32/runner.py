"""tesmo32.evolve: a whole run in one call, for users of DEAP or PyGAD.

    def fitness(genes):                        # every individual at once
        return -points.tour_lengths(genes.enums[0])

    result = tesmo32.evolve(pop, fitness, generations=500, target=-7600,
                            patience=100, time_limit=60, checkpoint="run.bin",
                            checkpoint_every=50)
    print(result.reason, result.best_fitness, result.best_genes.enums[0])
    print(result.logbook)                      # best, mean, std, worst per generation

    result = tesmo32.evolve(pop, fitness, generations=500, resume="run.bin")

Each generation the runner reads every gene of every individual with one
call per gene (Population.genes), hands them to the fitness function,
stores the N values it returns with one call, records the statistics and
breeds.  The library calls stay on the caller's thread; a fitness function
may farm its work out (see examples/python/parallel_evaluation.py).

The C++ interface's tesmo::evolve (include/tesmo32.hpp) has the same
arguments, stop rules and checkpoints; the checkpoint's layout is in
docs/format.md ("The run loop's host data"), the same for both.
"""

import collections
import math
import struct
import sys
import time

from . import image as _image
from . import runfile as _runfile
from .buffers import numpy
from .operations import get_gen_state, next_population, set_gen_state
from .population import Population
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


#: How a run ended.  reason is one of
#:   "generations"  every generation asked for was bred
#:   "target"       the best value reached target
#:   "patience"     the best value did not improve for patience generations
#:   "time_limit"   the call ran for time_limit seconds
#:   "callback"     the callback returned a true value
#:   "converged"    every fitness value was the same (or nearly), so the
#:                  library could not scale them (StatusCannotScale), and no
#:                  extinction threshold was set to restart the population.
#:                  At the population's first generation (none bred) it
#:                  means its first values were all equal: the fitness may
#:                  not depend on the genes.
#: explanation says the same in a sentence.  generations counts the
#: generations bred (in every call, when resumed); best, best_fitness and
#: best_genes are the fittest individual of the last evaluated generation,
#: which is still the current one; best_genes is a Genes record of that
#: individual alone: chromosomes a vector of its scalar values, pools and
#: enums one vector per gene.  host_data is what the run carries for the
#: host (given, or read back from the checkpoint resumed).
EvolveResult = collections.namedtuple(
    "EvolveResult",
    "reason generations best best_fitness logbook best_genes explanation host_data")

_EXPLANATIONS = {
    "generations": "every generation asked for was bred",
    "target": "the best value reached the target",
    "patience": "the best value did not improve for the patience's number of generations",
    "time_limit": "the time limit was reached",
    "callback": "the callback asked to stop",
}


def _converged_words(first_generation):
    """What "converged" means, in words: at the population's first
    generation (its counter at 0), that the fitness may not depend on the
    genes."""
    if first_generation:
        return ("converged after 0 generations: every individual of the first generation has "
                "the same fitness, so there is nothing to select; does the fitness depend on "
                "the genes?")
    return ("converged: every individual has the same fitness (the population has become one "
            "individual), and with no extinction threshold set nothing can change it")


def _name(function):
    return getattr(function, "__qualname__", None) or repr(function)


def _values_of(result, fitness, size):
    """The fitness function's result as N float32 values (a numpy array, or
    a list without numpy), or a TypeError/ValueError that names the
    function, what it returned and what was expected."""
    expected = "%d numbers, one per individual" % size
    if isinstance(result, (str, bytes)) or not hasattr(result, "__len__"):
        if isinstance(result, (int, float)) or (numpy is not None and numpy.isscalar(result)):
            raise TypeError("fitness function %s returned a single number (%r); it must return %s"
                            % (_name(fitness), result, expected))
        raise TypeError("fitness function %s returned %s; it must return %s"
                        % (_name(fitness), type(result).__name__, expected))
    if len(result) != size:
        raise ValueError("fitness function %s returned %d values; it must return %s"
                         % (_name(fitness), len(result), expected))
    try:
        if numpy is not None:
            values = numpy.asarray(result, dtype=numpy.float32)
            if values.shape != (size,):
                raise ValueError
            return values
        return [float(v) for v in result]
    except (TypeError, ValueError):
        bad = next((i for i, v in enumerate(result) if not _is_number(v)), None)
        what = "%r at index %d" % (result[bad], bad) if bad is not None else "not a flat sequence"
        raise TypeError("fitness function %s returned something other than numbers (%s); "
                        "it must return %s" % (_name(fitness), what, expected)) from None


def _is_number(v):
    try:
        float(v)
    except (TypeError, ValueError):
        return False
    return not isinstance(v, (str, bytes))


def _statistics(values):
    """best, mean, std, worst of the stored (float32) values in double
    precision, the sums taken one value after another in individual order
    (numpy's cumsum is such a sum; its sum() is not), as tesmo32.hpp's run
    loop takes them: both languages write the same records for the same
    values.  With numpy on the array already in hand, one pass each."""
    n = len(values)
    if numpy is not None:
        best, worst = float(values.max()), float(values.min())
        v = values.astype(numpy.float64)
        if not (math.isfinite(best) and math.isfinite(worst)):
            # An infinity or a NaN (Reproduce will refuse them): the same
            # arithmetic without numpy's warnings, which cost more to
            # silence on every generation than the statistics themselves.
            with numpy.errstate(invalid="ignore", over="ignore"):
                mean = float(numpy.cumsum(v)[-1]) / n
                d = v - mean
                return best, mean, math.sqrt(float(numpy.cumsum(d * d)[-1]) / n), worst
        mean = float(numpy.cumsum(v)[-1]) / n
        d = v - mean
        return best, mean, math.sqrt(float(numpy.cumsum(d * d)[-1]) / n), worst
    v = [struct.unpack("<f", struct.pack("<f", x))[0] for x in values]
    total = squares = 0.0
    for x in v:
        total += x
    mean = total / n
    for x in v:
        squares += (x - mean) * (x - mean)
    return max(v), mean, math.sqrt(squares / n), min(v)


def _cannot_scale_cause(values):
    """Which of StatusCannotScale's causes the stored values meet, by the
    library's own acceptance test (maximum - minimum, maximum - mean and
    mean - minimum each at least 1e-20, summed in double in individual
    order): None when they are (nearly) all equal, otherwise the cause."""
    v = [float(x) for x in values]
    for i, x in enumerate(v):
        if not math.isfinite(x):
            return "the fitness of individual %d is not finite (%r)" % (i, x)
    total = 0.0
    for x in v:
        total += x
    lo, hi, m = min(v), max(v), total / len(v)
    if not (hi - lo >= 1e-20 and hi - m >= 1e-20 and m - lo >= 1e-20):
        return None
    return ("the values are distinct and finite, but so large that their scaled total "
            "overflows a float: make the fitness smaller (divide it by a constant)")


# --- checkpoints: the run loop's state in the run file's host data ----------

_MAGIC = b"TESMOEVO"
_VERSION = 1


def _encode(bred, stale, best_seen, logbook, host_data):
    parts = [_MAGIC, struct.pack("<HHIId", _VERSION, 0, bred, stale, best_seen),
             struct.pack("<I", len(logbook))]
    parts += [struct.pack("<Idddd", *r) for r in logbook]
    parts.append(struct.pack("<I", len(host_data)) + bytes(host_data))
    return b"".join(parts)


def _decode(data, path):
    if data[:8] != _MAGIC:
        raise ValueError("%s is a run file, but no checkpoint of evolve()" % path)
    try:
        version, _, bred, stale, best_seen = struct.unpack_from("<HHIId", data, 8)
        if version != _VERSION:
            raise ValueError("%s: checkpoint version %d, this binding reads %d"
                             % (path, version, _VERSION))
        (count,) = struct.unpack_from("<I", data, 28)
        at = 32
        logbook = Logbook(Record(*struct.unpack_from("<Idddd", data, at + 36 * k))
                          for k in range(count))
        at += 36 * count
        (length,) = struct.unpack_from("<I", data, at)
        host = data[at + 4:at + 4 + length]
        if len(host) != length:
            raise struct.error
    except struct.error:
        raise ValueError("%s: the run loop's data is cut short" % path) from None
    return bred, stale, best_seen, logbook, host


def _resume(population, path):
    """Put the checkpoint's population in place of population's (same
    number, same object) and its generator state; returns the loop state."""
    state, images, data = _runfile.read_run(path)
    if len(images) != 1:
        raise ValueError("%s holds %d populations, evolve() resumes one" % (path, len(images)))
    loop = _decode(data, path)
    image = images[0][1]
    probe = Population._from_image(image, next_population())
    try:
        declared = population._chromosomes or population._pool_lengths or population._enums
        if declared and (probe._chromosomes, probe._pool_lengths, probe._enums) != (
                population._chromosomes, population._pool_lengths, population._enums):
            raise ValueError("%s: the checkpoint's genes are not this population's" % path)
    finally:
        probe.kill()
    number = population.number
    population.kill()
    population.__dict__.update(Population._from_image(image, number).__dict__)
    set_gen_state(state)
    return loop


def _write_checkpoint(path, population, loop):
    _runfile.save_run(path, _encode(*loop), populations=[population])


def evolve(population, fitness, generations=100, target=None, patience=None,
           time_limit=None, callback=None, checkpoint=None, checkpoint_every=None,
           checkpoint_seconds=None, resume=None, host_data=b"", progress=None):
    """Run population: evaluate each generation with fitness, record its
    statistics, stop by the first rule that holds, and otherwise breed.

    fitness(genes) receives a Genes record of every individual's genes
    (numpy matrices, or lists without numpy; see Population.genes) and
    returns the N fitness values, larger being better, in individual order
    (a scalar, a wrong length or non-numbers raise an error that names the
    function).  It may store genes back (population.put_enum_matrix, say),
    as the standard form of tours does: what it stores is what is bred from.

    After each evaluation, in this order, the run stops with reason
      "target"       when the best value >= target;
      "callback"     when callback(population, record) returns a true value;
      "patience"     when the best has not improved for patience generations;
      "time_limit"   when this call has run time_limit seconds;
      "generations"  when generations calls of Reproduce were made (a
                     refused one, counted by the library towards a restart,
                     too): generations + 1 evaluations at most.
    When Reproduce answers StatusCannotScale the stored values decide:
    (nearly) all equal ends the run as "converged" unless an extinction
    threshold is set (population.extinction.on), when the refused call
    counts towards the restart and the run goes on; values that are not
    finite, or distinct but so large that their scaled total overflows,
    raise TesmoError(StatusCannotScale) with the docs' reason and the cause
    in error.detail and the message.  Any other refusal raises.

    checkpoint: a run file (docs/format.md) replaced safely and durably
    every checkpoint_every generations bred and/or every checkpoint_seconds,
    and once more when the run stops (not on "converged"), holding the
    population, the generator's state, the logbook, the stop rules' counts
    and host_data (bytes of the host's own).  resume: such a file; the run
    continues exactly where it stood (population's genes, if declared, must
    have its shapes): with the same fitness and arguments the logbook and
    final population equal an uninterrupted run's, bit for bit.  The
    generations budget counts every call's generations; time_limit only
    this call's.
    progress: a progress line on stderr; by default when stderr is a
    terminal.  Returns an EvolveResult.
    """
    if progress is None:
        progress = sys.stderr.isatty()
    start = last_checkpoint = time.monotonic()
    bred, stale, best_seen, logbook, host = 0, 0, 0.0, Logbook(), bytes(host_data)
    if resume is not None:
        bred, stale, best_seen, logbook, host = _resume(population, resume)
    size = population.size
    reason = "generations"
    while True:
        generation = len(logbook)
        stale_before, best_before = stale, best_seen
        values = _values_of(fitness(population.genes()), fitness, size)
        population.fitness = values
        record = Record(generation, *_statistics(values))
        logbook.append(record)
        if generation == 0 or record.best > best_seen:
            best_seen, stale = record.best, 0
        else:
            stale += 1
        if progress:
            sys.stderr.write("\rgeneration %d: best %.6g, mean %.6g, worst %.6g   "
                             % (record.generation, record.best, record.mean, record.worst))
            sys.stderr.flush()
        stop = None
        if target is not None and record.best >= target:
            stop = "target"
        elif callback is not None and callback(population, record):
            stop = "callback"
        elif patience is not None and stale >= patience:
            stop = "patience"
        elif time_limit is not None and time.monotonic() - start >= time_limit:
            stop = "time_limit"
        elif generation >= generations:
            stop = "generations"
        if stop is not None:
            reason = stop
            # The state before this evaluation: a resume evaluates this
            # generation again and goes on from there.
            if checkpoint is not None:
                _write_checkpoint(checkpoint, population,
                                  (bred, stale_before, best_before, logbook[:-1], host))
            break
        try:
            population.reproduce()
        except TesmoError as error:
            if error.status != StatusCannotScale:
                raise
            cause = _cannot_scale_cause(values)
            if cause is not None:
                raise TesmoError(StatusCannotScale, "Reproduce", cause) from None
            # With a threshold, the refused call counted as a generation
            # without change and a restart will come; without one, or before
            # the first generation (which starts no count), nothing changes.
            if not population.extinction.on or population.generation == 0:
                reason = "converged"
                break
            continue
        bred += 1
        if checkpoint is not None and (
                (checkpoint_every and bred % checkpoint_every == 0)
                or (checkpoint_seconds is not None
                    and time.monotonic() - last_checkpoint >= checkpoint_seconds)):
            _write_checkpoint(checkpoint, population, (bred, stale, best_seen, logbook, host))
            last_checkpoint = time.monotonic()
    explanation = _EXPLANATIONS.get(reason) or _converged_words(population.generation == 0)
    if progress:
        sys.stderr.write((" " + explanation if reason == "converged" else "") + "\n")
    best, best_fitness = population.best()
    genes = population.genes()
    best_genes = type(genes)(
        _row(genes.chromosomes, best),
        [_row(matrix, best) for matrix in genes.pools],
        [_row(matrix, best) for matrix in genes.enums])
    return EvolveResult(reason, bred, best, best_fitness, logbook, best_genes, explanation, host)


def _row(matrix, i):
    return matrix[i].copy() if hasattr(matrix, "copy") and numpy is not None else list(matrix[i])
