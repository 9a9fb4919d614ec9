"""check_cross_resume.py - the two run loops keep one checkpoint format and
one logbook: a run cut and checkpointed by tesmo::evolve (C++) and resumed
by tesmo32.evolve (Python) ends with the population and logbook of the
uninterrupted C++ run, bit for bit, and the other way round; the same for
the island runners (tesmo::evolve_islands and tesmo32.islands.evolve).

    python3 check_cross_resume.py <cross_resume program> <scratch folder>

The problem is cross_resume.cpp's: seed 17, 24 individuals, a pool of 8
values in [0, 1], the fitness individual i's first value times
2^(6 (i mod 7) - 18): exact products, so both sides compute the same
floats, and magnitudes far apart, so the logbook's sums depend on their
order.
"""

import os
import subprocess
import sys

import tesmo32
import tesmo32.islands


def run(program, *args):
    out = subprocess.run([program, *args], check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    records = [tuple([int(w[0])] + [float.fromhex(x) for x in w[1:]])
               for w in (line.split() for line in lines if not line.startswith("host "))]
    host = next(line[5:] for line in lines if line.startswith("host "))
    return records, host.encode()


def python_run(**options):
    tesmo32.set_seed(17)
    pop = tesmo32.Population(24)
    pop.make_pool(8, 0.0, 1.0)
    result = tesmo32.evolve(pop, lambda genes: [float(row[0]) * 2.0 ** (i % 7 * 6 - 18)
                                                for i, row in enumerate(genes.pools[0])],
                            generations=20, progress=False, **options)
    image = pop.save()
    pop.kill()
    return [tuple(r) for r in result.logbook], image, result.host_data


def make_island(i):
    pop = tesmo32.Population(16)
    pop.make_pool(8, 0.0, 1.0)
    return pop


def python_islands(**options):
    result = tesmo32.islands.evolve(
        make_island, lambda genes: [float(row[0]) * 2.0 ** (i % 7 * 6 - 18)
                                    for i, row in enumerate(genes.pools[0])],
        islands=3, interval=3, migrants=1, topology="ring", seed=17, generations=12,
        progress=False, **options)
    return [tuple(r) for r in result.logbook], b"".join(result.images)


def same_island_records(a, b):
    """Island logbooks alike: generation, best and worst exactly; the mean
    and deviation to 1e-12, since the island runners sum them differently
    (C++ over every value in order, Python combining the islands' own)."""
    def close(x, y):
        return abs(x - y) <= 1e-12 * max(abs(x), abs(y), 1.0)
    return len(a) == len(b) and all(
        r[0] == q[0] and r[1] == q[1] and r[4] == q[4] and close(r[2], q[2]) and close(r[3], q[3])
        for r, q in zip(a, b))


def check_islands(program, folder, failures):
    """The island runs: uninterrupted alike, and each language's
    checkpoint resumed by the other to the same end."""
    full_image = os.path.join(folder, "islands-full.image")
    cpp_records, _ = run(program, "islands-full", full_image)
    with open(full_image, "rb") as f:
        cpp_images = f.read()
    py_records, py_images = python_islands()
    if not same_island_records(py_records, cpp_records) or py_images != cpp_images:
        failures.append("the uninterrupted island runs differ between C++ and Python")

    cut = os.path.join(folder, "cpp-islands.checkpoint")
    run(program, "islands-cut", cut)
    saved = tesmo32.islands.read_checkpoint(cut)
    if saved.generations != 6 or saved.host_data != b"c++":
        failures.append("the C++ island checkpoint is not generation 6's with the host's bytes")
    records, images = python_islands(resume=cut)
    if not same_island_records(records, cpp_records) or images != cpp_images:
        failures.append("Python's resume of the C++ island checkpoint ends elsewhere")

    cut = os.path.join(folder, "python-islands.checkpoint")
    python_islands(checkpoint=cut, checkpoint_every=3, host_data=b"python",
                   callback=lambda logbook, record: record.generation == 7)
    resumed_image = os.path.join(folder, "islands-resumed.image")
    records, host = run(program, "islands-resume", cut, resumed_image)
    with open(resumed_image, "rb") as f:
        if not same_island_records(records, cpp_records) or f.read() != cpp_images or host != b"python":
            failures.append("C++'s resume of the Python island checkpoint ends elsewhere")
    return len(cpp_records)


def main(program, folder):
    os.makedirs(folder, exist_ok=True)
    full_image = os.path.join(folder, "full.image")
    failures = []

    # The uninterrupted run, in each language: the same logbook and image.
    cpp_records, _ = run(program, "full", full_image)
    with open(full_image, "rb") as f:
        cpp_image = f.read()
    py_records, py_image, _ = python_run()
    if py_records != cpp_records or py_image != cpp_image:
        failures.append("the uninterrupted runs differ between C++ and Python")

    # C++ cuts, Python resumes.
    cut = os.path.join(folder, "cpp.checkpoint")
    run(program, "cut", cut)
    records, image, host = python_run(resume=cut)
    if records != cpp_records or image != cpp_image or host != b"c++":
        failures.append("Python's resume of the C++ checkpoint ends elsewhere")

    # Python cuts, C++ resumes.
    cut = os.path.join(folder, "python.checkpoint")
    python_run(checkpoint=cut, checkpoint_every=4, host_data=b"python",
               callback=lambda population, record: record.generation == 9)
    resumed_image = os.path.join(folder, "resumed.image")
    records, host = run(program, "resume", cut, resumed_image)
    with open(resumed_image, "rb") as f:
        if records != cpp_records or f.read() != cpp_image or host != b"python":
            failures.append("C++'s resume of the Python checkpoint ends elsewhere")

    island_records = check_islands(program, folder, failures)

    for failure in failures:
        print(failure)
    print("%d records compared, %d of island runs, %d failures"
          % (len(cpp_records), island_records, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
