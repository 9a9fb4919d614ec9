"""tesmo32.islands: an island run, the same bit for bit wherever it runs.

    def make_island(i):                 # a module-level function
        pop = tesmo32.Population(200)
        pop.make_enum(100, 100, kind=1)
        pop.set_enum_operators(1, 0.7, 0.02)
        return pop

    result = tesmo32.islands.evolve(make_island, fitness, islands=8, interval=10,
                                    migrants=2, seed=42, generations=500,
                                    executor=concurrent.futures.ProcessPoolExecutor(4))
    print(result.reason, result.best.fitness, result.best.island)

I populations (islands) evolve apart, each with its own generator state,
and every `interval` generations each sends copies of its `migrants`
fittest individuals to its neighbours (topology "ring": to the next island;
"full": to every other), where they replace the least fit.  The protocol
is docs/guide.md's "Islands"; examples/c/islands.c follows it too.

Where the islands live does not change the run: executor None keeps them
all in this process; a concurrent.futures process pool gets one long task
per worker process, each holding a block of islands for the whole run; a
distributed.Client gets one actor per Dask worker, holding its block.  The
fitness runs where the island lives; only the statistics (every
generation), the migrants (at a migration) and the images (at a
checkpoint and at the end) travel.  Each island's draws come from its own
generator state, set before and read back after every call that draws, so
an island evolves the same whichever islands share its process.

A checkpoint is a run file (docs/format.md) with island i's image under
number i, island 0's state in the generator field, and as host data a JSON
text with every island's state, the logbooks and the stop rules' counters;
resume= takes it up on any placement.
"""

import base64
import collections
import json
import math
import os
import queue
import struct
import sys
import time
import traceback
import zlib

from .image import write_atomically
from .operations import get_gen_state, set_gen_state
from .population import Population
from .runner import Logbook, Record
from .statuses import StatusCannotScale, TesmoError

__all__ = ["evolve", "IslandsResult", "Best", "IslandsLogbook", "IslandsError",
           "IslandGroup", "initial_state", "read_checkpoint", "Checkpoint"]

TOPOLOGIES = ("ring", "full")

#: The fittest individual of the last evaluated generation over all islands
#: (the lowest island on equal fitness, within it the lowest number); genes
#: is a Genes record of that one individual's rows.
Best = collections.namedtuple("Best", "island number fitness genes")

#: How an island run ended.  reason and generations as evolve's; best a
#: Best; logbook an IslandsLogbook; images every island's final image
#: (bytes, Population.load takes them), in island order; host_data the
#: host's bytes (those given, or a resumed checkpoint's), as evolve's.
IslandsResult = collections.namedtuple("IslandsResult",
                                       "reason generations best logbook images host_data")


class IslandsLogbook(Logbook):
    """The overall records of an island run (one Record per evaluated
    generation over every individual of every island), with .islands:
    one Logbook per island, in island order."""

    def __init__(self, records=(), islands=()):
        super().__init__(records)
        self.islands = [Logbook(book) for book in islands]

    def __eq__(self, other):
        return (list(self) == list(other)
                and self.islands == getattr(other, "islands", self.islands))

    __hash__ = None


class IslandsError(RuntimeError):
    """A worker holding islands was lost (its process ended, its Dask worker
    died) or failed; the run cannot go on, and its last checkpoint resumes
    it exactly."""


def initial_state(seed, island):
    """Island `island`'s initial generator state: the 16-bit seed
    sign-extended as SetGenSeed does, plus island times 0x9E3779B9, modulo
    2**32, as the signed 32-bit number set_gen_state takes."""
    state = (seed + island * 2654435769) % 2**32
    return state - 2**32 if state >= 2**31 else state


# ---------------------------------------------------------------------------
# Ranking, statistics and rows: the same on numpy arrays and on lists
# ---------------------------------------------------------------------------

def _ranking(fitness):
    """Individuals fittest first: larger fitness, then lower index; NaN
    below every number.  Read backwards it gives the least fit first."""
    if hasattr(fitness, "dtype"):
        import numpy
        # lexsort: by the last key first, stable, NaN after every number.
        v = -fitness.astype(numpy.float64)
        return numpy.lexsort((numpy.arange(len(v)), v)).tolist()
    values = [float(v) for v in fitness]
    return sorted(range(len(values)),
                  key=lambda n: (math.isnan(values[n]), -values[n] if values[n] == values[n]
                                 else 0.0, n))


