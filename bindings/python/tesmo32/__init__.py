"""TESMO32 for Python: the genetic-algorithm engine through ctypes.

    import numpy, tesmo32

    tesmo32.set_seed(42)
    with tesmo32.Population(50) as pop:
        x = pop.make_chromosome(lower=0.0, upper=10.0)
        for generation in range(60):
            values = pop.chromosome_vector(x)          # every individual at once
            pop.fitness = -(values - 3.0) ** 2         # larger is better
            pop.reproduce()

or, with the runner, which keeps a logbook and stops on a target:

    result = tesmo32.evolve(pop, lambda genes: -(genes.chromosomes[:, 0] - 3.0) ** 2,
                            generations=60)

The library is found, in this order, at the path given to load(), at the
path in the environment variable TESMO32_LIBRARY, inside this package (the
wheel carries its own copy), beside it where cmake --install put both, or
in the build tree of the source checkout this package belongs to (build/linux/bin/libtesmo32.so;
build/win64/bin/TESMO32.dll or build/win32/bin/TESMO32.dll on Windows).

Whole generations.  The fast way to exchange values is one call per gene
for the whole population: pop.fitness (get and set), chromosome_vector,
pool_matrix and enum_matrix with their put_* twins, and Points for tour
lengths.  With numpy they take and give numpy arrays (float32 vectors,
N x count float32 and N x length uint16 matrices); without numpy (or with
the environment variable TESMO32_NUMPY=0) lists and nested lists.  A Put
of a whole population stores everything or, when the library refuses a
value, nothing.

Every operation of the C interface is here: the ones that take a
population as methods of Population, the others as module functions
(set_seed, get_gen_state, set_gen_state, set_pump_interval,
next_population, max_population, size_of, tour_length and, off Windows,
set_message_hook).  Population.save (GetPopulationImageSize, then
SavePopulation) and Population.load keep a population as bytes or in a
file, and save_run and
load_run put a whole run (every population and the random generator) in
one file, written atomically.  A status other than StatusOk raises TesmoError,
which carries the status name and number.  A Population keeps its size and
the shape of every gene it declared, so reading and writing make no hidden
calls.  Arguments that do not fit their C type (a population number above
32767, an enum symbol above 65535, a pool given too few values, a matrix
whose rows are not one per individual) raise ValueError, and a number that
is not an integer TypeError, before the library is called; enum symbols are
otherwise stored as given, as the library does.
"""

import array
import collections
import ctypes
import os
import struct
import sys
import tempfile
import zlib

if os.environ.get("TESMO32_NUMPY", "1") == "0":
    numpy = None
else:
    try:
        import numpy
    except ImportError:  # numpy is optional
        numpy = None

__all__ = [
    "TesmoError", "STATUS_REASONS", "Population", "PopulationParams", "Points", "load",
    "library_path",
    "set_seed", "next_population", "max_population", "size_of", "tour_length",
    "set_message_hook", "set_pump_interval", "STATUS_NAMES", "evolve", "EvolveResult",
    "Genes", "get_gen_state", "set_gen_state", "save_run", "load_run", "Run",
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
StatusOtherThread = 38  # another thread is inside the library; nothing was done
StatusBadImage = 39
StatusBufferTooSmall = 40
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
    38: "another thread is inside the library; nothing was done",
    39: "the image is damaged (length, magic, version, checksum) or holds a count, setting, "
        "gene or code that no population can have",
    40: "the buffer is smaller than the image; the size needed is written back",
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
    "GetAllFitness": (_I16, _F32),
    "PutAllFitness": (_I16, _F32),
    "GetAllChromosome": (_I16, _I16, _F32),
    "PutAllChromosome": (_I16, _I16, _F32),
    "GetAllChromosomePool": (_I16, _I16, _F32),
    "PutAllChromosomePool": (_I16, _I16, _F32),
    "GetAllEnumChromosome": (_I16, _I16, _U16),
    "PutAllEnumChromosome": (_I16, _I16, _U16),
    "GetGenState": (ctypes.c_int32,),
    "SetGenState": (ctypes.c_int32,),
    "GetPopulationImageSize": (_I16, ctypes.c_int32),
    "SavePopulation": (_I16, ctypes.c_uint8, ctypes.c_int32),
    "LoadPopulation": (_I16, ctypes.c_uint8, ctypes.c_int32),
}

