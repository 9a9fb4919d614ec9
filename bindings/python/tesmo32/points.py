"""tesmo32.points: points in the plane and the length of closed tours over
them (CalcOrderArrayPath, or TSPLIB's rounded length), for one tour or a
whole population's; and the standard form of tours.

Two lengths, for two purposes.  The library's (CalcOrderArrayPath, the
default) takes the coordinates in single precision and sums the unrounded
edges in double precision, rounding the total once to single precision: a
fitness, the same digits everywhere.  TSPLIB defines the optimum of an
EUC_2D instance with every edge rounded to the nearest integer, so its
published optima are not the library's lengths of the same tours (berlin52's
optimal tour is 7542 in TSPLIB's measure, 7544.37 in the library's); to
compare with them, ask for rounding="nint", which the host computes in
double precision from the coordinates as given.
"""

import ctypes
import math

from . import buffers
from ._library import _F32, _i16, ops
from .buffers import floats_in, floats_out, is_array, symbols_in, vector


class Points:
    """Points in the plane for tour lengths, converted to C arrays once.

        points = tesmo32.Points(x, y)
        points.tour_length([0, 2, 1])          # one closed tour
        points.tour_lengths(pop.enum_matrix(0)) # one per row, a vector

    By default every length is CalcOrderArrayPath's: from the coordinates
    in single precision, the unrounded edges summed in double precision and
    the total rounded once to single precision.  It does not round each
    edge as TSPLIB does, so it is not the length a TSPLIB optimum is given
    in; rounding="nint" gives that one:

        points.tour_lengths(tours, rounding="nint")  # TSPLIB EUC_2D, integers

    Every visited point number is checked against the number of points,
    since the library cannot know it.
    """

    def __init__(self, x, y):
        x_keep, self._x = floats_in(x, len(x), "x")
        y_keep, self._y = floats_in(y, len(y), "y")
        if len(x) != len(y):
            raise ValueError("x and y hold %d and %d values" % (len(x), len(y)))
        self._keep = (x_keep, y_keep)
        # The coordinates as given, in double precision, for TSPLIB's length.
        self._xy = ([float(v) for v in x], [float(v) for v in y])
        self.count = len(x)
        self._length = _F32()
        self._length_ref = ctypes.byref(self._length)

    def __len__(self):
        return self.count

    @property
    def x(self):
        """The x coordinates as the library reads them (single precision), a list."""
        return [float(v) for v in self._keep[0]]

    @property
    def y(self):
        """The y coordinates as the library reads them (single precision), a list."""
        return [float(v) for v in self._keep[1]]

    def plot(self, order, ax=None, path=None, title=None):
        """A picture of the closed tour order over the points, with
        matplotlib: see tesmo32.plot.tour."""
        from . import plot
        return plot.tour(self, order, ax=ax, path=path, title=title)

    def _check(self, order_keeper, visits):
        if not visits:
            return
        top = int(order_keeper.max()) if hasattr(order_keeper, "max") else max(order_keeper)
        if top >= self.count:
            raise ValueError("the order visits point %d; there are %d points" % (top, self.count))

    def tour_length(self, order, rounding=None):
        """CalcOrderArrayPath over order, a sequence of point numbers; with
        rounding="nint" TSPLIB's length (an int), see tour_lengths."""
        if rounding is not None:
            return int(self.tour_lengths([list(order)], rounding)[0])
        count = len(order)
        keeper, address = symbols_in(order, count, "order")
        self._check(keeper, count)
        if count == 0:
            return 0.0
        ops.CalcOrderArrayPath(ctypes.byref(_i16(count, "count")), address, self._x, self._y,
                               self._length_ref)
        return self._length.value

    def tour_lengths(self, tours, rounding=None):
        """The length of every row of tours (an N x length matrix, such as
        enum_matrix gives): a float32 vector with numpy, else a list.

        rounding=None: CalcOrderArrayPath's length.  rounding="nint":
        TSPLIB's EUC_2D length, computed here: each edge the Euclidean
        distance in double precision from the coordinates as given,
        rounded to the nearest integer ((int)(d + 0.5)), summed exactly; an
        int64 vector with numpy, else a list of ints."""
        if rounding is not None:
            return self._rounded_lengths(tours, rounding)
        rows, width = _shape(tours)
        keeper, address = symbols_in(tours, rows * width, "tours")
        self._check(keeper, rows * width)
        out, out_address = floats_out(rows, zeroed=True)
        if width:
            function = ops.CalcOrderArrayPath
            count = ctypes.byref(_i16(width, "tour length"))
            for row in range(rows):
                function(count, address + 2 * width * row, self._x, self._y, out_address + 4 * row)
        return vector(out)

    def _rounded_lengths(self, tours, rounding):
        if rounding != "nint":
            raise ValueError('rounding is None or "nint", not %r' % (rounding,))
        rows, width = _shape(tours)
        keeper, _ = symbols_in(tours, rows * width, "tours")
        self._check(keeper, rows * width)
        numpy = buffers.numpy
        if numpy is not None:
            order = numpy.asarray(keeper, dtype=numpy.intp).reshape(rows, width)
            x, y = (numpy.asarray(v, dtype=numpy.float64)[order] for v in self._xy)
            dx, dy = numpy.roll(x, -1, axis=1) - x, numpy.roll(y, -1, axis=1) - y
            edges = numpy.floor(numpy.sqrt(dx * dx + dy * dy) + 0.5).astype(numpy.int64)
            return edges.sum(axis=1)
        x, y = self._xy
        lengths = []
        for r in range(rows):
            row = keeper[r * width:(r + 1) * width]
            lengths.append(sum(int(math.sqrt((x[b] - x[a]) ** 2 + (y[b] - y[a]) ** 2) + 0.5)
                               for a, b in zip(row, row[1:] + row[:1])))
        return lengths


