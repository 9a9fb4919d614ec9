"""TESMO32 for Python: the genetic-algorithm engine through ctypes.

    import tesmo32

    tesmo32.set_seed(42)
    with tesmo32.Population(50) as pop:
        x = pop.make_chromosome(lower=0.0, upper=10.0)
        for generation in range(60):
            for i in range(pop.size):
                value = pop.get_chromosome(i, x)
                pop.put_fitness(i, -(value - 3.0) ** 2)   # larger is better
            pop.reproduce()

The library is found, in this order, at the path given to load(), at the
path in the environment variable TESMO32_LIBRARY, or in the build tree of
the source checkout this file belongs to (build/linux/bin/libtesmo32.so;
build/win64/bin/TESMO32.dll or build/win32/bin/TESMO32.dll on Windows).

Every operation of the C interface is here: the ones that take a
population as methods of Population, the others as module functions
(set_seed, next_population, max_population, size_of, tour_length and, off
Windows, set_message_hook).  A status other than StatusOk raises TesmoError,
which carries the status name and number.  Values come back as Python lists;
the *_array methods return numpy arrays when numpy is installed, and every
method that takes values accepts lists, tuples or numpy arrays.  Arguments
that do not fit their C type (a population number above 32767, a pool given
too few values) raise ValueError before the library is called.
"""

import collections
import ctypes
import os
import sys

try:
    import numpy
except ImportError:  # numpy is optional
    numpy = None

__all__ = [
    "TesmoError", "STATUS_REASONS", "Population", "PopulationParams", "load", "library_path",
    "set_seed", "next_population", "max_population", "size_of", "tour_length",
    "set_message_hook", "set_pump_interval", "STATUS_NAMES",
]

# Status codes, as in tesmo32.h.
StatusOk = 0
StatusUnavailable = 1
StatusOutOfMemory = 2
StatusBadPopulation = 3
StatusBadPopulationSize = 4
StatusBadChromosome = 5
StatusBadResolution = 6
StatusBadIndividual = 7
StatusBadRange = 8
StatusValueOutOfRange = 9
StatusFreeFailed = 10
StatusBadScaling = 11
StatusCannotScale = 12
StatusBadCrossoverKind = 13
StatusBadStrategy = 14
StatusBadCrossoverProbability = 15
StatusBadMutationProbability = 16
StatusBadGenerationGap = 17
StatusNegativeFitness = 18
StatusBadEnumChromosome = 19
StatusBadEnumRange = 20
StatusBadEnumLength = 21
StatusBadEnumKind = 22
StatusBadEnumOperatorKind = 23
StatusBadEnumCrossoverProbability = 24
StatusBadEnumMutationProbability = 25
StatusNoChromosomes = 26
StatusNoPopulation = 27
StatusPopulationBusy = 28
StatusBadPool = 29
StatusBadPoolResolution = 30
StatusBadPoolRange = 31
StatusPoolValueOutOfRange = 32
StatusBadPoolLength = 33
StatusBadDiversityProbability = 34
StatusBadDiversityAmplitude = 35
StatusBadExtinctionThreshold = 36
StatusBadExtinctionRate = 37
StatusBadPumpInterval = 41

#: Status number -> name, e.g. STATUS_NAMES[3] == "StatusBadPopulation".
STATUS_NAMES = {value: name for name, value in globals().items()
                if name.startswith("Status") and isinstance(value, int)}
__all__ += sorted(STATUS_NAMES.values(), key=lambda n: globals()[n])


