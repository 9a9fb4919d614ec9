"""The host languages' declarations say what the header says, in the types
that docs/hosts.md gives, and the doc quotes the files the tests compile.

    python3 check_hosts.py <tesmo32-header.txt> <docs/hosts.md> <examples/hosts>

The table of types at the top of docs/hosts.md (its columns C#, Delphi /
Free Pascal, Fortran and Java (JNA)) says what each C argument type becomes:
a cell names the form for one value and, where it differs, the form for an
array (`ref short`, `short[]`).  Every operation the header declares for
Windows (all but SetMessageHook, which takes a function pointer) must be
declared in each language's declarations file of examples/hosts with the
header's name, as many arguments, each of the table's type for its C type
(an array where the header's argument is an array: values, symbols, order,
x, y, buffer), and a 16-bit status result:

  fortran/tesmo32.F90  an interface body with bind(C, name="Name"), no
                       argument by value, arrays assumed-size (*), outputs
                       intent(inout) (a refused call keeps them), and the
                       STDCALL attribute under #ifdef TESMO32_STDCALL
  pascal/tesmo32.pas   every argument var, stdcall on Windows and cdecl
                       elsewhere, external TesmoLibrary
  csharp/Tesmo32.cs    [DllImport(Library)], Library = "tesmo32", [Out] on
                       exactly the arrays the library writes
  java/Tesmo32.java    a method of the JNA interface, loaded as "tesmo32"

Each file also defines every status code with the header's number.  Every
code block of docs/hosts.md in one of these languages must be a run of
consecutive lines of that language's files (indentation aside), and the doc
names every file.  Prints what differs and exits with 1, or exits with 0.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import tesmo_header  # noqa: E402

ARRAYS = {"values", "symbols", "order", "x", "y", "buffer"}
COLUMNS = {"csharp": "C#", "pascal": "Delphi / Free Pascal", "fortran": "Fortran", "java": "Java (JNA)"}
FILES = {
    "fortran": ("fortran/tesmo32.F90", "fortran/circle_tour.f90"),
    "pascal": ("pascal/tesmo32.pas", "pascal/circle_tour.pas"),
    "csharp": ("csharp/Tesmo32.cs", "csharp/CircleTour.cs"),
    "java": ("java/Tesmo32.java", "java/CircleTour.java"),
}
FENCES = {"fortran": "fortran", "pascal": "pascal", "csharp": "csharp", "java": "java"}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read().replace("\r\n", "\n")


def written(op, name):
    """The library writes this array argument (a Get, or the image)."""
    return name in ARRAYS and (op.startswith("Get") or op == "SavePopulation")


# --- The table of types ------------------------------------------------------------

def read_table(doc, errors):
    """{language: {C type or "result": (one-value form, array form)}}."""
    lines = doc.split("\n")
    start = next((k for k, line in enumerate(lines) if line.startswith("| C | meaning |")), None)
    if start is None:
        errors.append("docs/hosts.md: no table of types (a row starting '| C | meaning |')")
        return {}
    cells = lambda line: [c.strip() for c in line.strip().strip("|").split("|")]
    head = cells(lines[start])
    table = {}
    for lang, column in COLUMNS.items():
        if column not in head:
            errors.append("docs/hosts.md: the table of types has no column '%s'" % column)
            continue
        table[lang] = {}
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        row = cells(line)
        key = re.findall(r"`([^`]*)`", row[0])
        key = key[0] if key else row[0]
        for lang, column in COLUMNS.items():
            if lang not in table:
                continue
            codes = re.findall(r"`([^`]*)`", row[head.index(column)])
            if not codes:
                errors.append("docs/hosts.md: table row %s, column %s: no type" % (key, column))
                continue
            if lang == "pascal":  # `var x: SmallInt`: the type; a value and an array alike
                codes = [codes[0].split(":")[-1].strip()] * 2
            elif lang == "fortran":  # the same type; an array has (*)
                codes = [codes[0]] * 2
            elif len(codes) == 1:  # `byte[]`: an array only; `short`: the result
                codes = [None if codes[0].endswith("[]") else codes[0], codes[0]]
            table[lang][key] = (codes[0], codes[1])
    return table


def expected(table, lang, ctype, name):
    row = table.get(lang, {}).get(ctype.replace("const ", ""))
    if row is None:
        return None
    return row[1] if name in ARRAYS else row[0]


# --- The declarations files ------------------------------------------------------------

def fortran_declarations(text, errors):
    """[(name, result, bind name, stdcall, [(name, type, intent, array, value)])]."""
    text = re.sub(r"&\s*\n\s*", "", text)
    found = []
    body = re.search(r"^\s*interface\s*$(.*?)^\s*end interface", text, re.M | re.S | re.I)
    if not body:
        errors.append("fortran: no interface block")
        return found
    for m in re.finditer(r"^\s*(.+?)\s+function\s+(\w+)\s*\(([^)]*)\)\s*bind\(C,\s*name=\"(\w+)\"\)\s*$"
                         r"(.*?)^\s*end function", body.group(1), re.M | re.S | re.I):
        result, name, argnames, bind, inner = m.groups()
        stdcall = re.search(r"^#ifdef TESMO32_STDCALL\n\s*!GCC\$ ATTRIBUTES STDCALL :: %s\n#endif$" % name,
                            inner, re.M) is not None
        declared = {}
        for d in re.finditer(r"^\s*(\w+\([\w]+\))\s*((?:,\s*\w+(?:\(\w+\))?)*)\s*::\s*(.+)$", inner, re.M):
            attrs = [a.strip().lower() for a in d.group(2).split(",") if a.strip()]
            intent = next((a[7:-1] for a in attrs if a.startswith("intent(")), None)
            for item in d.group(3).split(","):
                item = item.strip()
                declared[re.sub(r"\(\*\)$", "", item)] = (d.group(1), intent, item.endswith("(*)"),
                                                          "value" in attrs)
        args = []
        for arg in [a.strip() for a in argnames.split(",") if a.strip()]:
            if arg not in declared:
                errors.append("fortran %s: argument %s has no declaration" % (name, arg))
                continue
            args.append((arg,) + declared[arg])
        found.append((name, result, bind, stdcall, args))
    return found


def check_fortran(ops, table, text, errors):
    decls = {d[0]: d for d in fortran_declarations(text, errors)}
    check_names("fortran", ops, decls, errors)
    for op in ops:
        if op.name not in decls:
            continue
        name, result, bind, stdcall, args = decls[op.name]
        where = "fortran %s" % name
        if bind != name:
            errors.append("%s: bind name %s" % (where, bind))
        if not stdcall:
            errors.append("%s: no '!GCC$ ATTRIBUTES STDCALL :: %s' under #ifdef TESMO32_STDCALL" % (where, name))
        if result != table.get("fortran", {}).get("result", (None,))[0]:
            errors.append("%s: returns %s" % (where, result))
        if len(args) != len(op.args):
            errors.append("%s: %d arguments, the header has %d" % (where, len(args), len(op.args)))
            continue
        for k, ((arg, ftype, intent, array, value), (ctype, cname)) in enumerate(zip(args, op.args), 1):
            want = expected(table, "fortran", ctype, cname)
            if ftype != want:
                errors.append("%s: argument %d (%s) is %s; %s takes %s" % (where, k, cname, ftype, ctype, want))
            if array != (cname in ARRAYS):
                errors.append("%s: argument %d (%s) %s" % (where, k, cname,
                              "is an array (*)" if array else "is no assumed-size array (*)"))
            if value:
                errors.append("%s: argument %d (%s) has the value attribute" % (where, k, cname))
            if intent not in ("in", "inout"):
                errors.append("%s: argument %d (%s) is intent(%s), not in or inout" % (where, k, cname, intent))


def check_pascal(ops, table, text, errors):
    text = re.sub(r"\{(?!\$)[^}]*\}", "", text)
    decls = {}
    for m in re.finditer(r"\bfunction\s+(\w+)\s*\((.*?)\)\s*:\s*(\w+)\s*;(.*?)\bexternal\s+(\w+)\s*;", text, re.S):
        name, params, result, convention, library = m.groups()
        args = []
        for group in params.split(";"):
            g = re.fullmatch(r"\s*(var|const|constref|out)?\s*([\w\s,]+?)\s*:\s*(\w+)\s*", group)
            if not g:
                errors.append("pascal %s: cannot read '%s'" % (name, group.strip()))
                continue
            for arg in g.group(2).split(","):
                args.append((arg.strip(), g.group(1), g.group(3)))
        decls[name] = (result, " ".join(convention.split()), library, args)
    check_names("pascal", ops, decls, errors)
    if not re.search(r"\{\$IFDEF MSWINDOWS\}\s*TesmoLibrary = 'TESMO32.dll';\s*\{\$ELSE\}\s*"
                     r"TesmoLibrary = 'tesmo32';\s*\{\$ENDIF\}", text):
        errors.append("pascal: TesmoLibrary is not 'TESMO32.dll' on Windows and 'tesmo32' elsewhere")
    for op in ops:
        if op.name not in decls:
            continue
        result, convention, library, args = decls[op.name]
        where = "pascal %s" % op.name
        if convention != "{$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF}":
            errors.append("%s: calling convention '%s'" % (where, convention))
        if library != "TesmoLibrary":
            errors.append("%s: external %s" % (where, library))
        if result != table.get("pascal", {}).get("result", (None,))[0]:
            errors.append("%s: returns %s" % (where, result))
        if len(args) != len(op.args):
            errors.append("%s: %d arguments, the header has %d" % (where, len(args), len(op.args)))
            continue
        for k, ((arg, passing, ptype), (ctype, cname)) in enumerate(zip(args, op.args), 1):
            if passing != "var":
                errors.append("%s: argument %d (%s) is %s, not var" % (where, k, cname, passing or "by value"))
            want = expected(table, "pascal", ctype, cname)
            if ptype != want:
                errors.append("%s: argument %d (%s) is %s; %s takes %s" % (where, k, cname, ptype, ctype, want))


def check_csharp(ops, table, text, errors):
    decls = {}
    for m in re.finditer(r"\[DllImport\((\w+)\)\]\s*public static extern (\w+) (\w+)\((.*?)\);", text, re.S):
        library, result, name, params = m.groups()
        args = [" ".join(p.split()) for p in params.split(",") if p.strip()]
        decls[name] = (library, result, args)
    check_names("csharp", ops, decls, errors)
    if 'const string Library = "tesmo32";' not in text:
        errors.append('csharp: no const string Library = "tesmo32"')
    for op in ops:
        if op.name not in decls:
            continue
        library, result, args = decls[op.name]
        where = "csharp %s" % op.name
        if library != "Library":
            errors.append("%s: DllImport(%s)" % (where, library))
        if result != table.get("csharp", {}).get("result", (None,))[0]:
            errors.append("%s: returns %s" % (where, result))
        if len(args) != len(op.args):
            errors.append("%s: %d arguments, the header has %d" % (where, len(args), len(op.args)))
            continue
        for k, (arg, (ctype, cname)) in enumerate(zip(args, op.args), 1):
            want = expected(table, "csharp", ctype, cname)
            if want and written(op.name, cname):
                want = "[Out] " + want
            if arg.rsplit(" ", 1)[0] != want:
                errors.append("%s: argument %d (%s) is '%s'; %s takes '%s'" % (where, k, cname, arg, ctype, want))


def check_java(ops, table, text, errors):
    body = text[text.find("extends Library"):]
    decls = {}
    for m in re.finditer(r"^\s*(\w+)\s+(\w+)\(([^)]*)\);", body, re.M):
        result, name, params = m.groups()
        decls[name] = (result, [" ".join(p.split()) for p in params.split(",") if p.strip()])
    check_names("java", ops, decls, errors)
    if not re.search(r'Native\.load\("tesmo32",\s*Tesmo32\.class', text):
        errors.append('java: the library is not loaded as "tesmo32"')
    for op in ops:
        if op.name not in decls:
            continue
        result, args = decls[op.name]
        where = "java %s" % op.name
        if result != table.get("java", {}).get("result", (None,))[0]:
            errors.append("%s: returns %s" % (where, result))
        if len(args) != len(op.args):
            errors.append("%s: %d arguments, the header has %d" % (where, len(args), len(op.args)))
            continue
        for k, (arg, (ctype, cname)) in enumerate(zip(args, op.args), 1):
            want = expected(table, "java", ctype, cname)
            if arg.rsplit(" ", 1)[0] != want:
                errors.append("%s: argument %d (%s) is '%s'; %s takes '%s'" % (where, k, cname, arg, ctype, want))


def check_names(lang, ops, decls, errors):
    for extra in sorted(set(decls) - {op.name for op in ops}):
        errors.append("%s: %s is not an operation of the header" % (lang, extra))
    for op in ops:
        if op.name not in decls:
            errors.append("%s: %s is not declared" % (lang, op.name))


STATUS = {
    "fortran": r"integer\(c_int16_t\), parameter :: (Status\w+) = (-?\d+)$",
    "pascal": r"^\s*(Status\w+) = (-?\d+);",
    "csharp": r"public const short (Status\w+) = (-?\d+);",
    "java": r"^\s*short (Status\w+) = (-?\d+);",
}


def check_statuses(lang, header, text, errors):
    found = {m.group(1): int(m.group(2)) for m in re.finditer(STATUS[lang], text, re.M)}
    wanted = dict(tesmo_header.statuses(header))
    for name, number in wanted.items():
        if found.get(name) != number:
            errors.append("%s: status %s is %s, the header says %d" % (lang, name, found.get(name), number))
    for extra in sorted(set(found) - set(wanted)):
        errors.append("%s: status %s is not in the header" % (lang, extra))


# --- The doc's snippets -----------------------------------------------------------------

def check_snippets(doc, folder, errors):
    blocks = re.findall(r"^```(\w+)\n(.*?)^```", doc, re.M | re.S)
    for lang, files in FILES.items():
        texts = [[line.strip() for line in read(os.path.join(folder, f)).split("\n")] for f in files]
        quoted = 0
        for fence, block in blocks:
            if fence != FENCES[lang]:
                continue
            quoted += 1
            lines = [line.strip() for line in block.strip("\n").split("\n")]
            if not any(any(t[k:k + len(lines)] == lines for k in range(len(t))) for t in texts):
                errors.append("docs/hosts.md: this %s block is in none of %s:\n%s" % (
                    lang, ", ".join(files), block.rstrip()))
        if not quoted:
            errors.append("docs/hosts.md: quotes no %s block" % lang)
        for f in files:
            if "examples/hosts/" + f not in doc:
                errors.append("docs/hosts.md: does not name examples/hosts/%s" % f)


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    header, doc_path, folder = argv[1:]
    errors = []
    doc = read(doc_path)
    table = read_table(doc, errors)
    ops = tesmo_header.operations(header, "windows")
    checks = {"fortran": check_fortran, "pascal": check_pascal, "csharp": check_csharp, "java": check_java}
    for lang, check in checks.items():
        text = read(os.path.join(folder, FILES[lang][0]))
        check(ops, table, text, errors)
        check_statuses(lang, header, text, errors)
    check_snippets(doc, folder, errors)
    for error in errors:
        print(error)
    if any(e.endswith(" is not declared") for e in errors):
        print("(a new operation of the header is declared in each language's file of examples/hosts too,"
              " in the types of the table in docs/hosts.md)")
    print("%d operations and %d status codes in %d languages against docs/hosts.md: %d problems"
          % (len(ops), len(tesmo_header.statuses(header)), len(checks), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
