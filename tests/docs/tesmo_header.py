"""The public header as data, for the tests that keep the documentation and
the bindings in step with it.

The build reads the header once, with cmake/TesmoExports.cmake (the parser
behind the export tables), and writes what it found to tesmo32-header.txt
in the build tree; this module reads that file and parses no C.

    operations(data, platform)  ->  [Operation(name, args)], in order
    all_operations(data)        ->  every platform's operations, in order
    statuses(data)              ->  [(name, number)], in order

platform is "windows" or "posix": the operations a compiler for it sees
(SetMessageHook exists outside Windows only).  An Operation's args are
(type, name) pairs: ("int16_t *", "population"), or for the message hook
("void (*)(void *)", "hook").  Whatever the reader does not understand
stops it with an error.
"""

import collections
import re

Operation = collections.namedtuple("Operation", "name args")

PLATFORMS = ("windows", "posix")


class HeaderError(Exception):
    pass


def _records(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if line and not line.startswith("#"):
                yield "%s:%d" % (path, number), line.split("\t")


def _split_args(text):
    args, depth, current = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            args.append(current)
            current = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        current += ch
    args.append(current)
    return [" ".join(a.split()) for a in args if a.strip() and a.strip() != "void"]


def _parse_arg(arg, where):
    m = re.fullmatch(r"(.*?)\(\s*\*\s*(\w+)\s*\)\s*\((.*)\)", arg)
    if m:  # a function pointer
        return "%s (*)(%s)" % (m.group(1).strip(), m.group(3).strip()), m.group(2)
    m = re.fullmatch(r"([\w ]+?)\s*(\*+)\s*(\w+)", arg)
    if not m:
        raise HeaderError("%s: cannot read the argument '%s'" % (where, arg))
    return "%s %s" % (m.group(1), m.group(2)), m.group(3)


def operations(path, platform):
    """The operations that a compiler for `platform` sees."""
    if platform not in PLATFORMS:
        raise HeaderError("platform %r: not one of %s" % (platform, ", ".join(PLATFORMS)))
    found = []
    for where, fields in _records(path):
        if fields[0] != "operation":
            continue
        if len(fields) != 4:
            raise HeaderError("%s: not 'operation<TAB>platform<TAB>name<TAB>args'" % where)
        if fields[1] == platform:
            found.append(Operation(fields[2], [_parse_arg(a, where) for a in _split_args(fields[3])]))
    if not found:
        raise HeaderError("%s: no operation for %s" % (path, platform))
    return found


def all_operations(path):
    """Every operation the header declares on any platform, in order."""
    seen, result = set(), []
    for platform in PLATFORMS:
        for op in operations(path, platform):
            if op.name not in seen:
                seen.add(op.name)
                result.append(op)
    return result


def statuses(path):
    """The status codes: [(name, number)] in the order of the header."""
    found = []
    for where, fields in _records(path):
        if fields[0] != "status":
            continue
        if len(fields) != 3 or not fields[2].isdigit():
            raise HeaderError("%s: not 'status<TAB>name<TAB>number'" % where)
        found.append((fields[1], int(fields[2])))
    if not found:
        raise HeaderError("%s: no status code found" % path)
    return found


def prototype(op):
    """The C prototype without the export macros, as the docs show it:
    int16_t MakePopulation(int16_t *population, int16_t *size);"""
    parts = []
    for ctype, name in op.args:
        if "(*)" in ctype:
            parts.append(ctype.replace("(*)", "(*%s)" % name))
        else:
            parts.append("%s%s" % (ctype, name))
    return "int16_t %s(%s);" % (op.name, ", ".join(parts))
