"""check_legs.py - README.md's table of test legs is the legs test-all.sh runs.

    python3 check_legs.py README.md scripts/test-all.sh

The legs are test-all.sh's all_legs=(...); README.md's "Testing" section
says "It runs N legs" (N in words) and has one table row per leg or pair
of legs, each named in backquotes in its first cell.  Both must name the
same legs, in the same order, and N must be their number.  Prints what
differs; exits with 1 when anything does.
"""

import re
import sys

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
         "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"]


def main(readme, script):
    with open(script, encoding="utf-8") as f:
        found = re.search(r"^all_legs=\(([^)]*)\)", f.read(), re.M)
    legs = found.group(1).split() if found else []
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    table, problems = [], []
    for line in text.split("\n## Testing", 1)[-1].split("\n## ", 1)[0].splitlines():
        cells = line.split("|")
        if line.startswith("|") and len(cells) > 2 and "`" in cells[1]:
            table += re.findall(r"`([^`]+)`", cells[1])
    if not legs:
        problems.append("%s has no all_legs=(...)" % script)
    if table != legs:
        problems.append("README.md's table names the legs %s; test-all.sh runs %s"
                        % (" ".join(table), " ".join(legs)))
    count = re.search(r"It runs (\w+) legs", text)
    if not count or count.group(1) not in WORDS or WORDS.index(count.group(1)) != len(legs):
        problems.append("README.md should say \"It runs %s legs\""
                        % (WORDS[len(legs)] if len(legs) < len(WORDS) else len(legs)))
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
