"""tour.py - what the Python tour recipe needs beside recipe.py, the twin
of ../tour.h: an instance (eil76 from ../eil76.h, or a TSPLIB file of
EDGE_WEIGHT_TYPE EUC_2D) and a 2-opt local search over a whole generation.

TSPLIB's length (every edge rounded to the nearest integer) and the
standard form of tours are in the package: Points.tour_lengths(tours,
rounding="nint") and tesmo32.standard_form(tours).
"""

import os
import re

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))


def eil76():
    """The coordinates of ../eil76.h, the C recipe's built-in instance:
    (x, y) as float64 vectors."""
    with open(os.path.join(HERE, "..", "eil76.h")) as f:
        pairs = re.findall(r"\{(-?\d+), (-?\d+)\}", f.read())
    xy = numpy.array(pairs, dtype=numpy.float64)
    return xy[:, 0], xy[:, 1]


def read_tsplib(path):
    """A TSPLIB file of EDGE_WEIGHT_TYPE EUC_2D: (name, x, y), city k + 1
    of the file being city k here.  Raises ValueError for another kind."""
    name, cities, euc, x, y = "", 0, False, [], []
    with open(path) as f:
        lines = iter(f)
        for line in lines:
            if line.startswith("NODE_COORD_SECTION"):
                break
            key, _, value = line.partition(":")
            key, value = key.strip(), value.strip()
            if key == "NAME":
                name = value.split()[0] if value else ""
            elif key == "DIMENSION":
                cities = int(value)
            elif key == "EDGE_WEIGHT_TYPE":
                euc = "EUC_2D" in value
        if not euc or not 3 <= cities <= 32767:
            raise ValueError("%s: not a TSPLIB EUC_2D instance of 3 to 32767 cities" % path)
        for line in lines:
            fields = line.split()
            if len(fields) != 3 or len(x) == cities or fields[0] != str(len(x) + 1):
                break
            x.append(float(fields[1]))
            y.append(float(fields[2]))
    if len(x) != cities:
        raise ValueError("%s: NODE_COORD_SECTION holds %d of its %d cities in order"
                         % (path, len(x), cities))
    return name, numpy.array(x), numpy.array(y)


def rounded_distances(x, y):
    """TSPLIB's EUC_2D edge lengths, (int)(sqrt(dx^2 + dy^2) + 0.5), as an
    n x n int64 matrix."""
    dx = x[:, None] - x[None, :]
    dy = y[:, None] - y[None, :]
    return numpy.floor(numpy.sqrt(dx * dx + dy * dy) + 0.5).astype(numpy.int64)


def two_opt(tours, distance):
    """2-opt moves on every row of tours (an N x n matrix, changed in
    place), each reversing the stretch between two edges when that
    shortens the tour, until none does; position 0 keeps its city.

    The moves are those of tour.h's tour_two_opt, in its order: the rows
    go through the same (i, j) steps in lockstep, each row taking a move
    where it shortens that row, and a row that has stopped improving goes
    through passes that change nothing until every row has stopped."""
    rows, n = tours.shape
    everyone = numpy.arange(rows)
    improved = numpy.ones(rows, dtype=bool)
    while improved.any():
        improved[:] = False
        for i in range(n - 2):
            for j in range(i + 2, n - (i == 0)):
                a, b = tours[:, i], tours[:, i + 1]
                c, e = tours[:, j], tours[:, (j + 1) % n]
                move = (distance[a, c] + distance[b, e] < distance[a, b] + distance[c, e])
                if move.any():
                    who = everyone[move]
                    tours[who, i + 1:j + 1] = tours[who, i + 1:j + 1][:, ::-1]
                    improved |= move
    return tours
