"""check_status_texts.py - the Python binding's and the C++ interface's
reason for every status is the Meaning column of the status table in
docs/api.md, word for word, and TesmoError's message carries it.

    python3 check_status_texts.py <tesmo32-header.txt> <docs/api.md> <bindings/python> <tesmo32.hpp>
"""

import re
import sys

import tesmo_header


def hpp_texts(hpp_path):
    """{number: (name, reason)} from tesmo32.hpp's status_texts table, its
    adjacent string literals joined."""
    with open(hpp_path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("status_texts[] = {")
    table = text[start:text.index("};", start)]
    texts = {}
    for number, name, literals in re.findall(
            r'\{(\d+), "(Status\w+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', table):
        texts[int(number)] = (name, "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals)))
    return texts


def main(header_data, api_path, binding_dir, hpp_path):
    sys.path.insert(0, binding_dir)
    import tesmo32  # noqa: E402  (loads no library until a call is made)

    with open(api_path, encoding="utf-8") as f:
        rows = re.findall(r"^\| (\d+) \| `(Status\w+)` \| ([^|]*) \|", f.read(), flags=re.M)
    documented = {int(n): meaning.strip().replace("`", "") for n, _, meaning in rows}
    failures = []
    cpp = hpp_texts(hpp_path)
    for name, number in tesmo_header.statuses(header_data):
        cpp_name, cpp_reason = cpp.pop(number, (None, None))
        if cpp_name != name or cpp_reason != documented.get(number):
            failures.append("%s (%d): tesmo32.hpp says %r %r, docs/api.md says %r"
                            % (name, number, cpp_name, cpp_reason, documented.get(number)))
        reason = tesmo32.STATUS_REASONS.get(number)
        if reason is None:
            failures.append("%s (%d): no reason in STATUS_REASONS" % (name, number))
        elif reason != documented.get(number):
            failures.append("%s (%d): binding says %r, docs/api.md says %r"
                            % (name, number, reason, documented.get(number)))
    # The two messages a new user meets first.
    for status, operation, wanted in (
            (4, "MakePopulation", "MakePopulation: StatusBadPopulationSize (4): "
                                  "population size outside 4..2000"),
            (12, "Reproduce", "Reproduce: StatusCannotScale (12): the fitness values are all "
                              "(nearly) equal, not finite, or too large to scale: the population "
                              "may have converged, or no fitness was put")):
        message = str(tesmo32.TesmoError(status, operation))
        if message != wanted:
            failures.append("TesmoError(%d): %r" % (status, message))
    for number in sorted(cpp):
        failures.append("tesmo32.hpp: status %d is not in the header" % number)
    for failure in failures:
        print(failure)
    print("%d status texts checked, %d failures" % (len(documented), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