# SetMessageHook(void (*hook)(void *), void *context), outside Windows.
_HOOK_TYPE = ctypes.CFUNCTYPE(None, ctypes.c_void_p)

_LIBRARY_NAME = "TESMO32.dll" if sys.platform == "win32" else "libtesmo32.so"

_library = None
_hook = None  # the installed hook, kept alive while the library holds it


def library_path():
    """The library load() would use: TESMO32_LIBRARY, else the copy inside
    this package, else the build tree of the source checkout."""
    path = os.environ.get("TESMO32_LIBRARY")
    if path:
        return path
    here = os.path.dirname(os.path.abspath(__file__))
    packaged = os.path.join(here, _LIBRARY_NAME)
    if os.path.exists(packaged):
        return packaged
    try:  # written by cmake --install
        from ._installed import LIBRARY
    except ImportError:
        pass
    else:
        return os.path.normpath(os.path.join(here, LIBRARY))
    root = os.path.dirname(os.path.dirname(os.path.dirname(here)))
    if sys.platform == "win32":
        preset = "win64" if ctypes.sizeof(ctypes.c_void_p) == 8 else "win32"
        return os.path.join(root, "build", preset, "bin", _LIBRARY_NAME)
    return os.path.join(root, "build", "linux", "bin", _LIBRARY_NAME)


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
        # Every argument is an address: a byref() of a ctypes scalar, a
        # ctypes array, or the integer address of a numpy or array.array
        # buffer.  c_void_p takes them all at the lowest cost per call.
        function.argtypes = [ctypes.c_void_p] * len(pointees)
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


def _fail(status, name):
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


def _index(value, what):
    """value as a Python int within the 16-bit range, for a cached lookup."""
    return _i16(value, what).value


def _check_shape(values, shape, what):
    """A matrix given as rows must have shape = (N, width), one row per
    individual: a transposed or ragged one of the same total size would put
    values in other individuals' places.  A flat sequence (or a vector) of
    N * width values is taken as it is, row after row."""
    if shape is None:
        return
    rows, width = shape
    if numpy is not None and isinstance(values, numpy.ndarray):
        if values.ndim > 1 and values.shape != tuple(shape):
            raise ValueError("%s takes an N x %d matrix, %d x %d, not %s" % (
                what, width, rows, width, " x ".join(str(n) for n in values.shape)))
    elif isinstance(values, (list, tuple)) and values and isinstance(values[0], (list, tuple)):
        if len(values) != rows or any(not isinstance(row, (list, tuple)) or len(row) != width
                                      for row in values):
            raise ValueError("%s takes %d rows of %d values, one row per individual"
                             % (what, rows, width))


def _floats_in(values, count, what, shape=None):
    """(keeper, address): count floats the library may read at address.
    keeper holds the memory alive for the call.  shape: see _check_shape."""
    _check_shape(values, shape, what)
    if numpy is not None and isinstance(values, numpy.ndarray):
        keeper = numpy.ascontiguousarray(values, dtype=numpy.float32)
        if keeper.size != count:
            raise ValueError("%s takes %d values, not %d" % (what, count, keeper.size))
        return keeper, keeper.ctypes.data
    keeper = array.array("f", _flat(values))
    if len(keeper) != count:
        raise ValueError("%s takes %d values, not %d" % (what, count, len(keeper)))
    return keeper, keeper.buffer_info()[0] if count else None


