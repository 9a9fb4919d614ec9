"""tesmo32.population: Population, one population of the library with its
genes, fitness and breeding settings, and Genes, every gene of every
individual at once.

A Population keeps the population's size and the shape of every gene it
declared, so reading and writing make no hidden calls.  Its breeding
settings (strategy, operators, enum_operators, diversity, extinction) are
read-only properties: read from the library's own image of the population
the first time one is needed, then kept up to date by the setters, which
change only the values the caller names.
"""

import array
import collections
import ctypes
import enum

from . import image as _image
from ._library import _F32, _I16, _U16, _f32, _i16, _index, _u16, ops
from .buffers import (array_out, as_list, columns_matrix, floats_in, floats_out, is_array,
                      matrix, symbols_in, symbols_out, vector)
from .operations import next_population

PopulationParams = collections.namedtuple(
    "PopulationParams", "generation size chromosomes pools enums")


class Resolution(enum.IntEnum):
    """The width of a real chromosome's or a pool's codes, the resolution
    argument of make_chromosome and make_pool: 8, 16 or 32-bit codes, that
    is 256, 65536 or 2**32 evenly spaced values over the closed range.  The
    numbers 1, 2, 3 mean the same."""

    BITS8 = 1
    BITS16 = 2
    BITS32 = 3


BITS8, BITS16, BITS32 = Resolution.BITS8, Resolution.BITS16, Resolution.BITS32

#: The extinction threshold that turns restarts off (the default).
EXTINCTION_OFF = 32767

#: The setting groups, as the properties and setters of Population give them.
Strategy = collections.namedtuple("Strategy", "strategy generation_gap scaling")
Operators = collections.namedtuple("Operators", "kind crossover mutation")
EnumOperators = collections.namedtuple("EnumOperators", "kind crossover mutation")
Diversity = collections.namedtuple("Diversity", "probability amplitude")


class Extinction(collections.namedtuple("Extinction", "threshold rate")):
    """Population.extinction: restart after threshold generations without a
    change of the best, mutating at rate; off at EXTINCTION_OFF."""

    __slots__ = ()

    @property
    def on(self):
        """Whether restarts happen at all."""
        return self.threshold != EXTINCTION_OFF


def _integer(value, what):
    return _i16(value, what)


def _real(value, what):
    return _f32(value)


#: Per group: its record, the image's header fields (tesmo32.image) it is
#: read from, and how each value becomes the setter's C argument.
_SETTINGS = {
    "strategy": (Strategy, ("strategy", "generation_gap", "scaling"), (_integer, _real, _real)),
    "operators": (Operators, ("crossover_kind", "crossover", "mutation"),
                  (_integer, _real, _real)),
    "enum_operators": (EnumOperators, ("enum_operator_kind", "enum_crossover", "enum_mutation"),
                       (_integer, _real, _real)),
    "diversity": (Diversity, ("diversity_probability", "diversity_amplitude"), (_real, _real)),
    "extinction": (Extinction, ("extinction_threshold", "extinction_rate"), (_integer, _real)),
}


def _settings_of(header):
    """Every setting group of an image's header (tesmo32.image.Header)."""
    return {name: kind(*(getattr(header, field) for field in fields))
            for name, (kind, fields, _) in _SETTINGS.items()}


