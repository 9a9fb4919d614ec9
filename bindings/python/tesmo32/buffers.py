"""tesmo32.buffers: the memory whole-population calls read and write, as
numpy arrays or, without numpy, array.array buffers and lists.

This is the one module that asks whether numpy is there: numpy is the
numpy module, or None when it is not installed or the environment variable
TESMO32_NUMPY=0 turns it off (how the tests run the list path).  Every
other module builds its buffers and results through the routines here, so
both paths take the same checks.

A buffer going in is (keeper, address): keeper holds the memory alive for
the call, address is what the library is given.  Values coming out are
float32 vectors, N x width float32 and uint16 matrices with numpy; lists
and lists of N lists without it.
"""

import array
import os

if os.environ.get("TESMO32_NUMPY", "1") == "0":
    numpy = None
else:
    try:
        import numpy
    except ImportError:  # numpy is optional
        numpy = None


def is_array(values):
    """Whether values is a numpy array (never, without numpy)."""
    return numpy is not None and isinstance(values, numpy.ndarray)


def need_numpy():
    """Refuse a numpy-only method when numpy is not there."""
    if numpy is None:
        raise ImportError("numpy is not installed; use the list methods instead")


def _check_shape(values, shape, what):
    """A matrix given as rows must have shape = (N, width), one row per
    individual: a transposed or ragged one of the same total size would put
    values in other individuals' places.  A flat sequence (or a vector) of
    N * width values is taken as it is, row after row."""
    if shape is None:
        return
    rows, width = shape
    if is_array(values):
        if values.ndim > 1 and values.shape != tuple(shape):
            raise ValueError("%s takes an N x %d matrix, %d x %d, not %s" % (
                what, width, rows, width, " x ".join(str(n) for n in values.shape)))
    elif isinstance(values, (list, tuple)) and values and isinstance(values[0], (list, tuple)):
        if len(values) != rows or any(not isinstance(row, (list, tuple)) or len(row) != width
                                      for row in values):
            raise ValueError("%s takes %d rows of %d values, one row per individual"
                             % (what, rows, width))


def floats_in(values, count, what, shape=None):
    """(keeper, address): count floats the library may read at address.
    shape: see _check_shape."""
    _check_shape(values, shape, what)
    if is_array(values):
        keeper = numpy.ascontiguousarray(values, dtype=numpy.float32)
        if keeper.size != count:
            raise ValueError("%s takes %d values, not %d" % (what, count, keeper.size))
        return keeper, keeper.ctypes.data
    keeper = array.array("f", _flat(values))
    if len(keeper) != count:
        raise ValueError("%s takes %d values, not %d" % (what, count, len(keeper)))
    return keeper, keeper.buffer_info()[0] if count else None


def symbols_in(values, count, what, shape=None):
    """(keeper, address) of count 16-bit symbols.  Any integer 0..65535 goes
    through as it is: the library stores enum symbols unchecked.  A
    non-integer one is refused with TypeError, from numpy as from a list
    (numpy would cut 2.7 to 2 and a NaN to 0 without a word)."""
    _check_shape(values, shape, what)
    if is_array(values):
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


def floats_out(count, zeroed=False):
    """(keeper, address) of count floats for the library to write: a numpy
    float32 array or an array.array("f").  Never a null address, even for
    count 0.  zeroed: filled with 0.0 (for values the library may not
    write), else left as the allocator gives them."""
    if numpy is not None:
        make = numpy.zeros if zeroed else numpy.empty
        keeper = make(max(count, 1), dtype=numpy.float32)[:count]
        return keeper, keeper.ctypes.data
    keeper = array.array("f", bytes(4 * max(count, 1)))
    return keeper, keeper.buffer_info()[0]


def symbols_out(count):
    """(keeper, address) of count 16-bit symbols for the library to write."""
    if numpy is not None:
        keeper = numpy.empty(max(count, 1), dtype=numpy.uint16)[:count]
        return keeper, keeper.ctypes.data
    keeper = array.array("H", bytes(2 * max(count, 1)))
    return keeper, keeper.buffer_info()[0]


def array_out(count, symbols=False):
    """(keeper, address): a numpy array of count float32 values (uint16
    symbols), for the numpy-only methods."""
    need_numpy()
    keeper = numpy.empty(count, dtype=numpy.uint16 if symbols else numpy.float32)
    return keeper, keeper.ctypes.data


def vector(keeper):
    """What the caller gets of a buffer from floats_out: the numpy array
    itself, or a list."""
    return keeper if numpy is not None else keeper.tolist()


def matrix(keeper, rows, width):
    """A buffer of rows x width values, individual-major: an N x width
    numpy matrix, or a list of N lists."""
    if numpy is not None:
        return keeper.reshape(rows, width)
    return [keeper[i * width:(i + 1) * width].tolist() for i in range(rows)]


def columns_matrix(columns, rows):
    """The vectors in columns side by side: an N x len(columns) float32
    matrix, or N lists."""
    if numpy is not None:
        return (numpy.stack(columns, axis=1) if columns
                else numpy.empty((rows, 0), dtype=numpy.float32))
    return [[column[i] for column in columns] for i in range(rows)]


def as_list(values):
    """A vector from here, or any iterable, as a list."""
    return values.tolist() if is_array(values) else list(values)
