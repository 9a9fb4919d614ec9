"""check_links.py - every file the repository's documents point to exists.

    python3 check_links.py REPOSITORY_TOP

Reads every .md file of the repository (not build trees, not hidden
folders) and reports

- a Markdown link [text](target) whose target, relative to the document's
  folder, names nothing (addresses with a scheme and anchors alone are not
  files);
- a path in backquotes (`examples/c/islands.c`, `bindings/python/`) whose
  first folder is a folder at the repository's top, that names nothing
  there (a * matches as in a glob).

Paths into folders a checkout does not have (build/, an install prefix's
lib/) are left alone, as are fenced blocks.  The Windows package's own
check of its documents is tests/tools/check-doc-links.cmake.  Prints one
line per reference that names nothing; exits with 1 when there is any.
"""

import glob
import os
import re
import sys

SKIP = {"build"}


def documents(top):
    for folder, subfolders, names in os.walk(top):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIP and not d.startswith("."))
        for name in sorted(names):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def main(top):
    tops = {d for d in os.listdir(top) if os.path.isdir(os.path.join(top, d))
            and d not in SKIP and not d.startswith(".")}
    problems, count = [], 0
    for doc in documents(top):
        count += 1
        with open(doc, encoding="utf-8") as f:
            prose = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
        here, name = os.path.dirname(doc), os.path.relpath(doc, top)
        for target in re.findall(r"\]\(([^)\s#]*)(?:#[^)]*)?\)", prose):
            if target and not re.match(r"^[a-z]+:", target) \
                    and not os.path.exists(os.path.join(here, target)):
                problems.append("%s: link to %s, which does not exist" % (name, target))
        for span in re.findall(r"`([^`\n]+)`", prose):
            path = span.replace("\\", "/")
            if (re.match(r"^[A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]+)*/?$", path) and "/" in path
                    and path.split("/")[0] in tops
                    and not glob.glob(os.path.join(top, path.rstrip("/")))):
                problems.append("%s: names %s, which does not exist" % (name, path))
    for line in problems:
        print(line)
    if count == 0:
        print("no document found under %s" % top)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
