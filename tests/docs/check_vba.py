"""The VBA module declares exactly what the header exports on Windows.

    python3 check_vba.py <tesmo32-header.txt> <TESMO32.bas> [example.bas ...]

For every operation of the header (as a Windows compiler sees it), the
module has one Declare in the VBA7 branch (with PtrSafe) and one in the
#Else branch (without), both from Lib "TESMO32.dll", with the same name,
the same number of arguments, every argument ByRef and of the VBA type of
its C type (Integer for 16-bit integers, signed or not; Single for floats;
Long for 32-bit integers; Byte for the bytes of an image),
and an Integer result; nothing else is declared.  Every status code is a
Public Const Integer with the header's number.  In the example modules,
every call of an operation passes as many arguments as it takes.
Prints what differs and exits with 1, or exits with 0.
"""

import re
import sys

import tesmo_header

VBA_TYPE = {"int16_t *": "Integer", "uint16_t *": "Integer", "float *": "Single",
            "int32_t *": "Long", "uint8_t *": "Byte", "const uint8_t *": "Byte"}


def read_module(path):
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n")
    # Join continued lines: a space and an underscore at the end of a line.
    return re.sub(r" _\n\s*", " ", text)


def strip_comment(line):
    """The line without its ' comment (outside string literals)."""
    out, quoted = "", False
    for ch in line:
        if ch == '"':
            quoted = not quoted
        elif ch == "'" and not quoted:
            break
        out += ch
    return out.strip()


def split_args(text):
    args, depth, current = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            args.append(current.strip())
            current = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        current += ch
    if current.strip():
        args.append(current.strip())
    return args


DECLARE = re.compile(
    r"Public\s+Declare\s+(PtrSafe\s+)?Function\s+(\w+)\s+Lib\s+\"([^\"]*)\"\s*"
    r"\((.*)\)\s+As\s+(\w+)$", re.I)
ARG = re.compile(r"(ByRef|ByVal)?\s*(\w+)(\(\))?\s+As\s+(\w+)$", re.I)


def declarations(text, errors):
    """{branch: [(name, ptrsafe, lib, [(passing, type)], result)]} for the
    branches "VBA7" and "else" of the module's #If VBA7 block."""
    branches = {"VBA7": [], "else": []}
    branch = None
    for number, raw in enumerate(text.split("\n"), 1):
        line = strip_comment(raw)
        if re.fullmatch(r"#If\s+VBA7\s+Then", line, re.I):
            branch = "VBA7"
        elif re.fullmatch(r"#Else", line, re.I) and branch == "VBA7":
            branch = "else"
        elif re.fullmatch(r"#End\s+If", line, re.I):
            branch = None
        elif re.match(r"(Public\s+|Private\s+)?Declare\b", line, re.I):
            m = DECLARE.match(line)
            if not m:
                errors.append("line %d: cannot read the declaration: %s" % (number, line))
                continue
            if branch is None:
                errors.append("line %d: %s is declared outside #If VBA7" % (number, m.group(2)))
                continue
            args = []
            for arg in split_args(m.group(4)):
                a = ARG.match(arg)
                if not a:
                    errors.append("line %d: %s: cannot read the argument '%s'" % (number, m.group(2), arg))
                    continue
                args.append(((a.group(1) or "ByRef (default)"), a.group(4)))
            branches[branch].append((m.group(2), bool(m.group(1)), m.group(3), args, m.group(5)))
    return branches


def constants(text):
    return {m.group(1): (m.group(2), int(m.group(3))) for m in re.finditer(
        r"^\s*Public\s+Const\s+(Status\w+)\s+As\s+(\w+)\s*=\s*(-?\d+)", text, re.M | re.I)}


def check_module(header, module, errors):
    ops = tesmo_header.operations(header, "windows")
    text = read_module(module)
    branches = declarations(text, errors)
    for branch, want_ptrsafe in (("VBA7", True), ("else", False)):
        declared = {d[0]: d for d in branches[branch]}
        if len(declared) != len(branches[branch]):
            errors.append("%s branch: a name is declared twice" % branch)
        for extra in sorted(set(declared) - {op.name for op in ops}):
            errors.append("%s branch: %s is not an operation of the header" % (branch, extra))
        for op in ops:
            where = "%s branch, %s" % (branch, op.name)
            if op.name not in declared:
                errors.append("%s: not declared" % where)
                continue
            name, ptrsafe, lib, args, result = declared[op.name]
            if ptrsafe != want_ptrsafe:
                errors.append("%s: %s" % (where, "PtrSafe missing" if want_ptrsafe else "PtrSafe outside VBA7"))
            if lib != "TESMO32.dll":
                errors.append('%s: Lib "%s", not "TESMO32.dll"' % (where, lib))
            if result.lower() != "integer":
                errors.append("%s: returns %s, not Integer" % (where, result))
            if len(args) != len(op.args):
                errors.append("%s: %d arguments, the header has %d" % (where, len(args), len(op.args)))
                continue
            for k, ((passing, vtype), (ctype, cname)) in enumerate(zip(args, op.args), 1):
                if passing.lower() != "byref":
                    errors.append("%s: argument %d (%s) is %s, not ByRef" % (where, k, cname, passing))
                if vtype.lower() != VBA_TYPE.get(ctype, "?").lower():
                    errors.append("%s: argument %d (%s) is %s; %s takes %s" % (
                        where, k, cname, vtype, ctype, VBA_TYPE.get(ctype, "no VBA type")))
    found = constants(text)
    for name, number in tesmo_header.statuses(header):
        if name not in found:
            errors.append("status %s (%d): no Public Const" % (name, number))
        elif found[name][1] != number:
            errors.append("status %s: %d in the module, %d in the header" % (name, found[name][1], number))
        elif found[name][0].lower() != "integer":
            errors.append("status %s: declared As %s, not Integer" % (name, found[name][0]))
    for extra in sorted(set(found) - {n for n, _ in tesmo_header.statuses(header)}):
        errors.append("status %s is not in the header" % extra)
    return {op.name: len(op.args) for op in ops}


def check_calls(example, arity, errors):
    text = read_module(example)
    for number, raw in enumerate(text.split("\n"), 1):
        line = strip_comment(raw)
        for m in re.finditer(r"\b(\w+)\s*\(", line):
            if m.group(1) not in arity:
                continue
            depth, end = 1, m.end()
            while end < len(line) and depth:
                depth += line[end] == "("
                depth -= line[end] == ")"
                end += 1
            count = len(split_args(line[m.end():end - 1]))
            if count != arity[m.group(1)]:
                errors.append("%s:%d: %s called with %d arguments, takes %d" % (
                    example, number, m.group(1), count, arity[m.group(1)]))


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    errors = []
    arity = check_module(argv[1], argv[2], errors)
    for example in argv[3:]:
        check_calls(example, arity, errors)
    for error in errors:
        print(error)
    print("%s: %d operations and %d status codes checked, %d problems"
          % (argv[2], len(arity), len(tesmo_header.statuses(argv[1])), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
