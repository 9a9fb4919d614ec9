"""The public header as data, for the tests that keep the documentation and
the bindings in step with it.

    operations(header, defined)  ->  [Operation(name, args)], in order
    statuses(header)             ->  [(name, number)], in order

An Operation's args are (type, name) pairs: ("int16_t *", "population"),
or for the message hook ("void (*)(void *)", "hook").  The #if structure
of the header is evaluated for a compiler that predefines the macros in
defined (e.g. {"_WIN32"} for Windows, {"__GNUC__"} for Linux), so that
SetMessageHook, which exists outside Windows only, is counted where it is
declared.  Whatever the parser does not understand stops it with an error.
"""

import collections
import re

Operation = collections.namedtuple("Operation", "name args")


class HeaderError(Exception):
    pass


def _strip_comments(text):
    # Keep newlines so that line numbers in errors stay right.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def _evaluate(expression, defined, where):
    expr = re.sub(r"defined\s*\(\s*(\w+)\s*\)|defined\s+(\w+)",
                  lambda m: " 1 " if (m.group(1) or m.group(2)) in defined else " 0 ", expression)
    expr = re.sub(r"\b[A-Za-z_]\w*\b", lambda m: " 1 " if m.group(0) in defined else " 0 ", expr)
    if not re.fullmatch(r"[01!&|()\s]*", expr) or not expr.strip():
        raise HeaderError("%s: cannot evaluate '#if %s'" % (where, expression))
    expr = expr.replace("&&", " and ").replace("||", " or ").replace("!", " not ")
    return bool(eval(expr, {"__builtins__": {}}))


def _active_code(text, defined, path):
    """The lines a compiler predefining `defined` would see, others blank."""
    defined = set(defined)
    stack = []  # per level: "active", "waiting" (no branch taken yet) or "done"
    out = []
    for number, line in enumerate(text.split("\n"), 1):
        where = "%s:%d" % (path, number)
        m = re.match(r"\s*#\s*(\w+)(.*)$", line)
        active = all(s == "active" for s in stack)
        if not m:
            out.append(line if active else "")
            continue
        directive, arg = m.group(1), m.group(2).strip()
        if directive in ("if", "ifdef", "ifndef"):
            if not active:
                stack.append("done")
            else:
                cond = {"ifdef": "defined(%s)" % arg, "ifndef": "!defined(%s)" % arg}.get(directive, arg)
                stack.append("active" if _evaluate(cond, defined, where) else "waiting")
        elif directive in ("elif", "else", "endif"):
            if not stack:
                raise HeaderError("%s: #%s without #if" % (where, directive))
            top = stack.pop()
            if directive == "elif":
                stack.append("active" if top == "waiting" and _evaluate(arg, defined, where)
                             else "waiting" if top == "waiting" else "done")
            elif directive == "else":
                stack.append("active" if top == "waiting" else "done")
        elif directive == "define" and active:
            defined.add(arg.split("(")[0].split()[0])
        elif directive == "undef" and active:
            defined.discard(arg)
        out.append("")
    if stack:
        raise HeaderError("%s: #if without #endif" % path)
    return "\n".join(out)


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


def operations(path, defined):
    """The operations that a compiler predefining `defined` sees."""
    with open(path, encoding="utf-8") as f:
        code = _active_code(_strip_comments(f.read()), defined, path)
    found = []
    pattern = r"TESMO_API\s+int16_t\s+TESMO_CALL\s+(\w+)\s*\(([^;]*)\)\s*;"
    for m in re.finditer(pattern, code):
        where = "%s: %s" % (path, m.group(1))
        found.append(Operation(m.group(1), [_parse_arg(a, where) for a in _split_args(m.group(2))]))
    if len(found) != len(re.findall(r"\bTESMO_API\b", code)):
        raise HeaderError("%s: a TESMO_API declaration that is not 'TESMO_API int16_t "
                          "TESMO_CALL Name(args);'" % path)
    if not found:
        raise HeaderError("%s: no operation found" % path)
    return found


def all_operations(path):
    """Every operation the header declares on any platform, in order."""
    seen, result = set(), []
    for defined in ({"__GNUC__"}, {"_WIN32", "__GNUC__"}):
        for op in operations(path, defined):
            if op.name not in seen:
                seen.add(op.name)
                result.append(op)
    return result


def statuses(path):
    """The status codes: [(name, number)] in the order of the header."""
    with open(path, encoding="utf-8") as f:
        code = _strip_comments(f.read())
    found = [(name, int(number)) for name, number in
             re.findall(r"\b(Status\w+)\s*=\s*(\d+)\s*[,}\n]", code)]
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
