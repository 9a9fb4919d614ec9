"""check_src_map.py - src/README.md, the map of the source, matches the tree.

    python3 check_src_map.py SRC_FOLDER

The map's tables have one row per folder (its first cell `folder/`), whose
other cells name the folder's files in backquotes: a name (`reproduce.cpp`)
or a pattern (`slot.*`, `fast_*.cpp`, `random_batch*`).  It must hold that

- every folder of src/ has a row, and every row's folder exists;
- every file of a folder matches a name of its rows, and every name of a
  row matches at least one file of its folder;
- every file at the top of src/ is named in the map;
- every path the map names inside src/ (population/storage.h,
  `random/random_batch.cpp`) or from the repository's top (tests/...)
  exists.

Prints one line per mismatch; exits with 1 when there is any.
"""

import fnmatch
import glob
import os
import re
import sys

NAME = re.compile(r"^[A-Za-z0-9_*]+(\.[A-Za-z0-9_*]+)*$")


def main(src):
    with open(os.path.join(src, "README.md"), encoding="utf-8") as f:
        text = f.read()
    top = os.path.dirname(os.path.abspath(src))
    problems = []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    files = {d: sorted(os.listdir(os.path.join(src, d))) for d in folders}

    names = {}
    for line in text.splitlines():
        row = re.match(r"^\|\s*`([a-z_]+)/`\s*\|(.*)\|\s*$", line)
        if not row:
            continue
        folder, rest = row.group(1), row.group(2)
        found = [n for n in re.findall(r"`([^`]+)`", rest)
                 if NAME.match(n) and ("." in n or "*" in n)]
        names.setdefault(folder, []).extend(found)

    for folder in folders:
        if folder not in names:
            problems.append("src/%s/ has no row in the map" % folder)
    for folder, patterns in sorted(names.items()):
        if folder not in files:
            problems.append("the map has a row for src/%s/, which does not exist" % folder)
            continue
        for pattern in sorted(set(patterns)):
            if not fnmatch.filter(files[folder], pattern):
                problems.append("the map names %s in src/%s/, which holds no such file"
                                % (pattern, folder))
        for name in files[folder]:
            if not any(fnmatch.fnmatch(name, p) for p in patterns):
                problems.append("src/%s/%s is not in the map" % (folder, name))

    for name in sorted(os.listdir(src)):
        if os.path.isfile(os.path.join(src, name)) and name != "README.md":
            if not re.search(r"(?<![\w/])%s\b" % re.escape(name), text):
                problems.append("src/%s is not in the map" % name)

    for path in sorted(set(re.findall(r"(?<![\w/.])((?:%s)/[A-Za-z0-9_.*]*[A-Za-z0-9_*])"
                                      % "|".join(folders), text))):
        if not glob.glob(os.path.join(src, path)):
            problems.append("the map names src/%s, which does not exist" % path)
    for path in sorted(set(re.findall(r"(?<![\w/.])(tests/[A-Za-z0-9_.*/-]*[A-Za-z0-9_*])",
                                      text))):
        if not glob.glob(os.path.join(top, path)):
            problems.append("the map names %s, which does not exist" % path)

    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