#: Status number -> why it is returned, in one line: the Meaning column of
#: the status table in docs/api.md, word for word (a test compares them).
STATUS_REASONS = {
    0: "success",
    1: "no free population slot; GetSize selector not 1..4",
    2: "a storage block could not be created or grown",
    3: "population number outside 0..127 or its slot free; for MakePopulation, the slot already in use",
    4: "population size outside 4..2000",
    5: "scalar chromosome number out of sequence (declaration) or out of range",
    6: "real chromosome resolution not 1, 2 or 3",
    7: "individual outside 0..N-1",
    8: "chromosome bounds out of order, not finite, or unfit for an integer chromosome",
    9: "value outside the chromosome's closed range, or NaN",
    10: "the platform refused to release a storage block",
    11: "scaling multiple not in (1, 100]",
    12: "the fitness values are all (nearly) equal, not finite, or too large to scale: the population may have converged, or no fitness was put",
    13: "crossover kind not 1",
    14: "strategy not 0 or 1",
    15: "crossover probability not in [0, 1]",
    16: "mutation probability not in [0, 1]",
    17: "generation gap not in (0, 1]",
    18: "a scaled fitness fell below 0",
    19: "enum chromosome number out of sequence (declaration) or out of range",
    20: "enum value count below 2",
    21: "enum length outside 2..500",
    22: "enum kind not 0 or 1",
    23: "enum operator kind not 0 or 1",
    24: "enum crossover probability not in (0, 1]",
    25: "enum mutation probability not in [0, 1]",
    26: "the population has no gene at all",
    27: "no slot is in use",
    28: "the population is being worked on by an interrupted call",
    29: "pool number out of sequence (declaration) or out of range",
    30: "pool resolution not 1, 2 or 3",
    31: "pool bounds out of order or not finite",
    32: "a pool value outside the pool's closed range, or NaN",
    33: "pool element count outside 1..10000",
    34: "diversity probability not in [0, 1]",
    35: "diversity amplitude not in [0, 1]",
    36: "extinction threshold negative",
    37: "extinction rate not in [0, 1]",
    41: "pump interval below 1",
}


class TesmoError(Exception):
    """A TESMO32 operation returned a status other than StatusOk.

    status is the number, name the status name ("StatusBadPopulation"),
    operation the C operation that returned it and reason why, in one line
    (STATUS_REASONS).  The message holds all four:

        MakePopulation: StatusBadPopulationSize (4): population size outside 4..2000
    """

    def __init__(self, status, operation):
        self.status = status
        self.name = STATUS_NAMES.get(status, "status %d" % status)
        self.operation = operation
        self.reason = STATUS_REASONS.get(status, "")
        message = "%s: %s (%d)" % (operation, self.name, status)
        super().__init__(message + (": " + self.reason if self.reason else ""))


# ---------------------------------------------------------------------------
# Loading
# ---------------------------------------------------------------------------

_I16, _U16, _F32 = ctypes.c_int16, ctypes.c_uint16, ctypes.c_float

# Every operation: the types its arguments point to, in order.
_PROTOTYPES = {
    "MakePopulation": (_I16, _I16),
    "KillPopulation": (_I16,),
    "GetNextPopulation": (_I16,),
    "GetMaxPopulNum": (_I16,),
    "GetPopulParam": (_I16, _U16, _U16, _U16, _U16, _U16),
    "GetSize": (_I16, _I16),
    "SetGenSeed": (_I16,),
    "MakeChromosome": (_I16, _I16, _I16, _F32, _F32, _I16),
    "GetChromosome": (_I16, _I16, _I16, _F32),
    "PutChromosome": (_I16, _I16, _I16, _F32),
    "MakeChromosomePool": (_I16, _I16, _I16, _I16, _F32, _F32),
    "GetChromosomePool": (_I16, _I16, _I16, _F32),
    "PutChromosomePool": (_I16, _I16, _I16, _F32),
    "MakeEnumChromosome": (_I16, _I16, _U16, _I16, _I16),
    "GetEnumChromosome": (_I16, _I16, _I16, _U16),
    "PutEnumChromosome": (_I16, _I16, _I16, _U16),
    "GetEnumChromosomeParm": (_I16, _I16, _U16, _U16),
    "PutFitness": (_I16, _I16, _F32),
    "GetFitness": (_I16, _I16, _F32),
    "FindBest": (_I16, _I16, _F32),
    "CalcMeanFitness": (_I16, _F32),
    "CalcOrderArrayPath": (_I16, _U16, _F32, _F32, _F32),
    "SetStrategy": (_I16, _I16, _F32, _F32),
    "SetOperators": (_I16, _I16, _F32, _F32),
    "SetEnumOperators": (_I16, _I16, _F32, _F32),
    "SetDiversity": (_I16, _F32, _F32),
    "SetExtinction": (_I16, _I16, _F32),
    "Reproduce": (_I16,),
    # Extensions
    "SetPumpInterval": (_I16,),
}