def _symbols_in(values, count, what, shape=None):
    """(keeper, address) of count 16-bit symbols.  Any integer 0..65535 goes
    through as it is: the library stores enum symbols unchecked.  A
    non-integer one is refused with TypeError, from numpy as from a list
    (numpy would cut 2.7 to 2 and a NaN to 0 without a word)."""
    _check_shape(values, shape, what)
    if numpy is not None and isinstance(values, numpy.ndarray):
        if values.dtype.kind not in "biu":
            raise TypeError("%s must be integers, not %s values" % (what, values.dtype))
        if values.dtype != numpy.uint16:
            if values.size and (values.min() < 0 or values.max() > 65535):
                raise ValueError("%s values must be within 0..65535" % what)
        keeper = numpy.ascontiguousarray(values, dtype=numpy.uint16)
        if keeper.size != count:
            raise ValueError("%s takes %d values, not %d" % (what, count, keeper.size))
        return keeper, keeper.ctypes.data
    try:
        keeper = array.array("H", _flat(values))  # refuses what does not fit 16 bits
    except OverflowError:
        raise ValueError("%s values must be within 0..65535" % what) from None
    if len(keeper) != count:
        raise ValueError("%s takes %d values, not %d" % (what, count, len(keeper)))
    return keeper, keeper.buffer_info()[0] if count else None


def _flat(values):
    """A list of lists (a matrix without numpy) read row after row; a flat
    sequence as it is."""
    if isinstance(values, (list, tuple)) and values and isinstance(values[0], (list, tuple)):
        return [v for row in values for v in row]
    return values


def _rows(flat, n, width):
    return [flat[i * width:(i + 1) * width].tolist() for i in range(n)]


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


class Points:
    """Points in the plane for tour lengths, converted to C arrays once.

        points = tesmo32.Points(x, y)
        points.tour_length([0, 2, 1])          # one closed tour
        points.tour_lengths(pop.enum_matrix(0)) # one per row, a vector

    Every length is CalcOrderArrayPath's: summed in double precision and
    rounded once to single precision.  Every visited point number is
    checked against the number of points, since the library cannot know it.
    """

    def __init__(self, x, y):
        x_keep, self._x = _floats_in(x, len(x), "x")
        y_keep, self._y = _floats_in(y, len(y), "y")
        if len(x) != len(y):
            raise ValueError("x and y hold %d and %d values" % (len(x), len(y)))
        self._keep = (x_keep, y_keep)
        self.count = len(x)
        self._length = _F32()
        self._length_ref = ctypes.byref(self._length)

    def __len__(self):
        return self.count

    def _check(self, order_keeper, visits):
        if not visits:
            return
        top = int(order_keeper.max()) if hasattr(order_keeper, "max") else max(order_keeper)
        if top >= self.count:
            raise ValueError("the order visits point %d; there are %d points" % (top, self.count))

    def tour_length(self, order):
        """CalcOrderArrayPath over order, a sequence of point numbers."""
        count = len(order)
        keeper, address = _symbols_in(order, count, "order")
        self._check(keeper, count)
        if count == 0:
            return 0.0
        _lib().CalcOrderArrayPath(ctypes.byref(_i16(count, "count")), address, self._x, self._y,
                                  self._length_ref)
        return self._length.value

    def tour_lengths(self, tours):
        """The length of every row of tours (an N x length matrix, such as
        enum_matrix gives): a float32 vector with numpy, else a list."""
        if numpy is not None and isinstance(tours, numpy.ndarray):
            if tours.ndim != 2:
                raise ValueError("tours must be a matrix, one tour per row")
            rows, width = tours.shape
        else:
            rows = len(tours)
            width = len(tours[0]) if rows else 0
            if any(len(row) != width for row in tours):
                raise ValueError("every tour must have the same length")
        keeper, address = _symbols_in(tours, rows * width, "tours")
        self._check(keeper, rows * width)
        if numpy is not None:
            out = numpy.zeros(rows, dtype=numpy.float32)
            out_address = out.ctypes.data
        else:
            out = array.array("f", bytes(4 * rows))
            out_address = out.buffer_info()[0]
        if width:
            function = _lib().CalcOrderArrayPath
            count = ctypes.byref(_i16(width, "tour length"))
            for row in range(rows):
                function(count, address + 2 * width * row, self._x, self._y, out_address + 4 * row)
        return out if numpy is not None else out.tolist()