class Population:
    """One population: MakePopulation on creation, KillPopulation on kill()
    or at the end of a with block.

    Population(size) takes the lowest free number; Population(size, number)
    claims that one.  Genes are numbered in order of declaration within
    their family; the make_* methods return the number they declared.

    The object keeps the population's size and the shape of every gene
    declared through it (pool lengths, enum value counts and lengths), so
    that reading and writing need no call beyond the one that does the
    work.
    """

    def __init__(self, size, number=None):
        if number is None:
            number = next_population()
        p = _i16(number, "population")
        ops.MakePopulation(ctypes.byref(p), ctypes.byref(_i16(size, "size")))
        self._start(p, number, int(size))

    def _start(self, p, number, size):
        """The object's state for population p (a c_int16) of size
        individuals, just made or loaded, with no gene known yet."""
        self._p = p
        self._ref = ctypes.byref(self._p)
        self.number = number
        self._size = size
        self._chromosomes = 0
        self._pool_lengths = []
        self._enums = []  # (value count, length) per enum chromosome
        self._settings = None  # setting group name -> values, once read or set
        self._alive = True
        self._f32 = _F32()
        self._f32_ref = ctypes.byref(self._f32)
        self._i16_out = _I16()

    def __repr__(self):
        state = "" if self._alive else ", killed"
        return "Population(number=%d%s)" % (self.number, state)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._alive:
            self.kill()
        return False

    def kill(self):
        """KillPopulation: release the population and free its number."""
        ops.KillPopulation(self._ref)
        self._alive = False
        self._settings = None  # the number may be reused by another population

    def _refresh(self):
        """Read the gene counts from the library, for genes declared other
        than through this object (enum shapes are asked for; a pool's length
        cannot be)."""
        params = self.params()
        self._size = params.size
        self._chromosomes = params.chromosomes
        while len(self._enums) < params.enums:
            self._enums.append(self.enum_params(len(self._enums)))
        return params

    # --- counters -----------------------------------------------------------

    def params(self):
        """GetPopulParam: (generation, size, chromosomes, pools, enums)."""
        values = [_U16() for _ in range(5)]
        ops.GetPopulParam(self._ref, *(ctypes.byref(v) for v in values))
        return PopulationParams(*(v.value for v in values))

    @property
    def size(self):
        """The number of individuals, N."""
        return self._size

    @property
    def generation(self):
        """Generations bred so far (wrapping at 65536)."""
        return self.params().generation

    # --- scalar chromosomes -------------------------------------------------

    def make_chromosome(self, lower, upper, resolution=BITS16, integer=False):
        """MakeChromosome: declare the next scalar chromosome over
        [lower, upper] with 8, 16 or 32-bit codes (resolution BITS8, BITS16,
        BITS32, or 1, 2, 3), or over the integers of the range; returns its
        number."""
        number = self._refresh().chromosomes
        ops.MakeChromosome(self._ref, ctypes.byref(_i16(number, "chromosome")),
                           ctypes.byref(_i16(resolution, "resolution")), ctypes.byref(_f32(upper)),
                           ctypes.byref(_f32(lower)), ctypes.byref(_I16(1 if integer else 0)))
        self._chromosomes = number + 1
        return number

    def get_chromosome(self, individual, chromosome):
        """GetChromosome: the individual's value of the chromosome."""
        ops.GetChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                          ctypes.byref(_i16(chromosome, "chromosome")), self._f32_ref)
        return self._f32.value

    def put_chromosome(self, individual, chromosome, value):
        """PutChromosome: store value as the individual's code."""
        ops.PutChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                          ctypes.byref(_i16(chromosome, "chromosome")), ctypes.byref(_f32(value)))

    def chromosome_vector(self, chromosome):
        """GetAllChromosome: every individual's value of the chromosome, a
        float32 vector of N (a list without numpy)."""
        keeper, address = floats_out(self._size)
        ops.GetAllChromosome(self._ref, ctypes.byref(_i16(chromosome, "chromosome")), address)
        return vector(keeper)

    def put_chromosome_vector(self, chromosome, values):
        """PutAllChromosome: N values, individual 0 first; all are stored,
        or none when one is out of range (StatusValueOutOfRange)."""
        keeper, address = floats_in(values, self._size, "chromosome %s" % chromosome)
        ops.PutAllChromosome(self._ref, ctypes.byref(_i16(chromosome, "chromosome")), address)

    # --- pools --------------------------------------------------------------

    def make_pool(self, length, lower, upper, resolution=BITS16):
        """MakeChromosomePool: declare the next pool of length real values
        per individual over [lower, upper], with 8, 16 or 32-bit codes
        (resolution BITS8, BITS16, BITS32, or 1, 2, 3); returns its number."""
        number = self._refresh().pools
        ops.MakeChromosomePool(self._ref, ctypes.byref(_i16(number, "pool")),
                               ctypes.byref(_i16(length, "length")),
                               ctypes.byref(_i16(resolution, "resolution")),
                               ctypes.byref(_f32(upper)), ctypes.byref(_f32(lower)))
        while len(self._pool_lengths) < number:
            self._pool_lengths.append(None)  # declared elsewhere: length unknown
        self._pool_lengths.append(int(length))
        return number

    def _pool_length(self, pool):
        """The pool's element count, or None when the library has no such
        pool: the call is then made with a one-element array, which the
        library refuses before reading or writing it."""
        length = self._pool_lengths[pool] if 0 <= pool < len(self._pool_lengths) else None
        if length is None:
            if not 0 <= pool < self.params().pools:
                return None
            raise ValueError("pool %d was not declared through this object: its length "
                             "is unknown" % pool)
        return length

    def _get_pool(self, individual, pool, address):
        ops.GetChromosomePool(self._ref, ctypes.byref(_i16(individual, "individual")),
                              ctypes.byref(_i16(pool, "pool")), address)

    def get_pool(self, individual, pool):
        """GetChromosomePool: the individual's values of the pool, a list."""
        pool = _index(pool, "pool")
        keeper = array.array("f", bytes(4 * (self._pool_length(pool) or 1)))
        self._get_pool(individual, pool, keeper.buffer_info()[0])
        return keeper.tolist()

    def get_pool_array(self, individual, pool):
        """GetChromosomePool into a numpy float32 array."""
        pool = _index(pool, "pool")
        keeper, address = array_out(self._pool_length(pool) or 1)
        self._get_pool(individual, pool, address)
        return keeper

    def put_pool(self, individual, pool, values):
        """PutChromosomePool: store exactly the pool's length of values."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool)
        if length is None:
            keeper, address = floats_in([0.0], 1, "pool")
        else:
            keeper, address = floats_in(values, length, "pool %d" % pool)
        ops.PutChromosomePool(self._ref, ctypes.byref(_i16(individual, "individual")),
                              ctypes.byref(_i16(pool, "pool")), address)

    def pool_matrix(self, pool):
        """GetAllChromosomePool: every individual's vector, an N x length
        float32 matrix (a list of N lists without numpy)."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool) or 1
        keeper, address = floats_out(self._size * length)
        ops.GetAllChromosomePool(self._ref, ctypes.byref(_i16(pool, "pool")), address)
        return matrix(keeper, self._size, length)

    def put_pool_matrix(self, pool, values):
        """PutAllChromosomePool: an N x length matrix (or N lists), stored
        whole or, when an element is out of range, not at all."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool)
        if length is None:
            keeper, address = floats_in([0.0], 1, "pool")
        else:
            keeper, address = floats_in(values, self._size * length, "pool %d" % pool,
                                         (self._size, length))
        ops.PutAllChromosomePool(self._ref, ctypes.byref(_i16(pool, "pool")), address)

    # --- enum chromosomes ---------------------------------------------------

    def make_enum(self, value_count, length, kind=1):
        """MakeEnumChromosome: declare the next enum chromosome of length
        symbols from 0..value_count-1, free (kind 0) or distinct (kind 1);
        returns its number."""
        number = self._refresh().enums
        ops.MakeEnumChromosome(self._ref, ctypes.byref(_i16(number, "enum chromosome")),
                               ctypes.byref(_u16(value_count, "value count")),
                               ctypes.byref(_i16(length, "length")),
                               ctypes.byref(_i16(kind, "kind")))
        self._enums.append((int(value_count), int(length)))
        return number

    def enum_params(self, number):
        """GetEnumChromosomeParm: (value count, length)."""
        value_count, length = _U16(), _U16()
        ops.GetEnumChromosomeParm(self._ref, ctypes.byref(_i16(number, "enum chromosome")),
                                  ctypes.byref(value_count), ctypes.byref(length))
        return value_count.value, length.value

    def _enum_length(self, number):
        """The cached length, or 1 for a number the library does not have
        (it refuses the call before touching the array)."""
        if 0 <= number < len(self._enums):
            return self._enums[number][1]
        if 0 <= number < self._refresh().enums:
            return self._enums[number][1]
        return 1

    def get_enum(self, individual, number):
        """GetEnumChromosome: the individual's symbols, a list of ints."""
        number = _index(number, "enum chromosome")
        keeper = array.array("H", bytes(2 * self._enum_length(number)))
        ops.GetEnumChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                              ctypes.byref(_I16(number)), keeper.buffer_info()[0])
        return keeper.tolist()

    def get_enum_array(self, individual, number):
        """GetEnumChromosome into a numpy uint16 array."""
        number = _index(number, "enum chromosome")
        keeper, address = array_out(self._enum_length(number), symbols=True)
        ops.GetEnumChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                              ctypes.byref(_I16(number)), address)
        return keeper

    def put_enum(self, individual, number, values):
        """PutEnumChromosome: store exactly the chromosome's length of
        symbols, as they are (any of 0..65535)."""
        number = _index(number, "enum chromosome")
        keeper, address = symbols_in(values, self._enum_length(number),
                                      "enum chromosome %d" % number)
        ops.PutEnumChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                              ctypes.byref(_I16(number)), address)

    def enum_matrix(self, number):
        """GetAllEnumChromosome: every individual's symbols, an N x length
        uint16 matrix (a list of N lists without numpy)."""
        number = _index(number, "enum chromosome")
        length = self._enum_length(number)
        keeper, address = symbols_out(self._size * length)
        ops.GetAllEnumChromosome(self._ref, ctypes.byref(_I16(number)), address)
        return matrix(keeper, self._size, length)

    def put_enum_matrix(self, number, values):
        """PutAllEnumChromosome: an N x length matrix (or N lists) of
        symbols, stored as they are."""
        number = _index(number, "enum chromosome")
        length = self._enum_length(number)
        keeper, address = symbols_in(values, self._size * length, "enum chromosome %d" % number,
                                      (self._size, length))
        ops.PutAllEnumChromosome(self._ref, ctypes.byref(_I16(number)), address)

    # --- fitness ------------------------------------------------------------

    def put_fitness(self, individual, fitness):
        """PutFitness: store the individual's fitness (larger is better)."""
        self._f32.value = fitness
        ops.PutFitness(self._ref, ctypes.byref(_i16(individual, "individual")), self._f32_ref)

    def get_fitness(self, individual):
        """GetFitness: the individual's fitness."""
        ops.GetFitness(self._ref, ctypes.byref(_i16(individual, "individual")), self._f32_ref)
        return self._f32.value

    @property
    def fitness(self):
        """GetAllFitness: every individual's fitness, a float32 vector of N
        (a list without numpy).  Assigning N values stores them all
        (PutAllFitness)."""
        keeper, address = floats_out(self._size)
        ops.GetAllFitness(self._ref, address)
        return vector(keeper)

    @fitness.setter
    def fitness(self, values):
        keeper, address = floats_in(values, self._size, "fitness")
        ops.PutAllFitness(self._ref, address)

    def put_fitnesses(self, values):
        """PutAllFitness of exactly N values (any iterable)."""
        if not is_array(values):
            values = list(values)
        self.fitness = values

    def get_fitnesses(self):
        """GetAllFitness, a list."""
        return as_list(self.fitness)

    def best(self):
        """FindBest: (individual, fitness) of the fittest, lowest number first."""
        ops.FindBest(self._ref, ctypes.byref(self._i16_out), self._f32_ref)
        return self._i16_out.value, self._f32.value

    def mean(self):
        """CalcMeanFitness: the mean fitness."""
        ops.CalcMeanFitness(self._ref, self._f32_ref)
        return self._f32.value

    # --- breeding -----------------------------------------------------------
    #
    # Every setter changes only what the caller names: an argument left out
    # keeps the population's current value (the property of the same name),
    # so set_operators(mutation=0.01) leaves the crossover probability
    # alone.  The values are the library's: a new population's defaults, or
    # a loaded image's, as single-precision numbers.

    @property
    def strategy(self):
        """The strategy settings: Strategy(strategy, generation_gap, scaling)."""
        return self._setting("strategy")

    @property
    def operators(self):
        """The scalar and pool operators: Operators(kind, crossover, mutation)."""
        return self._setting("operators")

    @property
    def enum_operators(self):
        """The enum operators: EnumOperators(kind, crossover, mutation)."""
        return self._setting("enum_operators")

    @property
    def diversity(self):
        """The diversity clone's settings: Diversity(probability, amplitude);
        probability 0 (the default) makes no clone."""
        return self._setting("diversity")

    @property
    def extinction(self):
        """The restart settings: Extinction(threshold, rate); .on is false
        for threshold EXTINCTION_OFF (32767, the default)."""
        return self._setting("extinction")

    def set_strategy(self, strategy=None, generation_gap=None, scaling=None):
        """SetStrategy: 1 keeps an elite of about (1 - gap) * size, 0 breeds
        each position with probability gap; the best gets scaling times the
        mean fitness.  A new population has 1, 1.0, 2.0; what is not named
        keeps its current value."""
        self._set("strategy", ops.SetStrategy, (strategy, generation_gap, scaling))

    def set_operators(self, kind=None, crossover=None, mutation=None):
        """SetOperators: crossover kind (1), crossover and bit-mutation
        probability of scalar chromosomes and pools.  A new population has
        1, 0.8, 0.02; what is not named keeps its current value."""
        self._set("operators", ops.SetOperators, (kind, crossover, mutation))

    def set_enum_operators(self, kind=None, crossover=None, mutation=None):
        """SetEnumOperators: enum crossover kind (0 one-point, 1 mapped), its
        probability and the swap-mutation probability.  A new population has
        1, 0.7, 0.0; what is not named keeps its current value."""
        self._set("enum_operators", ops.SetEnumOperators, (kind, crossover, mutation))

    def set_diversity(self, probability=None, amplitude=None):
        """SetDiversity: a creep-mutated clone of the best every generation
        (strategy 1): each scalar chromosome of the clone moves with
        probability, by up to amplitude times its range.  A new population
        has 0, 0 (no clone); what is not named keeps its current value.

        There is no recommended default to fall back on: a good amplitude
        depends on how far apart good values lie in each range.  The
        guide's real-valued recipe (docs/guide.md) uses 0.2 and 0.1 on a
        smooth function; on rugged ones a clone mostly spends a position."""
        self._set("diversity", ops.SetDiversity, (probability, amplitude))

    def set_extinction(self, threshold=None, rate=None):
        """SetExtinction: restart from the best after threshold generations
        without a change of the best fitness, mutating at rate.  A new
        population has EXTINCTION_OFF (32767: never) and 0.0; what is not
        named keeps its current value."""
        self._set("extinction", ops.SetExtinction, (threshold, rate))

    def _setting(self, name):
        """The current values of one setting group, read from the library's
        image of the population when none has been read or set yet."""
        if self._settings is None:
            self._settings = _settings_of(_image.read_header(_image.save_image(self.number)))
        return self._settings[name]

    def _set(self, name, operation, values):
        """Call the setter operation with values, a None taking the current
        value, and keep what the library accepted."""
        kind, fields, convert = _SETTINGS[name]
        if any(value is None for value in values):
            values = [now if value is None else value
                      for value, now in zip(values, self._setting(name))]
        arguments = [to_c(value, field) for value, field, to_c in zip(values, kind._fields, convert)]
        try:
            operation(self._ref, *(ctypes.byref(argument) for argument in arguments))
        except BaseException:
            # A refused setter has stored every argument before the one it
            # refused: what the library holds is read again when next asked.
            self._settings = None
            raise
        if self._settings is not None:
            self._settings[name] = kind(*(argument.value for argument in arguments))

    def reproduce(self):
        """Reproduce: breed the next generation from the stored fitness."""
        ops.Reproduce(self._ref)

    # --- checkpoint and resume ----------------------------------------------

    def save(self, path=None):
        """SavePopulation: the population's image (docs/format.md), as bytes.
        With a path, also write them to that file atomically (a temporary
        file in the same folder, renamed over the target)."""
        image = _image.save_image(self.number)
        if path is not None:
            _image.write_atomically(path, image)
        return image

    @classmethod
    def load(cls, source, number=None):
        """LoadPopulation: a population from an image (bytes, bytearray,
        memoryview) or from a file written by save(path), as population
        `number` (default: the lowest free one).  Returns the new Population;
        raises TesmoError (StatusBadImage) for a damaged image."""
        if isinstance(source, (bytes, bytearray, memoryview)):
            image = bytes(source)
        else:
            with open(source, "rb") as f:
                image = f.read()
        if number is None:
            number = next_population()
        return cls._from_image(image, number)

    @classmethod
    def _from_image(cls, image, number):
        p = _i16(number, "population")
        buffer = (ctypes.c_uint8 * max(len(image), 1)).from_buffer_copy(image or b"\0")
        ops.LoadPopulation(ctypes.byref(p), buffer, ctypes.byref(ctypes.c_int32(len(image))))
        # The library took the image, so its fields are as docs/format.md says:
        # the object learns the gene shapes and the settings from it, as if it
        # had declared and set them.
        header = _image.read_header(image)
        self = cls.__new__(cls)
        self._start(p, number, header.size)
        self._chromosomes = header.chromosomes
        for gene in _image.read_genes(image, header):
            if gene.family == _image.POOL:
                self._pool_lengths.append(gene.c)
            elif gene.family == _image.ENUM:
                self._enums.append((gene.a, gene.b))
        self._settings = _settings_of(header)
        return self

    # --- whole genomes ------------------------------------------------------

    def genes(self):
        """Every gene of every individual, as a Genes record: chromosomes
        (an N x chromosome-count float32 matrix, one column per scalar
        chromosome), pools (one N x length matrix per pool) and enums (one
        N x length uint16 matrix per enum chromosome).  Without numpy the
        matrices are lists of N lists.  One call per gene, for the genes
        declared through this object."""
        columns = [self.chromosome_vector(c) for c in range(self._chromosomes)]
        chromosomes = columns_matrix(columns, self._size)
        pools = [self.pool_matrix(q) for q in range(len(self._pool_lengths))]
        enums = [self.enum_matrix(e) for e in range(len(self._enums))]
        return Genes(chromosomes, pools, enums)


#: The genes of every individual (Population.genes, and what evolve's
#: fitness function receives).
Genes = collections.namedtuple("Genes", "chromosomes pools enums")