# SetMessageHook(void (*hook)(void *), void *context), outside Windows.
_HOOK_TYPE = ctypes.CFUNCTYPE(None, ctypes.c_void_p)

_library = None
_hook = None  # the installed hook, kept alive while the library holds it


def library_path():
    """The library load() would use: TESMO32_LIBRARY, else the build tree."""
    path = os.environ.get("TESMO32_LIBRARY")
    if path:
        return path
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if sys.platform == "win32":
        preset = "win64" if ctypes.sizeof(ctypes.c_void_p) == 8 else "win32"
        return os.path.join(root, "build", preset, "bin", "TESMO32.dll")
    return os.path.join(root, "build", "linux", "bin", "libtesmo32.so")


def load(path=None):
    """Load the library from path (default: library_path()) and use it from
    now on.  Returns the ctypes library object."""
    global _library
    if path is None:
        path = library_path()
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(
            "TESMO32 library not found at %s: build it (cmake --preset linux && "
            "cmake --build --preset linux), or set TESMO32_LIBRARY" % path)
    # 32-bit Windows exports __stdcall functions; WinDLL calls them so.
    loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
    lib = loader(path)
    for name, pointees in _PROTOTYPES.items():
        function = getattr(lib, name)
        function.argtypes = [ctypes.POINTER(t) for t in pointees]
        function.restype = ctypes.c_int16
    if hasattr(lib, "SetMessageHook"):
        lib.SetMessageHook.argtypes = [_HOOK_TYPE, ctypes.c_void_p]
        lib.SetMessageHook.restype = ctypes.c_int16
    _library = lib
    return lib


def _lib():
    return _library if _library is not None else load()


def _call(name, *args):
    status = getattr(_lib(), name)(*args)
    if status != StatusOk:
        raise TesmoError(status, name)


# ---------------------------------------------------------------------------
# Arguments
# ---------------------------------------------------------------------------

def _int(ctype, value, what, lo, hi):
    if isinstance(value, bool) or not isinstance(value, int):
        try:
            value = value.__index__()  # numpy integers
        except AttributeError:
            raise TypeError("%s must be an integer, not %r" % (what, value)) from None
    if not lo <= value <= hi:
        raise ValueError("%s must be within %d..%d, not %d" % (what, lo, hi, value))
    return ctype(value)


def _i16(value, what):
    return _int(_I16, value, what, -32768, 32767)


def _u16(value, what):
    return _int(_U16, value, what, 0, 65535)


def _f32(value):
    return _F32(float(value))


def _floats_in(values, count, what):
    """values as a float array the library may read count elements of."""
    if numpy is not None and isinstance(values, numpy.ndarray):
        array = numpy.ascontiguousarray(values, dtype=numpy.float32).reshape(-1)
        if array.size != count:
            raise ValueError("%s takes %d values, not %d" % (what, count, array.size))
        return array, array.ctypes.data_as(ctypes.POINTER(_F32))
    values = list(values)
    if len(values) != count:
        raise ValueError("%s takes %d values, not %d" % (what, count, len(values)))
    array = (_F32 * count)(*values)
    return array, array


def _u16s_in(values, count, what):
    """values as a 16-bit unsigned array of count elements."""
    if numpy is not None and isinstance(values, numpy.ndarray):
        if values.size and (values.min() < 0 or values.max() > 65535):
            raise ValueError("%s values must be within 0..65535" % what)
        array = numpy.ascontiguousarray(values, dtype=numpy.uint16).reshape(-1)
        if array.size != count:
            raise ValueError("%s takes %d values, not %d" % (what, count, array.size))
        return array, array.ctypes.data_as(ctypes.POINTER(_U16))
    values = list(values)
    if len(values) != count:
        raise ValueError("%s takes %d values, not %d" % (what, count, len(values)))
    array = (_U16 * count)(*(_u16(v, what + " value").value for v in values))
    return array, array


def _need_numpy():
    if numpy is None:
        raise ImportError("numpy is not installed; use the list methods instead")


# ---------------------------------------------------------------------------
# Operations without a population
# ---------------------------------------------------------------------------

def set_seed(seed):
    """SetGenSeed: restart the random generator from seed (-32768..32767)."""
    _call("SetGenSeed", ctypes.byref(_i16(seed, "seed")))