def tour_length(order, x, y=None):
    """CalcOrderArrayPath: length of the closed tour visiting the points in
    the given order and back to the first.  x may be a Points object (then
    y is left out), which converts the coordinates once for many calls."""
    if isinstance(x, Points):
        return x.tour_length(order)
    return Points(x, y).tour_length(order)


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

    The object keeps the population's size and the shape of every gene
    declared through it (pool lengths, enum value counts and lengths), so
    that reading and writing need no call beyond the one that does the
    work.
    """

    def __init__(self, size, number=None):
        if number is None:
            number = next_population()
        self._p = _i16(number, "population")
        self._ref = ctypes.byref(self._p)
        _call("MakePopulation", self._ref, ctypes.byref(_i16(size, "size")))
        self.number = number
        self._size = int(size)
        self._chromosomes = 0
        self._pool_lengths = []
        self._enums = []  # (value count, length) per enum chromosome
        self._extinction = False  # a threshold below 32767 was set through this object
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
        _call("KillPopulation", self._ref)
        self._alive = False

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
        _call("GetPopulParam", self._ref, *(ctypes.byref(v) for v in values))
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

    def make_chromosome(self, lower, upper, resolution=2, integer=False):
        """MakeChromosome: declare the next scalar chromosome over
        [lower, upper] with 8, 16 or 32-bit codes (resolution 1, 2, 3), or
        over the integers of the range; returns its number."""
        number = self._refresh().chromosomes
        _call("MakeChromosome", self._ref, ctypes.byref(_i16(number, "chromosome")),
              ctypes.byref(_i16(resolution, "resolution")), ctypes.byref(_f32(upper)),
              ctypes.byref(_f32(lower)), ctypes.byref(_I16(1 if integer else 0)))
        self._chromosomes = number + 1
        return number

    def get_chromosome(self, individual, chromosome):
        """GetChromosome: the individual's value of the chromosome."""
        status = _library.GetChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                                        ctypes.byref(_i16(chromosome, "chromosome")), self._f32_ref)
        if status:
            _fail(status, "GetChromosome")
        return self._f32.value

    def put_chromosome(self, individual, chromosome, value):
        """PutChromosome: store value as the individual's code."""
        _call("PutChromosome", self._ref, ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(chromosome, "chromosome")), ctypes.byref(_f32(value)))

    def chromosome_vector(self, chromosome):
        """GetAllChromosome: every individual's value of the chromosome, a
        float32 vector of N (a list without numpy)."""
        keeper, address = self._floats_out(self._size)
        _call("GetAllChromosome", self._ref, ctypes.byref(_i16(chromosome, "chromosome")), address)
        return keeper if numpy is not None else keeper.tolist()

    def put_chromosome_vector(self, chromosome, values):
        """PutAllChromosome: N values, individual 0 first; all are stored,
        or none when one is out of range (StatusValueOutOfRange)."""
        keeper, address = _floats_in(values, self._size, "chromosome %s" % chromosome)
        _call("PutAllChromosome", self._ref, ctypes.byref(_i16(chromosome, "chromosome")), address)

    # --- pools --------------------------------------------------------------

    def make_pool(self, length, lower, upper, resolution=2):
        """MakeChromosomePool: declare the next pool of length real values
        per individual; returns its number."""
        number = self._refresh().pools
        _call("MakeChromosomePool", self._ref, ctypes.byref(_i16(number, "pool")),
              ctypes.byref(_i16(length, "length")), ctypes.byref(_i16(resolution, "resolution")),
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

    def _floats_out(self, count):
        if numpy is not None:
            keeper = numpy.empty(max(count, 1), dtype=numpy.float32)[:count]
            return keeper, keeper.ctypes.data
        keeper = array.array("f", bytes(4 * max(count, 1)))
        return keeper, keeper.buffer_info()[0]

    def _get_pool(self, individual, pool, address):
        _call("GetChromosomePool", self._ref, ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(pool, "pool")), address)

    def get_pool(self, individual, pool):
        """GetChromosomePool: the individual's values of the pool, a list."""
        pool = _index(pool, "pool")
        keeper = array.array("f", bytes(4 * (self._pool_length(pool) or 1)))
        self._get_pool(individual, pool, keeper.buffer_info()[0])
        return keeper.tolist()

    def get_pool_array(self, individual, pool):
        """GetChromosomePool into a numpy float32 array."""
        _need_numpy()
        pool = _index(pool, "pool")
        keeper = numpy.empty(self._pool_length(pool) or 1, dtype=numpy.float32)
        self._get_pool(individual, pool, keeper.ctypes.data)
        return keeper

    def put_pool(self, individual, pool, values):
        """PutChromosomePool: store exactly the pool's length of values."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool)
        if length is None:
            keeper, address = _floats_in([0.0], 1, "pool")
        else:
            keeper, address = _floats_in(values, length, "pool %d" % pool)
        _call("PutChromosomePool", self._ref, ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_i16(pool, "pool")), address)

    def pool_matrix(self, pool):
        """GetAllChromosomePool: every individual's vector, an N x length
        float32 matrix (a list of N lists without numpy)."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool) or 1
        keeper, address = self._floats_out(self._size * length)
        _call("GetAllChromosomePool", self._ref, ctypes.byref(_i16(pool, "pool")), address)
        if numpy is not None:
            return keeper.reshape(self._size, length)
        return _rows(keeper, self._size, length)

    def put_pool_matrix(self, pool, values):
        """PutAllChromosomePool: an N x length matrix (or N lists), stored
        whole or, when an element is out of range, not at all."""
        pool = _index(pool, "pool")
        length = self._pool_length(pool)
        if length is None:
            keeper, address = _floats_in([0.0], 1, "pool")
        else:
            keeper, address = _floats_in(values, self._size * length, "pool %d" % pool,
                                         (self._size, length))
        _call("PutAllChromosomePool", self._ref, ctypes.byref(_i16(pool, "pool")), address)

    # --- enum chromosomes ---------------------------------------------------

    def make_enum(self, value_count, length, kind=1):
        """MakeEnumChromosome: declare the next enum chromosome of length
        symbols from 0..value_count-1, free (kind 0) or distinct (kind 1);
        returns its number."""
        number = self._refresh().enums
        _call("MakeEnumChromosome", self._ref, ctypes.byref(_i16(number, "enum chromosome")),
              ctypes.byref(_u16(value_count, "value count")), ctypes.byref(_i16(length, "length")),
              ctypes.byref(_i16(kind, "kind")))
        self._enums.append((int(value_count), int(length)))
        return number

    def enum_params(self, number):
        """GetEnumChromosomeParm: (value count, length)."""
        value_count, length = _U16(), _U16()
        _call("GetEnumChromosomeParm", self._ref, ctypes.byref(_i16(number, "enum chromosome")),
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

    def _symbols_out(self, count):
        if numpy is not None:
            keeper = numpy.empty(max(count, 1), dtype=numpy.uint16)[:count]
            return keeper, keeper.ctypes.data
        keeper = array.array("H", bytes(2 * max(count, 1)))
        return keeper, keeper.buffer_info()[0]

    def get_enum(self, individual, number):
        """GetEnumChromosome: the individual's symbols, a list of ints."""
        number = _index(number, "enum chromosome")
        keeper = array.array("H", bytes(2 * self._enum_length(number)))
        status = _library.GetEnumChromosome(self._ref, ctypes.byref(_i16(individual, "individual")),
                                            ctypes.byref(_I16(number)), keeper.buffer_info()[0])
        if status:
            _fail(status, "GetEnumChromosome")
        return keeper.tolist()

    def get_enum_array(self, individual, number):
        """GetEnumChromosome into a numpy uint16 array."""
        _need_numpy()
        number = _index(number, "enum chromosome")
        keeper = numpy.empty(self._enum_length(number), dtype=numpy.uint16)
        _call("GetEnumChromosome", self._ref, ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_I16(number)), keeper.ctypes.data)
        return keeper

    def put_enum(self, individual, number, values):
        """PutEnumChromosome: store exactly the chromosome's length of
        symbols, as they are (any of 0..65535)."""
        number = _index(number, "enum chromosome")
        keeper, address = _symbols_in(values, self._enum_length(number),
                                      "enum chromosome %d" % number)
        _call("PutEnumChromosome", self._ref, ctypes.byref(_i16(individual, "individual")),
              ctypes.byref(_I16(number)), address)

    def enum_matrix(self, number):
        """GetAllEnumChromosome: every individual's symbols, an N x length
        uint16 matrix (a list of N lists without numpy)."""
        number = _index(number, "enum chromosome")
        length = self._enum_length(number)
        keeper, address = self._symbols_out(self._size * length)
        _call("GetAllEnumChromosome", self._ref, ctypes.byref(_I16(number)), address)
        if numpy is not None:
            return keeper.reshape(self._size, length)
        return _rows(keeper, self._size, length)

    def put_enum_matrix(self, number, values):
        """PutAllEnumChromosome: an N x length matrix (or N lists) of
        symbols, stored as they are."""
        number = _index(number, "enum chromosome")
        length = self._enum_length(number)
        keeper, address = _symbols_in(values, self._size * length, "enum chromosome %d" % number,
                                      (self._size, length))
        _call("PutAllEnumChromosome", self._ref, ctypes.byref(_I16(number)), address)

    # --- fitness ------------------------------------------------------------

    def put_fitness(self, individual, fitness):
        """PutFitness: store the individual's fitness (larger is better)."""
        self._f32.value = fitness
        status = _library.PutFitness(self._ref, ctypes.byref(_i16(individual, "individual")),
                                     self._f32_ref)
        if status:
            _fail(status, "PutFitness")

    def get_fitness(self, individual):
        """GetFitness: the individual's fitness."""
        _call("GetFitness", self._ref, ctypes.byref(_i16(individual, "individual")), self._f32_ref)
        return self._f32.value

    @property
    def fitness(self):
        """GetAllFitness: every individual's fitness, a float32 vector of N
        (a list without numpy).  Assigning N values stores them all
        (PutAllFitness)."""
        keeper, address = self._floats_out(self._size)
        _call("GetAllFitness", self._ref, address)
        return keeper if numpy is not None else keeper.tolist()

    @fitness.setter
    def fitness(self, values):
        keeper, address = _floats_in(values, self._size, "fitness")
        _call("PutAllFitness", self._ref, address)

    def put_fitnesses(self, values):
        """PutAllFitness of exactly N values (any iterable)."""
        if numpy is None or not isinstance(values, numpy.ndarray):
            values = list(values)
        self.fitness = values

    def get_fitnesses(self):
        """GetAllFitness, a list."""
        return list(self.fitness) if numpy is None else self.fitness.tolist()

    def best(self):
        """FindBest: (individual, fitness) of the fittest, lowest number first."""
        _call("FindBest", self._ref, ctypes.byref(self._i16_out), self._f32_ref)
        return self._i16_out.value, self._f32.value

    def mean(self):
        """CalcMeanFitness: the mean fitness."""
        _call("CalcMeanFitness", self._ref, self._f32_ref)
        return self._f32.value

    # --- breeding -----------------------------------------------------------

    def set_strategy(self, strategy=1, generation_gap=1.0, scaling=2.0):
        """SetStrategy: 1 keeps an elite of about (1 - gap) * size, 0 breeds
        each position with probability gap; the best gets scaling times the
        mean fitness."""
        _call("SetStrategy", self._ref, ctypes.byref(_i16(strategy, "strategy")),
              ctypes.byref(_f32(generation_gap)), ctypes.byref(_f32(scaling)))

    def set_operators(self, kind=1, crossover=0.8, mutation=0.02):
        """SetOperators: crossover kind (1), crossover and bit-mutation
        probability of scalar chromosomes and pools."""
        _call("SetOperators", self._ref, ctypes.byref(_i16(kind, "kind")),
              ctypes.byref(_f32(crossover)), ctypes.byref(_f32(mutation)))

    def set_enum_operators(self, kind=1, crossover=0.7, mutation=0.0):
        """SetEnumOperators: enum crossover kind (0 one-point, 1 mapped), its
        probability and the swap-mutation probability."""
        _call("SetEnumOperators", self._ref, ctypes.byref(_i16(kind, "kind")),
              ctypes.byref(_f32(crossover)), ctypes.byref(_f32(mutation)))

    def set_diversity(self, probability, amplitude):
        """SetDiversity: a creep-mutated clone of the best every generation."""
        _call("SetDiversity", self._ref, ctypes.byref(_f32(probability)),
              ctypes.byref(_f32(amplitude)))

    def set_extinction(self, threshold, rate):
        """SetExtinction: restart from the best after threshold generations
        without a change of the best fitness, mutating at rate."""
        threshold_value = _i16(threshold, "threshold")
        _call("SetExtinction", self._ref, ctypes.byref(threshold_value), ctypes.byref(_f32(rate)))
        self._extinction = threshold_value.value < 32767

    def reproduce(self):
        """Reproduce: breed the next generation from the stored fitness."""
        status = _library.Reproduce(self._ref)
        if status:
            _fail(status, "Reproduce")

    # --- checkpoint and resume ----------------------------------------------

    def save(self, path=None):
        """SavePopulation: the population's image (docs/format.md), as bytes.
        With a path, also write them to that file atomically (a temporary
        file in the same folder, renamed over the target)."""
        image = _save_image(self.number)
        if path is not None:
            _write_atomically(path, image)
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
        _call("LoadPopulation", ctypes.byref(p), buffer, ctypes.byref(ctypes.c_int32(len(image))))
        # The library took the image, so its fields are as docs/format.md says:
        # the object learns the gene shapes from it, as if it had declared them.
        self = cls.__new__(cls)
        self._p = p
        self._ref = ctypes.byref(self._p)
        self.number = number
        size, _, chromosomes, pools, enums = struct.unpack_from("<5H", image, 16)
        self._size = size
        self._chromosomes = chromosomes
        self._pool_lengths, self._enums = [], []
        for k in range(chromosomes + pools + enums):
            family, _, a, b, c = struct.unpack_from("<HHIII", image, 76 + 16 * k)
            if family == 3:
                self._pool_lengths.append(c)
            elif family == 4:
                self._enums.append((a, b))
        self._extinction = struct.unpack_from("<H", image, 28)[0] < 32767
        self._alive = True
        self._f32 = _F32()
        self._f32_ref = ctypes.byref(self._f32)
        self._i16_out = _I16()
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
        if numpy is not None:
            chromosomes = (numpy.stack(columns, axis=1) if columns
                           else numpy.empty((self._size, 0), dtype=numpy.float32))
        else:
            chromosomes = [[column[i] for column in columns] for i in range(self._size)]
        pools = [self.pool_matrix(q) for q in range(len(self._pool_lengths))]
        enums = [self.enum_matrix(e) for e in range(len(self._enums))]
        return Genes(chromosomes, pools, enums)


