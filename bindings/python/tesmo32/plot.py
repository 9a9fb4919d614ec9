"""tesmo32.plot: pictures of a run, with matplotlib where it is installed.

    result = tesmo32.evolve(pop, fitness, generations=300)
    result.logbook.plot(path="run.png")                  # best, mean, worst
    tesmo32.plot.logbooks([a.logbook, b.logbook], labels=["seed 1", "seed 2"])
    points.plot(pop.get_enum(best, 0), path="tour.png")  # the tour itself

Every routine draws into ax when given one (a matplotlib Axes, so that
several pictures share a figure) and returns the Axes it drew into.
Without ax it makes a figure of its own: with path, a figure that needs no
display (it is saved to path, whose extension names the format: .png,
.svg, .pdf); without path, a pyplot figure, for plt.show() or a notebook.

matplotlib is imported on the first picture, not with the package: the
rest of tesmo32 works without it, and a picture asked for without it
raises ImportError saying how to install it.
"""

_INSTALL = ("tesmo32's pictures need matplotlib, which is not installed here: on Debian "
            "apt-get install python3-matplotlib (for Debian's python3), elsewhere "
            "pip install matplotlib")

# Best, mean, worst: one line style (and width) each; several runs: one
# colour each.  The worst jumps about most, so it is drawn thinnest.
_STYLES = (("best", "-", 1.8), ("mean", "--", 1.4), ("worst", ":", 1.0))


def _figure(ax, path, size):
    """(figure, axes) to draw into: ax's own, a display-free figure when
    the picture goes to path, else a pyplot one."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        raise ImportError(_INSTALL) from None
    if ax is not None:
        return ax.figure, ax
    if path is not None:
        # A Figure made directly is drawn by the backend the file's format
        # names (Agg for PNG), never by a window system.
        from matplotlib.figure import Figure
        figure = Figure(figsize=size)
        return figure, figure.subplots()
    from matplotlib import pyplot
    return pyplot.subplots(figsize=size)


def _finish(figure, ax, path):
    if path is not None:
        figure.savefig(path, dpi=100, metadata=_quiet_metadata(path))
    return ax


def _quiet_metadata(path):
    """No creation date or tool version in the file, so that the same run
    draws the same bytes (PNG and SVG keep such keys; others take none)."""
    extension = str(path).rsplit(".", 1)[-1].lower()
    if extension == "png":
        return {"Software": None}
    if extension == "svg":
        return {"Date": None, "Creator": None}
    return None


def logbook(book, ax=None, label=None, path=None, negate=False, title=None):
    """Draw one run's best, mean and worst against generations.  book is a
    Logbook (the records of evolve); see logbooks for the other arguments."""
    return logbooks([book], labels=None if label is None else [label], ax=ax, path=path,
                    negate=negate, title=title)


def logbooks(books, labels=None, ax=None, path=None, negate=False, title=None,
             ylabel=None):
    """Draw several runs (or islands) on one figure: each in its colour,
    best solid, mean dashed, worst dotted, the band between best and worst
    shaded.  labels name the runs in the legend (default: run 1, 2, ...,
    or none for a single run).  negate draws -value, so that a tour's
    fitness (-length) is drawn as its length, the best then being the
    lowest line.  ylabel names the values (default "fitness", or "length"
    with negate)."""
    books = list(books)
    if labels is not None and len(labels) != len(books):
        raise ValueError("%d labels for %d logbooks" % (len(labels), len(books)))
    figure, ax = _figure(ax, path, (7.0, 4.0))
    sign = -1.0 if negate else 1.0
    for k, book in enumerate(books):
        colour = "C%d" % (k % 10)
        generations = [r.generation for r in book]
        columns = {name: [sign * getattr(r, name) for r in book] for name, _, _ in _STYLES}
        ax.fill_between(generations, columns["best"], columns["worst"], color=colour,
                        alpha=0.12, linewidth=0)
        for name, style, width in _STYLES:
            ax.plot(generations, columns[name], style, color=colour, linewidth=width)
        if labels is not None or len(books) > 1:
            name = labels[k] if labels is not None else "run %d" % (k + 1)
            ax.plot([], [], "-", color=colour, linewidth=4, label=name)
    for name, style, width in _STYLES:
        ax.plot([], [], style, color="0.25", linewidth=width, label=name)
    ax.set_xlabel("generation")
    ax.set_ylabel(ylabel or ("length" if negate else "fitness"))
    ax.grid(True, color="0.9")
    ax.legend(fontsize="small", ncol=2 if len(books) > 1 else 1)
    if title:
        ax.set_title(title)
    return _finish(figure, ax, path)


def tour(points, order, ax=None, path=None, title=None):
    """Draw the closed tour that visits points (a tesmo32.Points) in order
    (a sequence of point numbers, such as a row of enum_matrix) and returns
    to the first: the points as dots, the tour as a line, its first point
    ringed.  The title defaults to the tour's length (Points.tour_length)."""
    order = [int(k) for k in order]
    figure, ax = _figure(ax, path, (5.5, 5.5))
    x, y = points.x, points.y
    if order:
        loop = order + order[:1]
        ax.plot([x[k] for k in loop], [y[k] for k in loop], "-", color="C0", linewidth=1.5)
        ax.plot([x[order[0]]], [y[order[0]]], "o", markersize=11, markerfacecolor="none",
                markeredgecolor="C3", markeredgewidth=1.5)
    ax.plot(x, y, "o", color="C3", markersize=4)
    ax.set_aspect("equal", adjustable="box")
    ax.set_title(title if title is not None
                 else "%d points, length %.6g" % (len(points), points.tour_length(order)))
    return _finish(figure, ax, path)