def _statistics(values):
    """(best, mean, std, worst) of one island's stored fitness values."""
    if hasattr(values, "dtype"):
        v = values.astype("float64")
        return float(v.max()), float(v.mean()), float(v.std()), float(v.min())
    v = [float(x) for x in values]
    mean = math.fsum(v) / len(v)
    return max(v), mean, math.sqrt(math.fsum((x - mean) ** 2 for x in v) / len(v)), min(v)


def _overall(generation, records, sizes):
    """The record over every individual of every island, from the islands'
    records (exact combination of the means and variances by size)."""
    total = sum(sizes)
    mean = math.fsum(n * r[1] for n, r in zip(sizes, records)) / total
    variance = math.fsum(n * (r[2] ** 2 + (r[1] - mean) ** 2)
                         for n, r in zip(sizes, records)) / total
    return Record(generation, max(r[0] for r in records), mean, math.sqrt(variance),
                  min(r[3] for r in records))


def _is_array(m):
    return hasattr(m, "shape")


def _take(matrix, rows):
    """The rows numbered in rows, as a new matrix (or list of lists)."""
    return matrix[list(rows)] if _is_array(matrix) else [list(matrix[k]) for k in rows]


def _column(matrix, c):
    if _is_array(matrix):
        import numpy
        return numpy.ascontiguousarray(matrix[:, c])
    return [row[c] for row in matrix]


# ---------------------------------------------------------------------------
# Islands in one process
# ---------------------------------------------------------------------------

class _Island:
    __slots__ = ("population", "state", "genes", "fitness", "ranking")

    def __init__(self, population, state):
        self.population = population
        self.state = state
        self.genes = self.fitness = self.ranking = None


def _put_genes(population, genes):
    """Every gene of every individual from a Genes record, one call per
    gene (the whole-population Puts)."""
    if len(genes.chromosomes) and len(genes.chromosomes[0]):
        for c in range(len(genes.chromosomes[0])):
            population.put_chromosome_vector(c, _column(genes.chromosomes, c))
    for q, matrix in enumerate(genes.pools):
        population.put_pool_matrix(q, matrix)
    for e, matrix in enumerate(genes.enums):
        population.put_enum_matrix(e, matrix)


def _ranked(island):
    if island.ranking is None:
        island.ranking = _ranking(island.fitness)
    return island.ranking