#: The genes of every individual (Population.genes, and what evolve's
#: fitness function receives).
Genes = collections.namedtuple("Genes", "chromosomes pools enums")


# ---------------------------------------------------------------------------
# Checkpoint and resume: the generator's state, images, run files
# ---------------------------------------------------------------------------

def get_gen_state():
    """GetGenState: the random generator's whole state (a signed 32-bit
    number); set_gen_state(get_gen_state()) continues the same draws."""
    state = ctypes.c_int32()
    _call("GetGenState", ctypes.byref(state))
    return state.value


def set_gen_state(state):
    """SetGenState: restore a state from get_gen_state()."""
    _call("SetGenState", ctypes.byref(_int(ctypes.c_int32, state, "state", -2**31, 2**31 - 1)))


def _save_image(number):
    p = _I16(number)
    size = ctypes.c_int32()
    _call("GetPopulationImageSize", ctypes.byref(p), ctypes.byref(size))
    buffer = (ctypes.c_uint8 * size.value)()
    capacity = ctypes.c_int32(size.value)
    _call("SavePopulation", ctypes.byref(p), buffer, ctypes.byref(capacity))
    return bytes(buffer)[:capacity.value]


def _write_atomically(path, data):
    """Write data to path so that the file holds either its old contents or
    all of the new ones, whatever happens meanwhile."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".tesmo-", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


_RUN_MAGIC = b"TESMORUN"
_RUN_VERSION = 1


class Run(dict):
    """What load_run gives back: {population number: Population}, and in
    .data the host's own bytes saved with the run."""

    data = b""


