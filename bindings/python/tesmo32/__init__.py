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
pool_matrix and enum_matrix with their put_* twins, Points for tour
lengths (the library's, or TSPLIB's with rounding="nint") and
standard_form, which puts a whole enum matrix of tours in one spelling.  With numpy they take and give numpy arrays (float32 vectors,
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

The package is a set of modules, each one concept, none importing this
one: statuses (names, reasons, TesmoError), _library (loading, the calling
convention), buffers (numpy or lists), image (the image layout),
operations (the calls without a population), population (Population,
Genes, the settings), points (tour lengths, standard_form), runfile
(save_run, load_run), runner (evolve, Logbook) and plot (pictures of runs
and tours, with matplotlib).  Every public name is here as well.
"""

from . import plot  # noqa: F401  (matplotlib is imported on the first picture)
from ._library import library_path, load
from .buffers import numpy  # noqa: F401  (None without numpy)
from .operations import (get_gen_state, max_population, next_population, set_gen_state,
                         set_message_hook, set_pump_interval, set_seed, size_of)
from .points import Points, standard_form, tour_length
from .population import (BITS8, BITS16, BITS32, EXTINCTION_OFF, Diversity, EnumOperators,
                         Extinction, Genes, Operators, Population, PopulationParams, Resolution,
                         Strategy)
from .runfile import Run, load_run, save_run
from .runner import EvolveResult, evolve
from . import islands  # noqa: F401  (tesmo32.islands.evolve: islands on any placement)
from .statuses import *  # noqa: F401,F403  (StatusOk ... and TesmoError)
from .statuses import STATUS_NAMES, STATUS_REASONS, TesmoError

__all__ = [
    "TesmoError", "STATUS_REASONS", "Population", "PopulationParams", "Points", "load",
    "library_path",
    "set_seed", "next_population", "max_population", "size_of", "tour_length", "standard_form",
    "set_message_hook", "set_pump_interval", "STATUS_NAMES", "evolve", "EvolveResult",
    "Genes", "get_gen_state", "set_gen_state", "save_run", "load_run", "Run",
    "Resolution", "BITS8", "BITS16", "BITS32", "EXTINCTION_OFF",
    "Strategy", "Operators", "EnumOperators", "Diversity", "Extinction",
] + [STATUS_NAMES[number] for number in sorted(STATUS_NAMES)]