def set_pump_interval(positions):
    """SetPumpInterval: MakeChromosome, MakeEnumChromosome and Reproduce
    pump messages (or call the message hook) at the 1st, the (k+1)th, the
    (2k+1)th ... of their pump points, k = positions (1..32767; 1, the
    default, is every point).  Library-wide; results never depend on it."""
    _call("SetPumpInterval", ctypes.byref(_i16(positions, "positions")))


def next_population():
    """GetNextPopulation: the lowest free population number (not reserved).
    Raises TesmoError (StatusUnavailable) when all 128 are in use."""
    number = _I16()
    _call("GetNextPopulation", ctypes.byref(number))
    return number.value


def max_population():
    """GetMaxPopulNum: the highest population number in use.  Raises
    TesmoError (StatusNoPopulation) when none is."""
    number = _I16()
    _call("GetMaxPopulNum", ctypes.byref(number))
    return number.value


def size_of(selector):
    """GetSize: bytes of an internal record: 1 chromosome descriptor, 2 enum
    descriptor, 3 population record, 4 both population tables."""
    size = _I16()
    _call("GetSize", ctypes.byref(_i16(selector, "selector")), ctypes.byref(size))
    return size.value


def tour_length(order, x, y):
    """CalcOrderArrayPath: length of the closed tour visiting the points
    (x[k], y[k]) in the given order and back to the first."""
    count = len(order)
    order_array, order_ptr = _u16s_in(order, count, "order")
    points = max((int(k) for k in order_array), default=-1) + 1
    if len(x) < points or len(y) < points:
        raise ValueError("the order visits point %d; x and y hold %d and %d"
                         % (points - 1, len(x), len(y)))
    x_array, x_ptr = _floats_in(x, len(x), "x")
    y_array, y_ptr = _floats_in(y, len(y), "y")
    length = _F32()
    _call("CalcOrderArrayPath", ctypes.byref(_i16(count, "count")), order_ptr, x_ptr, y_ptr,
          ctypes.byref(length))
    return length.value


def set_message_hook(hook):
    """SetMessageHook (not on Windows): call hook() at every message-pump
    point of MakeChromosome, MakeEnumChromosome and Reproduce; None removes
    it.  An exception raised by the hook is printed and otherwise ignored."""
    global _hook
    lib = _lib()
    if not hasattr(lib, "SetMessageHook"):
        raise NotImplementedError("SetMessageHook exists outside Windows only")
    if hook is None:
        callback = _HOOK_TYPE()
    else:
        callback = _HOOK_TYPE(lambda context: hook())
    status = lib.SetMessageHook(callback, None)
    if status != StatusOk:
        raise TesmoError(status, "SetMessageHook")
    _hook = callback if hook is not None else None


# ---------------------------------------------------------------------------
# Populations
# ---------------------------------------------------------------------------

PopulationParams = collections.namedtuple(
    "PopulationParams", "generation size chromosomes pools enums")