def save_run(path, data=b""):
    """Save every live population (under its number), the random
    generator's state and the host's own bytes `data` (its loop counters,
    say) in one run file (docs/format.md), written atomically.  Returns the
    population numbers saved."""
    numbers, parts = [], []
    for number in range(128):
        p, size = _I16(number), ctypes.c_int32()
        if _lib().GetPopulationImageSize(ctypes.byref(p), ctypes.byref(size)) != StatusOk:
            continue
        image = _save_image(number)
        numbers.append(number)
        parts.append(struct.pack("<hHI", number, 0, len(image)) + image)
    data = bytes(data)
    body = (_RUN_MAGIC + struct.pack("<HHi", _RUN_VERSION, len(numbers), get_gen_state())
            + b"".join(parts) + struct.pack("<I", len(data)) + data)
    _write_atomically(path, body + struct.pack("<I", zlib.crc32(body)))
    return numbers


def load_run(path):
    """Load a run file written by save_run: every population back under its
    number (which must be free) and the generator's state.  Returns a Run:
    {number: Population}, with the host's bytes in .data.  A damaged file
    raises ValueError and a refused image TesmoError; either way nothing
    stays loaded and the generator is untouched."""
    with open(path, "rb") as f:
        data = f.read()
    if (len(data) < 24 or data[:8] != _RUN_MAGIC
            or struct.unpack_from("<I", data, len(data) - 4)[0] != zlib.crc32(data[:-4])):
        raise ValueError("%s is not a TESMO32 run file, or it is damaged" % path)
    version, count, state = struct.unpack_from("<HHi", data, 8)
    if version != _RUN_VERSION:
        raise ValueError("%s: run file version %d, this binding reads %d"
                         % (path, version, _RUN_VERSION))
    end, images, at = len(data) - 4, [], 16
    for _ in range(count):
        if at + 8 > end:
            raise ValueError("%s: the run file is cut short" % path)
        number, _, length = struct.unpack_from("<hHI", data, at)
        if at + 8 + length > end:
            raise ValueError("%s: the run file is cut short" % path)
        images.append((number, data[at + 8:at + 8 + length]))
        at += 8 + length
    if at + 4 > end or at + 4 + struct.unpack_from("<I", data, at)[0] != end:
        raise ValueError("%s: the run file's host data is cut short" % path)
    run = Run()
    run.data = data[at + 4:end]
    try:
        for number, image in images:
            run[number] = Population._from_image(image, number)
    except BaseException:
        for population in run.values():
            population.kill()
        raise
    set_gen_state(state)
    return run


# The runner is built on the population's methods alone.
from .runner import EvolveResult, evolve  # noqa: E402
