#!/usr/bin/env python3
"""QVDIAL.EXE's terminal shows a 64 KB stream from the modem simulator at
57600 and at 115200 bit/s with every byte, in order and unchanged: in
DOSBox at its default CPU speed (cycles=auto, 3000 cycles a millisecond for
a real-mode program), and on FreeDOS with the simulator sending at the line
rate. A Ctrl-C typed mid-stream is a key like any other: it goes to the
remote as 03h and the terminal goes on. The cases run at once, each on its
own machine."""

import concurrent.futures
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import terminal_stream  # noqa: E402
from terminal_stream import harness  # noqa: E402

# (name, rate, KEYFEED keys typed into the stream, seconds in, what the remote gets)
CASES = (
    ("57600", 57600, "", 0.0, b""),
    ("115200", 115200, "", 0.0, b""),
    # FreeDOS takes a Ctrl-C out of the keys in its console calls; the
    # terminal once stood still there until the next key.
    ("57600 with Ctrl-C", 57600, "\\x03", 5.0, b"\x03"),
)


class TerminalStreamTest(harness.DosboxTestCase):
    # JemmEx runs DOS in V86 mode: interrupts pass through its monitor.
    FREEDOS_SETUPS = ("none", "jemmex")

    def test_64k_shown_whole(self):
        def one(case):
            _, rate, typed, typed_at, _ = case
            return terminal_stream.run(rate, typed=typed, typed_at=typed_at)
        with concurrent.futures.ThreadPoolExecutor(len(CASES)) as pool:
            showings = list(pool.map(one, CASES))
        for (name, _, _, _, to_remote), showing in zip(CASES, showings):
            with self.subTest(case=name):
                self.assertEqual(0, showing.exit_code)
                total = len(showing.sent) // terminal_stream.LINE_LENGTH
                self.assertTrue(showing.intact,
                                f"{showing.lines_intact()} of {total} lines came out whole; "
                                f"{len(showing.shown)} bytes shown from the first line on")
                self.assertEqual(to_remote, showing.typed_to_remote)


if __name__ == "__main__":
    harness.main()
