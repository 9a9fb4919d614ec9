"""docs/api.md documents exactly what the header declares.

    python3 check_api_docs.py <tesmo32-header.txt> <api.md>

Every operation of the header (on any platform, as the build read it
into tesmo32-header.txt) has a section headed
### `Name` whose prototype, as the header writes it without the export
macros, appears in the document; no such section names anything else.
The status table has one row | number | `Name` | ... per status code of
the header, with the header's number, and no other row.  A row whose
"Returned by" column names operations (`Name`) names exactly those whose
section lists the status under "Statuses:"; a row that says it in words
("every operation that takes a population") is left to the reader.
Prints what differs and exits with 1, or exits with 0.
"""

import re
import sys

import tesmo_header


def normalise(text):
    return " ".join(text.replace("( ", "(").replace(" )", ")").split())


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    header, doc_path = argv[1], argv[2]
    with open(doc_path, encoding="utf-8") as f:
        doc = f.read()
    errors = []

    ops = tesmo_header.all_operations(header)
    names = [op.name for op in ops]
    sections = re.findall(r"^###\s+`(\w+)`", doc, re.M)
    lines = {normalise(line) for line in doc.split("\n")}
    for op in ops:
        if sections.count(op.name) != 1:
            errors.append("%s: %d sections headed ### `%s`, want 1"
                          % (op.name, sections.count(op.name), op.name))
        if normalise(tesmo_header.prototype(op)) not in lines:
            errors.append("%s: the prototype '%s' is not on a line of its own"
                          % (op.name, tesmo_header.prototype(op)))
    for extra in sorted(set(sections) - set(names)):
        errors.append("section ### `%s`: not an operation of the header" % extra)

    want = tesmo_header.statuses(header)
    rows = [(name, int(number)) for number, name in
            re.findall(r"^\|\s*(\d+)\s*\|\s*`(Status\w+)`\s*\|", doc, re.M)]
    for name, number in want:
        if (name, number) not in rows:
            errors.append("status table: no row | %d | `%s` |" % (number, name))
    for name, number in rows:
        if (name, number) not in want:
            errors.append("status table: row | %d | `%s` | is not in the header" % (number, name))
    if len(rows) != len(set(rows)):
        errors.append("status table: a row appears twice")
    # Every status name is explained somewhere beyond its table row.
    for name, number in want:
        if len(re.findall(r"\b%s\b" % name, doc)) < 2 and name != "StatusOk":
            errors.append("%s appears only in the status table: say which operations return it"
                          % name)

    # A row that names its operations names all of them, and only them.
    listed = {}
    for section in re.split(r"^###\s+", doc, flags=re.M)[1:]:
        name = re.match(r"`(\w+)`", section)
        body = section.split("Statuses:", 1)
        if name and len(body) == 2:
            body = re.split(r"^##\s", body[1], flags=re.M)[0]
            for status in re.findall(r"^- `(Status\w+)`", body, re.M):
                listed.setdefault(status, set()).add(name.group(1))
    for number, status, returned in re.findall(
            r"^\|\s*(\d+)\s*\|\s*`(Status\w+)`\s*\|[^|\n]*\|([^|\n]*)\|\s*$", doc, re.M):
        named = set(re.findall(r"`(\w+)`", returned))
        if not named:
            continue
        for op in sorted(listed.get(status, set()) - named):
            errors.append("status table row %s: %s lists %s, the row does not name it"
                          % (number, op, status))
        for op in sorted(named - listed.get(status, set())):
            errors.append("status table row %s names %s, whose section does not list %s"
                          % (number, op, status))

    for error in errors:
        print(error)
    print("%s: %d operations and %d status codes checked, %d problems"
          % (doc_path, len(ops), len(want), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
