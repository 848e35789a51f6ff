#!/usr/bin/env python3
"""Deepest stack use of the DOS programs in DOSBox. Measures and prints;
asserts nothing.

Runs DOSBox test files with $QV_STACK_PROBE set (see harness.py: every run
of a program of the build goes under STKPROBE), then prints, per program
and stack, the deepest use over all runs and the run that reached it. By
default the files are QVdial's app, script, modem and serial tests.

    python3 tests/dosbox/stack_depths.py [TEST_FILE ...]
"""

import collections
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_FOLDERS = ("app", "script", "modem", "serial")
RANGE = re.compile(r"range ([0-9A-F]{4})-([0-9A-F]{4}) deepest ([0-9A-F]{4})")


def default_files():
    return [str(f) for folder in DEFAULT_FOLDERS for f in sorted((HERE / folder).glob("test_*.py"))]


def deepest(log_text):
    """{(program, "lo-hi"): (bytes, command line)} over all runs."""
    found = collections.OrderedDict()
    command = ""
    for line in log_text.splitlines():
        m = RANGE.match(line)
        if not m:
            if not line.startswith("exits"):
                command = line
            continue
        program = command.split()[0].split("\\")[-1] if command else "?"
        key = (program, f"{m.group(1)}-{m.group(2)}")
        depth = int(m.group(3), 16)
        if key not in found or depth > found[key][0]:
            found[key] = (depth, command)
    return found


def main(argv):
    files = argv[1:] or default_files()
    with tempfile.TemporaryDirectory() as tmp:
        log = Path(tmp) / "stacks.txt"
        env = dict(os.environ, QV_STACK_PROBE=str(log), PYTHONDONTWRITEBYTECODE="1")
        for f in files:
            run = subprocess.run([sys.executable, f], env=env, capture_output=True, text=True)
            print(f"{Path(f).name}: {'passed' if run.returncode == 0 else 'FAILED (figures still count)'}")
        text = log.read_text() if log.is_file() else ""
    for (program, stack), (depth, command) in deepest(text).items():
        lo, hi = (int(x, 16) for x in stack.split("-"))
        print(f"{program:14} stack {stack} ({hi - lo:,} bytes): deepest {depth:,}   in: {command}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
