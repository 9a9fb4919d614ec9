"""check_hpp_layout.py - the image offsets tesmo32.hpp names (its
detail::layout block) are docs/format.md's: every header field at the
offset of the row the Python binding's tesmo32.image.HEADER gives the same
name to, and the header and gene record sizes.

    python3 check_hpp_layout.py <tesmo32.hpp> <docs/format.md> <bindings/python>
"""

import re
import sys


def hpp_offsets(hpp_path):
    """{name: offset} of the constants in tesmo32.hpp's namespace layout."""
    with open(hpp_path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("namespace layout {")
    block = text[start:text.index("} // namespace layout", start)]
    return {name: int(value) for name, value in re.findall(r"\b(\w+) = (\d+)\b", block)}


def main(hpp_path, format_path, binding_dir):
    sys.path.insert(0, binding_dir)
    from tesmo32 import image  # noqa: E402  (loads no library until a call is made)

    with open(format_path, encoding="utf-8") as f:
        rows = re.findall(r"^\| (\d+) \| [^|]* \| ([^|]*?) \|", f.read(), flags=re.M)
    documented = {field: int(offset) for offset, field in rows}
    docs_name = {name: field for _, _, name, field in image.HEADER}
    offsets = hpp_offsets(hpp_path)
    failures = []
    header_fields = 0
    for name, offset in offsets.items():
        if name not in docs_name:
            continue
        header_fields += 1
        if documented.get(docs_name[name]) != offset:
            failures.append("%s: tesmo32.hpp says %d, docs/format.md says %r for %r"
                            % (name, offset, documented.get(docs_name[name]), docs_name[name]))
    if header_fields < 15:
        failures.append("only %d header fields found in tesmo32.hpp's layout" % header_fields)
    for name, size in (("header_size", image.HEADER_SIZE), ("gene_record_size", image.GENE_RECORD_SIZE)):
        if offsets.get(name) != size:
            failures.append("%s: tesmo32.hpp says %r, the format %d" % (name, offsets.get(name), size))
    for failure in failures:
        print(failure)
    print("%d header offsets checked, %d failures" % (header_fields, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
