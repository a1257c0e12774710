#!/usr/bin/env python3
"""Runs a demo robot program (the command after `--`) and checks that its table is whole: a heading, its
units line, one row for each of the 31 readings, then the motion profile's line, with none of the
library's own lines (such as its start-up message, printed 3 s after the first device is made while
the program reads its rows, and the line holding only a tab that follows it) inside. The library's
lines must show somewhere in the output (its shutdown message comes at the latest when the program
ends): output without them has not shown that the two share the stream.

Usage: check_demo_table.py -- <demo command...>
"""
import re
import subprocess
import sys

ROWS = 31  # a reading every 100 ms from 0 to 3 s
NUMBER = r"\s+-?\d+\.\d\d"
ROW = re.compile(r"^\s*\d+\.\d(?: \|(?:" + NUMBER + r"){3}  ){3} \|" + NUMBER + "$")
LIBRARY = "[aldrith"  # the prefix of the library's own messages


def problems(lines):
    """What is wrong with a demo's output (empty when the table is whole)."""
    heading = [i for i, line in enumerate(lines) if line.startswith("  time |")]
    if len(heading) != 1:
        return [f"expected one table heading, found {len(heading)}"]
    start = heading[0] + 2  # after the heading and its units line
    found = []
    if not lines[heading[0] + 1].startswith("     s |"):
        found.append(f"the units line is {lines[heading[0] + 1]!r}")
    rows = lines[start:start + ROWS]
    found += [f"line {start + i + 1} is no table row: {line!r}" for i, line in enumerate(rows) if not ROW.match(line)]
    after = lines[start + ROWS:start + ROWS + 2]
    if len(after) != 2 or after[0] != "" or not after[1].startswith("motion profile "):
        found.append(f"the table is not followed by an empty line and the motion profile's line: {after!r}")
    if not any(line.startswith(LIBRARY) for line in lines):
        found.append("no line of the library's own in the output")
    return found


def main(argv):
    command = argv[argv.index("--") + 1:]
    done = subprocess.run(command, capture_output=True, text=True, timeout=240)
    lines = done.stdout.splitlines()
    found = problems(lines) + ([f"exit status {done.returncode}: {done.stderr}"] if done.returncode else [])
    print(done.stdout)
    for line in found:
        print("FAILED: " + line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
