"""tesmo32.image: the layout of a population image (docs/format.md), and
saving an image as bytes or into a file.

The package reads an image in one place: here.  HEADER and GENE_RECORD
list every field with its offset, its struct code and the name
docs/format.md gives it, and the binding's tests compare both tables with
the docs' own, so the reader cannot drift from the format.  Only images the
library has taken (LoadPopulation) or written (SavePopulation) are read,
so nothing here checks them again.
"""

import collections
import ctypes
import os
import struct
import tempfile

from ._library import ops

#: The header: (offset, struct code, field name here, field name in docs/format.md).
HEADER = (
    (0, "8s", "magic", "magic"),
    (8, "H", "version", "version"),
    (10, "H", "reserved", "reserved"),
    (12, "I", "image_size", "image size"),
    (16, "H", "size", "population size N"),
    (18, "H", "generation", "generation counter"),
    (20, "H", "chromosomes", "scalar chromosome count"),
    (22, "H", "pools", "pool count"),
    (24, "H", "enums", "enum chromosome count"),
    (26, "H", "stagnation", "stagnation count"),
    (28, "H", "extinction_threshold", "extinction threshold"),
    (30, "h", "strategy", "strategy"),
    (32, "h", "crossover_kind", "crossover kind"),
    (34, "h", "enum_operator_kind", "enum operator kind"),
    (36, "f", "generation_gap", "generation gap"),
    (40, "f", "scaling", "scaling multiple"),
    (44, "f", "crossover", "crossover probability"),
    (48, "f", "mutation", "mutation probability"),
    (52, "f", "enum_crossover", "enum crossover probability"),
    (56, "f", "enum_mutation", "enum mutation probability"),
    (60, "f", "diversity_probability", "diversity probability"),
    (64, "f", "diversity_amplitude", "diversity amplitude"),
    (68, "f", "extinction_rate", "extinction rate"),
    (72, "f", "last_best", "last best fitness"),
)

#: One gene record, right after the header, one per gene in declaration order.
GENE_RECORD = (
    (0, "H", "family", "family"),
    (2, "H", "resolution", "resolution"),
    (4, "I", "a", "a"),
    (8, "I", "b", "b"),
    (12, "I", "c", "c"),
)

#: The gene record's families.
REAL, INTEGER, POOL, ENUM = 1, 2, 3, 4


def _struct_of(fields):
    """The little-endian struct of fields laid end to end, checking that
    they are (no gap, no overlap)."""
    layout = struct.Struct("<" + "".join(code for _, code, _, _ in fields))
    at = 0
    for offset, code, name, _ in fields:
        assert offset == at, "%s at %d, expected %d" % (name, offset, at)
        at += struct.calcsize("<" + code)
    return layout


_HEADER = _struct_of(HEADER)
_GENE = _struct_of(GENE_RECORD)
HEADER_SIZE = _HEADER.size        # 76
GENE_RECORD_SIZE = _GENE.size     # 16

#: An image's header, field by field (the names of HEADER).
Header = collections.namedtuple("Header", [name for _, _, name, _ in HEADER])
#: A gene record: family, resolution (or an enum's kind), a, b, c as u32.
GeneRecord = collections.namedtuple("GeneRecord", [name for _, _, name, _ in GENE_RECORD])


def read_header(image):
    """The header of an image the library has taken or written."""
    return Header(*_HEADER.unpack_from(image, 0))


def read_genes(image, header=None):
    """The gene records of the image, in declaration order."""
    header = header or read_header(image)
    count = header.chromosomes + header.pools + header.enums
    return [GeneRecord(*_GENE.unpack_from(image, HEADER_SIZE + GENE_RECORD_SIZE * k))
            for k in range(count)]


def save_image(number):
    """SavePopulation of population number: its image, as bytes."""
    p = ctypes.c_int16(number)
    size = ctypes.c_int32()
    ops.GetPopulationImageSize(ctypes.byref(p), ctypes.byref(size))
    buffer = (ctypes.c_uint8 * size.value)()
    capacity = ctypes.c_int32(size.value)
    ops.SavePopulation(ctypes.byref(p), buffer, ctypes.byref(capacity))
    return bytes(buffer)[:capacity.value]


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _replace(source, target):
    """os.replace, written through to the disk on Windows (MoveFileEx with
    MOVEFILE_WRITE_THROUGH, which os.replace does not ask for)."""
    if os.name != "nt":
        os.replace(source, target)
        return
    replace_existing, write_through = 0x1, 0x8
    if not ctypes.windll.kernel32.MoveFileExW(source, target, replace_existing | write_through):
        raise ctypes.WinError()


def write_atomically(path, data):
    """Write data to path so that the file holds either its old contents or
    all of the new ones, whatever happens meanwhile, a power loss included:
    a new file in the same folder, made exclusively under a name of its
    own, flushed to the disk and renamed over the target (on Windows the
    rename written through); on POSIX the folder is flushed after the
    rename, so the rename is on the disk too.
    The file gets the mode an ordinary new file would (0666 less the
    umask; mkstemp alone would give 0600).  A failure raises OSError and
    leaves the old file as it was."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".tesmo-", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            if os.name == "posix":
                os.fchmod(f.fileno(), 0o666 & ~_umask())
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        _replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    if os.name == "posix":
        descriptor = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(descriptor)
        finally:
            os.close(descriptor)
