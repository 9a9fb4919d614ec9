"""tesmo32.runfile: a whole run in one file (docs/format.md, "Run file"):
every live population's image under its number, the random generator's
state and the host's own bytes, written atomically and read back whole or
not at all.
"""

import ctypes
import struct
import zlib

from .image import save_image, write_atomically
from .operations import get_gen_state, set_gen_state
from .population import Population
from .statuses import StatusBadPopulation, TesmoError
from ._library import ops

_RUN_MAGIC = b"TESMORUN"
_RUN_VERSION = 1


class Run(dict):
    """What load_run gives back: {population number: Population}, and in
    .data the host's own bytes saved with the run."""

    data = b""


def _live(number):
    """Whether population number is in use (it has an image to save).  Only
    StatusBadPopulation says the slot is free: any other refusal (another
    thread inside the library, 38, say) raises, since the slot may well
    hold a population and a run file without it would lose it."""
    try:
        ops.GetPopulationImageSize(ctypes.byref(ctypes.c_int16(number)),
                                   ctypes.byref(ctypes.c_int32()))
    except TesmoError as error:
        if error.status == StatusBadPopulation:
            return False
        raise
    return True


def save_run(path, data=b"", populations=None):
    """Save every live population (under its number), the random
    generator's state and the host's own bytes `data` (its loop counters,
    say) in one run file (docs/format.md), written atomically and durably.
    populations: only these Population objects (the run loop's checkpoint
    keeps its own population alone).  Returns the population numbers saved.
    The file holds every population asked for or is not written: a
    population that cannot be read (another thread inside the library:
    StatusOtherThread) raises TesmoError, and the file at path stays as it
    was."""
    if populations is None:
        numbers = [number for number in range(128) if _live(number)]
    else:
        numbers = sorted(population.number for population in populations)
        if len(set(numbers)) != len(numbers):
            raise ValueError("a population twice in one run file")
    parts = []
    for number in numbers:
        image = save_image(number)
        parts.append(struct.pack("<hHI", number, 0, len(image)) + image)
    data = bytes(data)
    body = (_RUN_MAGIC + struct.pack("<HHi", _RUN_VERSION, len(numbers), get_gen_state())
            + b"".join(parts) + struct.pack("<I", len(data)) + data)
    write_atomically(path, body + struct.pack("<I", zlib.crc32(body)))
    return numbers


def read_run(path):
    """Read a run file and load nothing: (generator state, [(number,
    image), ...], host data).  A damaged file raises ValueError."""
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
    return state, images, data[at + 4:end]


def load_run(path):
    """Load a run file written by save_run: every population back under its
    number (which must be free) and the generator's state.  Returns a Run:
    {number: Population}, with the host's bytes in .data.  A damaged file
    raises ValueError and a refused image TesmoError; either way nothing
    stays loaded and the generator is untouched."""
    state, images, data = read_run(path)
    run = Run()
    run.data = data
    try:
        for number, image in images:
            run[number] = Population._from_image(image, number)
    except BaseException:
        for population in run.values():
            population.kill()
        raise
    set_gen_state(state)
    return run
