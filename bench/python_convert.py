#!/usr/bin/env python3
"""A straightforward converter in Python, for comparison with the tool.

    python_convert.py SOURCE DESTINATION

Converts between .vorn playlist files and CSV text as the tool does, with
the standard library only (csv, struct, zlib): the whole file is read, the
checksum checked, every entry converted. It does not sync what it writes and
skips the tool's finer rules (line limits, replace protocol, messages); it
is the cost of the plain work, not a second implementation to rely on.
"""
import csv
import struct
import sys
import zlib

HEADER = "File,Loops,Size,Bounce,Volume %,Style,Speed,"
RECORD = struct.Struct("<64xii8xffBBBB4xI")  # loops, volume, scale, speed, flags, name length
SCREEN = {1.0: None, 0.75: "3/4 Screen", 0.5: "1/2 Screen", 0.25: "1/4 Screen"}
SIZES = {"Maximized": (1, 1, 1.0), "Full Screen": (1, 0, 1.0), "3/4 Screen": (1, 1, 0.75),
         "1/2 Screen": (1, 1, 0.5), "1/4 Screen": (1, 1, 0.25), "Original": (0, 1, 1.0),
         "Double Original": (0, 1, 2.0)}


def size_word(relative, keep, scale):
    if relative:
        if scale == 1.0:
            return "Maximized" if keep else "Full Screen"
        return SCREEN.get(scale) or "unknown"
    return {1.0: "Original", 2.0: "Double Original"}.get(scale, "unknown")


def export(source, destination):
    data = open(source, "rb").read()
    if data[:8] != b"TRMXVORN" or zlib.crc32(data[:-4]) != struct.unpack_from("<I", data, len(data) - 4)[0]:
        sys.exit("not a playlist file")
    (count,) = struct.unpack_from("<I", data, 12)
    at = 16
    with open(destination, "w", newline="\r\n", encoding="utf-8", errors="replace") as out:
        out.write(HEADER + "\n")
        for _ in range(count):
            loops, volume, scale, speed, relative, keep, bounce, monitor, length = \
                RECORD.unpack_from(data, at)
            at += 100
            name = data[at:at + 2 * length].decode("utf-16-le", "surrogatepass")
            at += 2 * length
            loops = 9999 if loops == -1 or loops > 9999 else max(loops, 1)
            out.write('"%s",%d,%s,%s,%d,%s,%.2f\n' % (
                name.replace('"', '""'), loops, size_word(relative, keep, scale),
                "yes" if bounce else "no", volume, "Monitor" if monitor else "Desktop", speed))


def import_(source, destination):
    entries = []
    with open(source, newline="", encoding="utf-8", errors="surrogateescape") as text:
        rows = csv.reader(text)
        next(rows, None)
        for row in rows:
            if len(row) < 7:
                break
            relative, keep, scale = SIZES.get(row[2], (1, 1, 1.0))
            name = row[0].encode("utf-16-le", "surrogatepass")
            record = bytearray(100)
            struct.pack_into("<ii", record, 64, int(row[1]), int(row[4]))
            struct.pack_into("<ffBBBBxxxxI", record, 80, scale, float(row[6]), relative, keep,
                             row[3].lower() == "yes", row[5] != "Desktop", len(name) // 2)
            entries.append(bytes(record) + name)
    body = b"TRMXVORN" + struct.pack("<II", 1, len(entries)) + b"".join(entries)
    with open(destination, "wb") as out:
        out.write(body + struct.pack("<I", zlib.crc32(body)))


if __name__ == "__main__":
    source, destination = sys.argv[1:3]
    (export if source.endswith(".vorn") else import_)(source, destination)
