#!/usr/bin/env python3
"""Real programs that write and read CSV, against the built tool.

    csv_clients.py <trelmox> python       Python's csv module writes playlists
                                          in four dialects; each imports to the
                                          intended entries, and csv.reader reads
                                          our export back to the same values.
    csv_clients.py <trelmox> libreoffice  A spreadsheet opens an export and
                                          saves it again, with its defaults and
                                          quoting every text cell; each file
                                          imports to the same entries.

Exit status 77 (skipped) when the program is missing, unless
TRELMOX_REQUIRE_CLIENTS=1, which makes a missing program a failure.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
HEADER = ["File", "Loops", "Size", "Bounce", "Volume %", "Style", "Speed"]
SIZES = ["Maximized", "Full Screen", "3/4 Screen", "1/2 Screen", "1/4 Screen",
         "Original", "Double Original"]
# Names with commas, double quotes and letters beyond ASCII; none of them
# looks like a number or a date to a spreadsheet.
NAMES = [
    "Beach Day.mp4",
    "concert, live at the park.mkv",
    'say "hi".avi',
    'Été à Paris, "le film".mkv',
    "\u6620\u753b" * 45 + ".mp4",  # 90 letters, 270 bytes of UTF-8
    "/home/ana/\u0412\u0438\u0434\u0435\u043e/\u043a\u043b\u0438\u043f.webm",
    'Double, "quoted", name.avi',
    '"leading quote.avi',
    "trailing quote\".avi",
    "comma at the end,",
    "C:\\Videos\\clip 10.avi",
    "na\u00efve caf\u00e9 \u2014 take 2.mov",
]
# Twelve entries, every size, both styles, both bounce words; speeds exact in
# binary, so that their two-decimal text is certain.
ENTRIES = [
    (name, 1 + 3 * i, SIZES[i % 7], "yes" if i % 3 == 0 else "no", 10 * i,
     "Desktop" if i % 2 else "Monitor", [1.0, 1.25, 0.5, 2.0, 0.75, 1.5][i % 6])
    for i, name in enumerate(NAMES)
]


def expected_export_rows():
    return [[name, str(loops), size, bounce, str(volume), style, "%.2f" % speed]
            for name, loops, size, bounce, volume, style, speed in ENTRIES]


class Failure(Exception):
    pass


def run_tool(tool, source, destination):
    result = subprocess.run([tool, source, destination], capture_output=True, timeout=60)
    if result.returncode != 0 or result.stdout or result.stderr:
        raise Failure("trelmox %s %s: status %d, stdout %r, stderr %r" % (
            source, destination, result.returncode, result.stdout, result.stderr))


def read_export(path):
    """Our export as csv.reader sees it: the header, then the entry rows."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    # The header ends with a comma, so a reader sees an empty eighth field.
    if rows[:1] != [HEADER + [""]]:
        raise Failure("%s: header %r" % (path, rows[:1]))
    return rows[1:]


def check_round_trip(tool, folder, text_path, what):
    """Imports `text_path`, exports the playlist and checks the export."""
    playlist = os.path.join(folder, what + ".vorn")
    exported = os.path.join(folder, what + "-export.csv")
    run_tool(tool, text_path, playlist)
    run_tool(tool, playlist, exported)
    rows = read_export(exported)
    if rows != expected_export_rows():
        for got, want in zip(rows + [None] * 12, expected_export_rows()):
            if got != want:
                raise Failure("%s: read back %r, expected %r (%d rows)" % (what, got, want, len(rows)))
        raise Failure("%s: %d rows, expected %d" % (what, len(rows), len(ENTRIES)))
    return exported


def python_clients(tool, folder):
    dialects = {
        "default": {},  # minimal quoting, CR LF
        "quote-all": {"quoting": csv.QUOTE_ALL},
        "quote-nonnumeric": {"quoting": csv.QUOTE_NONNUMERIC},
        "unix": {"dialect": "unix"},  # every field quoted, LF
    }
    for what, options in dialects.items():
        path = os.path.join(folder, what + ".csv")
        with open(path, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f, **options)
            writer.writerow(HEADER)
            for entry in ENTRIES:
                writer.writerow(entry)
        check_round_trip(tool, folder, path, what)
        print("python csv, %s: %d entries back" % (what, len(ENTRIES)))


def libreoffice(tool, folder, soffice):
    # Our own export of the entries, made from a file Python wrote.
    source = os.path.join(folder, "source.csv")
    with open(source, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(HEADER)
        for entry in ENTRIES:
            writer.writerow(entry)
    export = check_round_trip(tool, folder, source, "source")
    with open(export, "rb") as f:
        export_bytes = f.read()

    # A scratch profile of its own, so that runs never share one.
    profile = "file://" + os.path.join(folder, "profile")
    # Comma, double quote, UTF-8, from line 1, English (a "." decimal point);
    # the seventh token asks for every text cell in quotes.
    options = "44,34,76,1,,1033"
    saves = {"spreadsheet-default": options, "spreadsheet-quoted": options + ",true"}
    for what, filter_options in saves.items():
        out = os.path.join(folder, what)
        result = subprocess.run(
            [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
             "--infilter=CSV:" + options,
             "--convert-to", "csv:Text - txt - csv (StarCalc):" + filter_options,
             "--outdir", out, export],
            capture_output=True, timeout=180)
        saved = os.path.join(out, os.path.basename(export))
        if result.returncode != 0 or not os.path.exists(saved):
            raise Failure("soffice %s: status %d, %r" % (what, result.returncode, result.stderr))
        with open(saved, "rb") as f:
            saved_bytes = f.read()
        if what == "spreadsheet-quoted" and b'"Full Screen"' not in saved_bytes:
            raise Failure("%s: the text cells were not quoted: %r" % (what, saved_bytes[:300]))
        again = check_round_trip(tool, folder, saved, what)
        with open(again, "rb") as f:
            if f.read() != export_bytes:
                raise Failure("%s: the export after the spreadsheet differs from the first" % what)
        print("libreoffice, %s: %d entries back" % (what, len(ENTRIES)))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("python", "libreoffice"):
        print(__doc__)
        return 2
    tool, client = sys.argv[1], sys.argv[2]
    required = os.environ.get("TRELMOX_REQUIRE_CLIENTS") == "1"
    with tempfile.TemporaryDirectory(prefix="trelmox-clients-") as folder:
        try:
            if client == "python":
                python_clients(tool, folder)
            else:
                soffice = shutil.which("soffice") or shutil.which("libreoffice")
                if soffice is None:
                    print("soffice (LibreOffice) is not installed" +
                          ("; TRELMOX_REQUIRE_CLIENTS=1 requires it" if required else ": skipped"))
                    return 1 if required else SKIPPED
                libreoffice(tool, folder, soffice)
        except Failure as failure:
            print("FAILED: %s" % failure)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