class IslandGroup:
    """Some islands of a run, living in this process: the object a worker
    holds (a Dask actor, or a process pool's long task).

    islands: the island numbers it holds.  saved: {island: (image, state)}
    to take them up from a checkpoint, or None to create them, each with
    make_island(i) called inside island i's initial generator state.
    put_genes: put the genes back after the fitness function returned (it
    may have changed them in place).
    Every method works on all of its islands and returns plain data.
    """

    def __init__(self, make_island, fitness, islands, seed, saved=None, put_genes=False):
        self._fitness = fitness
        self._put_genes = put_genes
        self._islands = {}
        try:
            for i in islands:
                if saved is not None:
                    image, state = saved[i]
                    population = Population.load(image)
                else:
                    state = initial_state(seed, i)
                    set_gen_state(state)
                    population = make_island(i)
                    state = get_gen_state()
                self._islands[i] = _Island(population, state)
        except BaseException:
            self.close()
            raise

    def pid(self):
        """The process the islands live in."""
        return os.getpid()

    def step(self, arrivals=None, breed=False, emigrants=0, save=False):
        """One round for every island held: receive the arrivals
        ({island: [packet, ...]} from its sources, in source order), breed
        (when breed), take the checkpoint's images (when save), evaluate,
        and, when emigrants > 0, hand out that many emigrants of each.

        Returns {"records": {island: (best, mean, std, worst, size, fittest)},
        "stuck": {island: refused with no restart to come}, "emigrants":
        {island: packet}, "saved": {island: (image, state)}}; a packet is
        (chromosome rows, [rows per pool], [rows per enum], [fitness]).
        """
        out = {"records": {}, "stuck": {}, "emigrants": {}, "saved": {}}
        for i, packets in (arrivals or {}).items():
            self._receive(self._islands[i], packets)
        if breed:
            for i, island in self._islands.items():
                out["stuck"][i] = self._breed(island)
        if save:
            for i, island in self._islands.items():
                out["saved"][i] = (island.population.save(), island.state)
        for i, island in self._islands.items():
            out["records"][i] = self._evaluate(island)
            if emigrants:
                out["emigrants"][i] = self._emigrants(island, emigrants)
        return out

    def _evaluate(self, island):
        population = island.population
        island.genes = population.genes()
        values = self._fitness(island.genes)
        if self._put_genes:
            _put_genes(population, island.genes)
        population.fitness = values
        island.fitness = population.fitness  # as stored, in single precision
        island.ranking = None  # ranked when migration asks
        return _statistics(island.fitness) + (population.size, population.best()[0])

    def _emigrants(self, island, m):
        rows = _ranked(island)[:m]
        genes = island.genes
        return (_take(genes.chromosomes, rows), [_take(p, rows) for p in genes.pools],
                [_take(e, rows) for e in genes.enums], [float(island.fitness[n]) for n in rows])

    def _receive(self, island, packets):
        """Immigrant t of the packets, in order, replaces the t-th least fit
        individual of the snapshot: its genes with the single-individual
        Puts, its fitness with PutFitness.  Every other individual keeps its
        codes and fitness exactly."""
        population = island.population
        fitness = [v for p in packets for v in p[3]]
        if len(fitness) >= population.size:
            raise ValueError("island receives %d migrants but holds %d individuals"
                             % (len(fitness), population.size))
        targets = _ranked(island)[::-1][:len(fitness)]
        rows = [(p, k) for p in packets for k in range(len(p[3]))]
        for target, (packet, k), value in zip(targets, rows, fitness):
            chromosomes, pools, enums = packet[0], packet[1], packet[2]
            if len(chromosomes) and len(chromosomes[k]):
                for c, v in enumerate(chromosomes[k]):
                    population.put_chromosome(target, c, float(v))
            for q, matrix in enumerate(pools):
                population.put_pool(target, q, matrix[k])
            for e, matrix in enumerate(enums):
                population.put_enum(target, e, matrix[k])
            population.put_fitness(target, value)

    def _breed(self, island):
        """Reproduce inside the island's generator state.  True when it was
        refused with StatusCannotScale and no restart is to come."""
        population = island.population
        set_gen_state(island.state)
        try:
            population.reproduce()
            return False
        except TesmoError as error:
            finite = all(math.isfinite(float(v)) for v in island.fitness)
            if error.status != StatusCannotScale or not finite:
                raise
            return not population.extinction.on or population.generation == 0
        finally:
            island.state = get_gen_state()

    def finish(self, best=None):
        """Every island's image, and the genes of individual best = (island,
        number) when it is held here (else None)."""
        images = {i: island.population.save() for i, island in self._islands.items()}
        genes = None
        if best is not None and best[0] in self._islands:
            g, n = self._islands[best[0]].genes, best[1]
            genes = type(g)(_take(g.chromosomes, [n])[0], [_take(p, [n])[0] for p in g.pools],
                            [_take(e, [n])[0] for e in g.enums])
        return images, genes

    def close(self):
        """Release the islands' populations."""
        for island in self._islands.values():
            island.population.kill()
        self._islands = {}


# ---------------------------------------------------------------------------
# Placements: where the groups live
# ---------------------------------------------------------------------------

