"""tesmo32.points: points in the plane and the length of closed tours over
them (CalcOrderArrayPath), for one tour or a whole population's.
"""

import ctypes

from ._library import _F32, _i16, ops
from .buffers import floats_in, floats_out, is_array, symbols_in, vector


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
        x_keep, self._x = floats_in(x, len(x), "x")
        y_keep, self._y = floats_in(y, len(y), "y")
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
        keeper, address = symbols_in(order, count, "order")
        self._check(keeper, count)
        if count == 0:
            return 0.0
        ops.CalcOrderArrayPath(ctypes.byref(_i16(count, "count")), address, self._x, self._y,
                               self._length_ref)
        return self._length.value

    def tour_lengths(self, tours):
        """The length of every row of tours (an N x length matrix, such as
        enum_matrix gives): a float32 vector with numpy, else a list."""
        if is_array(tours):
            if tours.ndim != 2:
                raise ValueError("tours must be a matrix, one tour per row")
            rows, width = tours.shape
        else:
            rows = len(tours)
            width = len(tours[0]) if rows else 0
            if any(len(row) != width for row in tours):
                raise ValueError("every tour must have the same length")
        keeper, address = symbols_in(tours, rows * width, "tours")
        self._check(keeper, rows * width)
        out, out_address = floats_out(rows, zeroed=True)
        if width:
            function = ops.CalcOrderArrayPath
            count = ctypes.byref(_i16(width, "tour length"))
            for row in range(rows):
                function(count, address + 2 * width * row, self._x, self._y, out_address + 4 * row)
        return vector(out)


def tour_length(order, x, y=None):
    """CalcOrderArrayPath: length of the closed tour visiting the points in
    the given order and back to the first.  x may be a Points object (then
    y is left out), which converts the coordinates once for many calls."""
    if isinstance(x, Points):
        return x.tour_length(order)
    return Points(x, y).tour_length(order)
