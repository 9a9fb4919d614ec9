"""check_cross_settings.py - the two faces' setters give the same settings:
cross_settings.cpp's calls through tesmo32.hpp and the same calls through
the Python package (CALLS, in the same order), each naming one argument of
one setter, leave every breeding setting the same in both, on a new
population and on one loaded from its image.

    python3 check_cross_settings.py <cross_settings program>
"""

import subprocess
import sys

import tesmo32

#: The calls of cross_settings.cpp, in its order.
CALLS = (
    lambda p: p.set_operators(mutation=0.01),
    lambda p: p.set_strategy(generation_gap=0.8),
    lambda p: p.set_enum_operators(kind=0),
    lambda p: p.set_diversity(probability=0.3),
    lambda p: p.set_diversity(amplitude=0.1),
    lambda p: p.set_extinction(threshold=20),
    lambda p: p.set_strategy(scaling=3.0),
    lambda p: p.set_enum_operators(mutation=0.05),
    lambda p: p.set_operators(crossover=0.6),
    lambda p: p.set_extinction(rate=0.2),
)


def row(pop):
    """Every breeding setting, in cross_settings.cpp's order."""
    return (tuple(pop.strategy) + tuple(pop.operators) + tuple(pop.enum_operators)
            + tuple(pop.diversity) + tuple(pop.extinction))


def python_rows():
    pop = tesmo32.Population(12)
    pop.make_chromosome(0.0, 1.0)
    rows = [row(pop)]
    for call in CALLS:
        call(pop)
        rows.append(row(pop))
    loaded = tesmo32.Population.load(pop.save())
    pop.kill()
    rows.append(row(loaded))
    for call in CALLS:
        call(loaded)
        rows.append(row(loaded))
    loaded.kill()
    return rows


def cpp_rows(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    integers = (0, 3, 6, 11)
    return [tuple(int(w) if k in integers else float.fromhex(w) for k, w in enumerate(line.split()))
            for line in out.splitlines()]


def main(program):
    cpp, python = cpp_rows(program), python_rows()
    failures = [("after call %d" % k, c, p) for k, (c, p) in enumerate(zip(cpp, python)) if c != p]
    if len(cpp) != len(python):
        failures.append(("rows", len(cpp), len(python)))
    for what, c, p in failures:
        print("%s: C++ %r, Python %r" % (what, c, p))
    print("%d rows compared, %d failures" % (len(cpp), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
