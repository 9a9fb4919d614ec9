"""checkpoint-edit.py - change fields of a tesmo-demo checkpoint and put
its CRC right, so that the demo's own checks of what it reads are tested,
not only the CRC.

    python3 checkpoint-edit.py IN OUT FIELD=VALUE...

FIELD is one of the eleven numbers of the host data (checkpoint.c: seed,
problem, generations, population, current, solved, count, generation,
restarts, stagnant; last_best is left alone).  VALUE is a signed 32-bit
number.
"""
import struct
import sys
import zlib

FIELDS = ("seed problem generations population current solved count "
          "generation restarts stagnant").split()


def main(source, target, *edits):
    data = bytearray(open(source, "rb").read())
    size = struct.unpack_from("<I", data, 20)[0]
    host = 24 + size + 4          # the host data's length, then "TDM1"
    if data[host:host + 4] != b"TDM1":
        sys.exit("%s: not a tesmo-demo checkpoint" % source)
    for edit in edits:
        name, value = edit.split("=")
        struct.pack_into("<i", data, host + 4 + 4 * FIELDS.index(name), int(value))
    struct.pack_into("<I", data, len(data) - 4, zlib.crc32(bytes(data[:-4])))
    open(target, "wb").write(bytes(data))


if __name__ == "__main__":
    main(*sys.argv[1:])