class Population:
    """One population: MakePopulation on creation, KillPopulation on kill()
    or at the end of a with block.

    Population(size) takes the lowest free number; Population(size, number)
    claims that one.  Genes are numbered in order of declaration within
    their family; the make_* methods return the number they declared.
    """

    def __init__(self, size, number=None):
        if number is None:
            number = next_population()
        self._p = _i16(number, "population")
        _call("MakePopulation", ctypes.byref(self._p), ctypes.byref(_i16(size, "size")))
        self.number = number
        self._pool_lengths = []
        self._alive = True

    def __repr__(self):
        state = "" if self._alive else ", killed"
        return "Population(number=%d%s)" % (self.number, state)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._alive:
            self.kill()
        return False

    def _ref(self):
        return ctypes.byref(self._p)

    def kill(self):
        """KillPopulation: release the population and free its number."""
        _call("KillPopulation", self._ref())
        self._alive = False

    # --- counters -----------------------------------------------------------

    def params(self):
        """GetPopulParam: (generation, size, chromosomes, pools, enums)."""
        values = [_U16() for _ in range(5)]
        _call("GetPopulParam", self._ref(), *(ctypes.byref(v) for v in values))
        return PopulationParams(*(v.value for v in values))

    @property
    def size(self):
        return self.params().size

    @property
    def generation(self):
        return self.params().generation

    # --- scalar chromosomes -------------------------------------------------

    def make_chromosome(self, lower, upper, resolution=2, integer=False):
        """MakeChromosome: declare the next scalar chromosome over
        [lower, upper] with 8, 16 or 32-bit codes (resolution 1, 2, 3), or
        over the integers of the range; returns its number."""
        number = self.params().chromosomes
        _call("MakeChromosome", self._ref(), ctypes.byref(_i16(number, "chromosome")),
              ctypes.byref(_i16(resolution, "resolution")), ctypes.byref(_f32(upper)),
              ctypes.byref(_f32(lower)), ctypes.byref(_I16(1 if integer else 0)))
        return number

    def get_chromosome(self, individual, chromosome):
        """GetChromosome: the individual's value of the chromosome."""
        value = _F32()
        _call("GetChromosome", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(chromosome, "chromosome")), ctypes.byref(value))
        return value.value

    def put_chromosome(self, individual, chromosome, value):
        """PutChromosome: store value as the individual's code."""
        _call("PutChromosome", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(chromosome, "chromosome")), ctypes.byref(_f32(value)))

    # --- pools --------------------------------------------------------------

    def make_pool(self, length, lower, upper, resolution=2):
        """MakeChromosomePool: declare the next pool of length real values
        per individual; returns its number."""
        number = self.params().pools
        _call("MakeChromosomePool", self._ref(), ctypes.byref(_i16(number, "pool")),
              ctypes.byref(_i16(length, "length")), ctypes.byref(_i16(resolution, "resolution")),
              ctypes.byref(_f32(upper)), ctypes.byref(_f32(lower)))
        self._pool_lengths.append(length)
        return number

    def _pool_length(self, pool):
        """The pool's element count, or None when the library has no such
        pool: the call is then made with a one-element array, which the
        library refuses before reading or writing it."""
        if not 0 <= pool < self.params().pools:
            return None
        if pool >= len(self._pool_lengths):
            raise ValueError("pool %d was not declared through this object: its length "
                             "is unknown" % pool)
        return self._pool_lengths[pool]

    def _get_pool(self, individual, pool, array, pointer):
        _call("GetChromosomePool", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(pool, "pool")), pointer)
        return array

    def get_pool(self, individual, pool):
        """GetChromosomePool: the individual's values of the pool, a list."""
        pool = _i16(pool, "pool").value
        array = (_F32 * (self._pool_length(pool) or 1))()
        return list(self._get_pool(individual, pool, array, array))

    def get_pool_array(self, individual, pool):
        """GetChromosomePool into a numpy float32 array."""
        _need_numpy()
        pool = _i16(pool, "pool").value
        array = numpy.empty(self._pool_length(pool) or 1, dtype=numpy.float32)
        return self._get_pool(individual, pool, array, array.ctypes.data_as(ctypes.POINTER(_F32)))

    def put_pool(self, individual, pool, values):
        """PutChromosomePool: store exactly the pool's length of values."""
        pool = _i16(pool, "pool").value
        length = self._pool_length(pool)
        if length is None:
            array = pointer = (_F32 * 1)()
        else:
            array, pointer = _floats_in(values, length, "pool %d" % pool)
        _call("PutChromosomePool", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(pool, "pool")), pointer)

    # --- enum chromosomes ---------------------------------------------------

    def make_enum(self, value_count, length, kind=1):
        """MakeEnumChromosome: declare the next enum chromosome of length
        symbols from 0..value_count-1, free (kind 0) or distinct (kind 1);
        returns its number."""
        number = self.params().enums
        _call("MakeEnumChromosome", self._ref(), ctypes.byref(_i16(number, "enum chromosome")),
              ctypes.byref(_u16(value_count, "value count")), ctypes.byref(_i16(length, "length")),
              ctypes.byref(_i16(kind, "kind")))
        return number

    def enum_params(self, number):
        """GetEnumChromosomeParm: (value count, length)."""
        value_count, length = _U16(), _U16()
        _call("GetEnumChromosomeParm", self._ref(), ctypes.byref(_i16(number, "enum chromosome")),
              ctypes.byref(value_count), ctypes.byref(length))
        return value_count.value, length.value

    def _get_enum(self, individual, number, array, pointer):
        _call("GetEnumChromosome", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(number, "enum chromosome")), pointer)
        return array

    def get_enum(self, individual, number):
        """GetEnumChromosome: the individual's symbols, a list of ints."""
        array = (_U16 * self.enum_params(number)[1])()
        return list(self._get_enum(individual, number, array, array))

    def get_enum_array(self, individual, number):
        """GetEnumChromosome into a numpy uint16 array."""
        _need_numpy()
        array = numpy.empty(self.enum_params(number)[1], dtype=numpy.uint16)
        return self._get_enum(individual, number, array, array.ctypes.data_as(ctypes.POINTER(_U16)))

    def put_enum(self, individual, number, values):
        """PutEnumChromosome: store exactly the chromosome's length of symbols."""
        length = self.enum_params(number)[1]
        array, pointer = _u16s_in(values, length, "enum chromosome %d" % number)
        _call("PutEnumChromosome", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(number, "enum chromosome")), pointer)

    # --- fitness ------------------------------------------------------------

    def put_fitness(self, individual, fitness):
        """PutFitness: store the individual's fitness (larger is better)."""
        _call("PutFitness", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_f32(fitness)))

    def get_fitness(self, individual):
        """GetFitness: the individual's fitness."""
        value = _F32()
        _call("GetFitness", self._ref(), ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(value))
        return value.value

    def put_fitnesses(self, values):
        """PutFitness for individuals 0, 1, ... in turn."""
        for individual, fitness in enumerate(values):
            self.put_fitness(individual, fitness)

    def get_fitnesses(self):
        """GetFitness of every individual, a list."""
        return [self.get_fitness(i) for i in range(self.size)]

    def best(self):
        """FindBest: (individual, fitness) of the fittest, lowest number first."""
        individual, fitness = _I16(), _F32()
        _call("FindBest", self._ref(), ctypes.byref(individual), ctypes.byref(fitness))
        return individual.value, fitness.value

    def mean(self):
        """CalcMeanFitness: the mean fitness."""
        value = _F32()
        _call("CalcMeanFitness", self._ref(), ctypes.byref(value))
        return value.value

    # --- breeding -----------------------------------------------------------

    def set_strategy(self, strategy=1, generation_gap=1.0, scaling=2.0):
        """SetStrategy: 1 keeps an elite of about (1 - gap) * size, 0 breeds
        each position with probability gap; the best gets scaling times the
        mean fitness."""
        _call("SetStrategy", self._ref(), ctypes.byref(_i16(strategy, "strategy")),
              ctypes.byref(_f32(generation_gap)), ctypes.byref(_f32(scaling)))

    def set_operators(self, kind=1, crossover=0.8, mutation=0.02):
        """SetOperators: crossover kind (1), crossover and bit-mutation
        probability of scalar chromosomes and pools."""
        _call("SetOperators", self._ref(), ctypes.byref(_i16(kind, "kind")),
              ctypes.byref(_f32(crossover)), ctypes.byref(_f32(mutation)))

    def set_enum_operators(self, kind=1, crossover=0.7, mutation=0.0):
        """SetEnumOperators: enum crossover kind (0 one-point, 1 mapped), its
        probability and the swap-mutation probability."""
        _call("SetEnumOperators", self._ref(), ctypes.byref(_i16(kind, "kind")),
              ctypes.byref(_f32(crossover)), ctypes.byref(_f32(mutation)))

    def set_diversity(self, probability, amplitude):
        """SetDiversity: a creep-mutated clone of the best every generation."""
        _call("SetDiversity", self._ref(), ctypes.byref(_f32(probability)),
              ctypes.byref(_f32(amplitude)))

    def set_extinction(self, threshold, rate):
        """SetExtinction: restart from the best after threshold generations
        without a change of the best fitness, mutating at rate."""
        _call("SetExtinction", self._ref(), ctypes.byref(_i16(threshold, "threshold")),
              ctypes.byref(_f32(rate)))

    def reproduce(self):
        """Reproduce: breed the next generation from the stored fitness."""
        _call("Reproduce", self._ref())