def _blocks(count, hosts):
    """Island numbers 0..count-1 in `hosts` consecutive blocks."""
    hosts = max(1, min(hosts, count))
    return [list(range(w * count // hosts, (w + 1) * count // hosts)) for w in range(hosts)]


class _Here:
    """Every island in this process."""

    def __init__(self, group_arguments, count):
        self.blocks = [list(range(count))]
        self.groups = [IslandGroup(*group_arguments(self.blocks[0]))]

    def call(self, method, arguments):
        return [getattr(g, method)(*a) for g, a in zip(self.groups, arguments)]

    def close(self):
        for g in self.groups:
            g.close()


def _serve(inbox, outbox, arguments):
    """A process pool's long task: hold an IslandGroup and run its methods
    as the driver asks, until it asks to close."""
    try:
        group = IslandGroup(*arguments)
        outbox.put(("ok", None))
        while True:
            method, args = inbox.get()
            result = getattr(group, method)(*args)
            outbox.put(("ok", result))
            if method == "close":
                return
    except BaseException:
        outbox.put(("error", traceback.format_exc()))


class _Processes:
    """One long task per worker process of a concurrent.futures process
    pool, each holding a block of islands; commands and results go through
    a multiprocessing manager's queues."""

    def __init__(self, executor, group_arguments, count):
        import multiprocessing
        workers = getattr(executor, "_max_workers", None)
        if not workers:
            raise ValueError("islands need an executor that says how many workers it has")
        self.manager = multiprocessing.Manager()
        self.blocks = _blocks(count, workers)
        self.inboxes = [self.manager.Queue() for _ in self.blocks]
        self.outboxes = [self.manager.Queue() for _ in self.blocks]
        try:
            self.tasks = [executor.submit(_serve, i, o, group_arguments(b))
                          for i, o, b in zip(self.inboxes, self.outboxes, self.blocks)]
            self._collect()
        except BaseException:
            # The tasks that started end when their queues go with the manager.
            self.manager.shutdown()
            raise

    def _collect(self):
        results = []
        for block, outbox, task in zip(self.blocks, self.outboxes, self.tasks):
            while True:
                try:
                    status, value = outbox.get(timeout=0.05)
                    break
                except queue.Empty:
                    if task.done():
                        error = task.exception()
                        raise IslandsError("the worker process holding islands %s was lost: %r"
                                           % (block, error))
            if status != "ok":
                raise IslandsError("islands %s failed in their worker:\n%s" % (block, value))
            results.append(value)
        return results

    def call(self, method, arguments):
        for inbox, args in zip(self.inboxes, arguments):
            inbox.put((method, args))
        return self._collect()

    def close(self):
        try:
            if not any(t.done() for t in self.tasks):
                self.call("close", [()] * len(self.tasks))
        finally:
            self.manager.shutdown()


class _Dask:
    """One actor per Dask worker, each holding a block of islands."""

    def __init__(self, client, group_arguments, count):
        workers = sorted(client.scheduler_info()["workers"])
        if not workers:
            raise ValueError("the Dask cluster has no worker")
        self.blocks = _blocks(count, len(workers))
        futures = [client.submit(IslandGroup, *group_arguments(b), actor=True, workers=[w],
                                 allow_other_workers=False, pure=False)
                   for b, w in zip(self.blocks, workers)]
        self.futures = futures
        self.actors = self._wait(futures)

    def _wait(self, futures):
        results = []
        for block, future in zip(self.blocks, futures):
            try:
                results.append(future.result())
            except Exception as error:
                raise IslandsError("the Dask worker holding islands %s was lost or failed: %s: %s"
                                   % (block, type(error).__name__, error)) from error
        return results

    def call(self, method, arguments):
        try:
            calls = [getattr(a, method)(*args) for a, args in zip(self.actors, arguments)]
        except Exception as error:
            raise IslandsError("a Dask worker holding islands was lost: %s: %s"
                               % (type(error).__name__, error)) from error
        return self._wait(calls)

    def close(self):
        # Best effort: after a lost worker its actor cannot answer, and the
        # populations die with their processes anyway.
        try:
            self.call("close", [()] * len(self.actors))
        except IslandsError:
            pass
        finally:
            self.actors = self.futures = None


def _placement(executor, group_arguments, count):
    if executor is None:
        return _Here(group_arguments, count)
    if type(executor).__module__.startswith("distributed"):
        return _Dask(executor, group_arguments, count)
    import concurrent.futures
    if isinstance(executor, concurrent.futures.ThreadPoolExecutor):
        raise ValueError("islands need worker processes: the library holds one generator "
                         "per process")
    return _Processes(executor, group_arguments, count)


# ---------------------------------------------------------------------------
# Checkpoints: a run file whose host data is the island run's own record
# ---------------------------------------------------------------------------

_RUN_MAGIC = b"TESMORUN"


def _write_checkpoint(path, images, state, data):
    parts = [struct.pack("<hHI", i, 0, len(image)) + image for i, image in enumerate(images)]
    body = (_RUN_MAGIC + struct.pack("<HHi", 1, len(images), state) + b"".join(parts)
            + struct.pack("<I", len(data)) + data)
    write_atomically(path, body + struct.pack("<I", zlib.crc32(body)))


#: What read_checkpoint finds in an island run's checkpoint: the run's
#: parameters (islands, interval, migrants, topology, seed), the
#: generations bred, every island's image and generator state in island
#: order, the logbook (an IslandsLogbook) and the host's bytes.
Checkpoint = collections.namedtuple(
    "Checkpoint", "parameters generations images states logbook host_data")


def read_checkpoint(path):
    """An island run's checkpoint, as a Checkpoint; a file that is not one
    raises ValueError.  Loads nothing: Population.load takes the images."""
    images, record = _read_checkpoint(path)
    return Checkpoint(record["parameters"], record["bred"], images, record["states"],
                      _logbook_of(record), base64.b64decode(record["host_data"]))


def _logbook_of(record):
    return IslandsLogbook([Record(*r) for r in record["logbook"]],
                          [[Record(*r) for r in book] for book in record["island_logbooks"]])


def _read_checkpoint(path):
    """(images in island order, the JSON record) of an island checkpoint."""
    with open(path, "rb") as f:
        data = f.read()
    if (len(data) < 24 or data[:8] != _RUN_MAGIC
            or struct.unpack_from("<I", data, len(data) - 4)[0] != zlib.crc32(data[:-4])):
        raise ValueError("%s is not a TESMO32 run file, or it is damaged" % path)
    _, count, _ = struct.unpack_from("<HHi", data, 8)
    at, images = 16, []
    for k in range(count):
        number, _, length = struct.unpack_from("<hHI", data, at)
        if number != k:
            raise ValueError("%s: not an island checkpoint (entry %d is population %d)"
                             % (path, k, number))
        images.append(data[at + 8:at + 8 + length])
        at += 8 + length
    length = struct.unpack_from("<I", data, at)[0]
    try:
        record = json.loads(data[at + 4:at + 4 + length].decode("utf-8"))
    except ValueError:
        raise ValueError("%s: a run file, but not an island run's checkpoint" % path) from None
    if not isinstance(record, dict) or record.get("kind") != "tesmo32.islands":
        raise ValueError("%s: a run file, but not an island run's checkpoint" % path)
    return images, record


# ---------------------------------------------------------------------------
# The run
# ---------------------------------------------------------------------------

def _sources(j, count, topology):
    if topology == "ring":
        return [(j - 1) % count]
    return [i for i in range(count) if i != j]


def evolve(make_island, fitness, islands=4, interval=10, migrants=1, topology="ring",
           executor=None, seed=0, generations=100, target=None, patience=None,
           time_limit=None, callback=None, checkpoint=None, checkpoint_every=None,
           checkpoint_seconds=None, resume=None, host_data=b"", progress=None,
           put_genes=False):
    """Run `islands` islands for up to `generations` generations.

    make_island(i): a module-level function returning island i's Population
    with its genome and settings declared; it runs inside island i's
    generator state (initial_state(seed, i)) and must not set the seed.
    fitness(genes): evolve()'s, run on every island where it lives; with
    put_genes=True the genes it was given are put back after it returns, so
    that it may repair or normalise them in place (tesmo32.standard_form,
    say); otherwise it must leave them as they are.
    interval, migrants, topology ("ring" or "full"): every `interval`
    generations each island's `migrants` fittest replace the least fit of
    its receivers (docs/guide.md, "Islands").  executor: None (every island
    here), a concurrent.futures process pool, or a distributed.Client.

    Stop rules as evolve()'s, on the overall record of each generation:
    target (best >= target), patience (the best not improved for that many
    generations), time_limit (seconds), callback(logbook, record) returning
    true, "converged" (every island refused by StatusCannotScale in the
    same generation with no restart to come), else "generations".
    checkpoint (a path) is written every checkpoint_every generations and/or
    checkpoint_seconds seconds, after breeding; resume=path takes a run up
    from it on this call's placement (generations counts from the run's
    start).  host_data: the host's own bytes, kept in every checkpoint
    (read_checkpoint gives them back; a resume keeps the checkpoint's
    unless given new ones).  progress: a line on stderr, by default when it is a terminal.
    Returns an IslandsResult.
    """
    count, interval, migrants = int(islands), int(interval), int(migrants)
    if not 1 <= count <= 128:
        raise ValueError("islands must be 1..128 (a checkpoint keeps island i as population i)")
    if interval < 1 or migrants < 0:
        raise ValueError("interval must be at least 1 and migrants at least 0")
    if topology not in TOPOLOGIES:
        raise ValueError("topology must be 'ring' or 'full', not %r" % (topology,))
    if not -32768 <= int(seed) <= 32767:
        raise ValueError("seed must be a 16-bit signed number")
    seed = int(seed)
    host_data = bytes(host_data)
    if progress is None:
        progress = sys.stderr.isatty()
    started = time.monotonic()

    parameters = {"islands": count, "interval": interval, "migrants": migrants,
                  "topology": topology, "seed": seed}
    saved, bred = None, 0
    logbook = IslandsLogbook(islands=[[] for _ in range(count)])
    best_seen, improved_at = -math.inf, 0
    if resume is not None:
        images, record = _read_checkpoint(resume)
        for name, value in parameters.items():
            if record["parameters"][name] != value:
                raise ValueError("%s was checkpointed with %s=%r, not %r"
                                 % (resume, name, record["parameters"][name], value))
        saved = {i: (images[i], record["states"][i]) for i in range(count)}
        bred = record["bred"]
        logbook = _logbook_of(record)
        if host_data == b"":
            host_data = base64.b64decode(record["host_data"])
        best_seen, improved_at = record["best_seen"], record["improved_at"]

    def group_arguments(block):
        part = None if saved is None else {i: saved[i] for i in block}
        return (make_island, fitness, block, seed, part, bool(put_genes))

    def due(generation):
        return migrants > 0 and count > 1 and generation > 0 and generation % interval == 0

    place = _placement(executor, group_arguments, count)
    last_checkpoint = time.monotonic()
    reason = "generations"
    try:
        arrivals, breed, save = None, False, False
        while True:
            # One round on every group: arrivals in, breed, save, evaluate.
            arguments = [({j: arrivals[j] for j in block} if arrivals else None, breed,
                          migrants if due(bred) else 0, save) for block in place.blocks]
            rounds = place.call("step", arguments)
            merged = {key: {} for key in ("records", "stuck", "emigrants", "saved")}
            for r in rounds:
                for key in merged:
                    merged[key].update(r[key])
            if save:
                states = [merged["saved"][i][1] for i in range(count)]
                _write_checkpoint(checkpoint, [merged["saved"][i][0] for i in range(count)],
                                  states[0], json.dumps({
                                      "kind": "tesmo32.islands", "parameters": parameters,
                                      "states": states, "bred": bred,
                                      "logbook": [list(r) for r in logbook],
                                      "island_logbooks": [[list(r) for r in book]
                                                          for book in logbook.islands],
                                      "best_seen": best_seen, "improved_at": improved_at,
                                      "host_data": base64.b64encode(host_data).decode("ascii"),
                                  }).encode("utf-8"))
                last_checkpoint = time.monotonic()
            if breed and all(merged["stuck"].values()):
                bred -= 1  # nothing was bred: the run ends on the refused generation
                reason = "converged"
                break
            records = [merged["records"][i] for i in range(count)]
            sizes = [r[4] for r in records]
            if bred == 0 and migrants and count > 1:
                most = migrants * (1 if topology == "ring" else count - 1)
                if most >= min(sizes):
                    raise ValueError("an island would receive %d migrants but holds %d"
                                     % (most, min(sizes)))
            record = _overall(bred, [r[:4] for r in records], sizes)
            logbook.append(record)
            for i, r in enumerate(records):
                logbook.islands[i].append(Record(bred, *r[:4]))
            if progress:
                sys.stderr.write("\rgeneration %d: best %.6g, mean %.6g, worst %.6g   "
                                 % (bred, record.best, record.mean, record.worst))
                sys.stderr.flush()
            if record.best > best_seen:
                best_seen, improved_at = record.best, bred
            # The stop rules in evolve()'s order (and tesmo::evolve_islands').
            if target is not None and record.best >= target:
                reason = "target"
                break
            if callback is not None and callback(logbook, record):
                reason = "callback"
                break
            if patience is not None and bred - improved_at >= patience:
                reason = "patience"
                break
            if time_limit is not None and time.monotonic() - started >= time_limit:
                reason = "time_limit"
                break
            if bred >= generations:
                break
            # Migration from this generation's snapshot, then breeding.
            arrivals = None
            if due(bred):
                emigrants = merged["emigrants"]
                arrivals = {j: [emigrants[i] for i in _sources(j, count, topology)]
                            for j in range(count)}
            breed = True
            bred += 1
            save = checkpoint is not None and (
                (checkpoint_every is not None and bred % checkpoint_every == 0)
                or (checkpoint_seconds is not None
                    and time.monotonic() - last_checkpoint >= checkpoint_seconds))
        if progress:
            sys.stderr.write("\n")
        top = max(range(count), key=lambda i: (records[i][0], -i))
        finished = place.call("finish", [((top, records[top][5]),)] * len(place.blocks))
        images = {}
        for found, _ in finished:
            images.update(found)
        genes = next(g for _, g in finished if g is not None)
        best = Best(top, records[top][5], records[top][0], genes)
        return IslandsResult(reason, bred, best, logbook, [images[i] for i in range(count)],
                             host_data)
    finally:
        place.close()
