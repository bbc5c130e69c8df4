#!/usr/bin/env python3
"""Writes a realistic text playlist of N entries to standard output.

Names of 20 to 120 bytes, some with non-ASCII letters, blanks and commas;
every size, style and bounce word; varied loops, volumes and speeds. The same
N always gives the same file.
"""
import random
import sys

SIZES = ["Maximized", "Full Screen", "3/4 Screen", "1/2 Screen", "1/4 Screen",
         "Original", "Double Original"]
WORDS = ["holiday", "Beach", "concert", "lecture", "Café", "Müller", "fjord",
         "night walk", "timelapse", "Straße", "interview", "Zoë", "dog, cat",
         "take", "final", "señora", "birthday", "tape", "clip", "東京"]
FOLDERS = ["/home/ana/Videos/", "/media/archive/", "/srv/media/shows/season 2/",
           "/home/ana/Downloads/"]
EXTENSIONS = [".mp4", ".mkv", ".avi", ".webm", ".mov"]
SPEEDS = ["1.00", "0.50", "0.75", "1.25", "1.50", "2.00", "0.33", "1.10", "0.13"]


def name(rng):
    target = rng.randint(20, 120)
    text = rng.choice(FOLDERS)
    while len(text.encode()) < target - 5:
        text += rng.choice(WORDS) + rng.choice([" ", "_", "-", " "])
    text = text.encode()[: target - 4].decode(errors="ignore").rstrip()
    return text + rng.choice(EXTENSIONS)


def main():
    count = int(sys.argv[1])
    rng = random.Random(count)
    out = sys.stdout.buffer
    out.write(b"File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n")
    lines = []
    for i in range(count):
        line = '"%s",%d,%s,%s,%d,%s,%s\r\n' % (
            name(rng), rng.choice([1, 1, 1, 2, 3, 5, 10, 9999]), SIZES[i % 7],
            rng.choice(["yes", "no"]), rng.randint(0, 100),
            rng.choice(["Monitor", "Desktop"]), rng.choice(SPEEDS))
        lines.append(line.encode())
        if len(lines) >= 10000:
            out.write(b"".join(lines))
            lines.clear()
    out.write(b"".join(lines))


if __name__ == "__main__":
    main()