def _shape(tours):
    """(rows, width) of a matrix of tours, one per row."""
    if is_array(tours):
        if tours.ndim != 2:
            raise ValueError("tours must be a matrix, one tour per row")
        return tours.shape
    rows = len(tours)
    width = len(tours[0]) if rows else 0
    if any(len(row) != width for row in tours):
        raise ValueError("every tour must have the same length")
    return rows, width


def standard_form(tours, first=0):
    """The standard form of every tour, stored back into tours and returned:
    each row rotated so that it starts at city first, then turned so that
    its second city is the lower numbered of first's two neighbours (as it
    is when they are the same city).  A row without city first is left as
    it is.

        tours = pop.enum_matrix(0)
        pop.put_enum_matrix(0, tesmo32.standard_form(tours))

    A closed tour of n cities has 2n spellings (any start, either
    direction), and the mapped crossover works position by position, so
    parents holding one tour in different spellings breed nonsense; in one
    spelling a position means the same to every parent.  Store the form
    back, as above: re-spelling only for the evaluation changes nothing the
    crossover sees.  tours is an N x n numpy matrix (changed in place) or a
    list of rows (each row list changed in place); a single tour (a vector
    or a flat list) is one row."""
    numpy = buffers.numpy
    if is_array(tours):
        matrix = tours if tours.ndim == 2 else tours[None, :]  # a view: changed in place
        rows, n = matrix.shape
        if rows == 0 or n == 0:
            return tours
        hit = matrix == first
        found = hit.any(axis=1)
        at = hit.argmax(axis=1)  # the first place of city first
        turned = numpy.take_along_axis(matrix, (at[:, None] + numpy.arange(n)) % n, axis=1)
        if n > 2:
            back = turned[:, n - 1] < turned[:, 1]
            turned[back, 1:] = turned[back, 1:][:, ::-1]
        matrix[found] = turned[found]
        return tours
    rows = tours if tours and isinstance(tours[0], (list, tuple)) else [tours]
    for row in rows:
        if first not in row:
            continue
        at, n = row.index(first), len(row)
        turned = list(row[at:]) + list(row[:at])
        if n > 2 and turned[n - 1] < turned[1]:
            turned[1:] = turned[:0:-1]
        row[:] = turned
    return tours


def tour_length(order, x, y=None, rounding=None):
    """CalcOrderArrayPath: length of the closed tour visiting the points in
    the given order and back to the first (rounding="nint": TSPLIB's
    length, see Points.tour_lengths).  x may be a Points object (then y is
    left out), which converts the coordinates once for many calls."""
    if isinstance(x, Points):
        return x.tour_length(order, rounding)
    return Points(x, y).tour_length(order, rounding)
