#!/usr/bin/env python3
"""QVDIAL.EXE's terminal shows a 64 KB stream from the modem simulator at
57600 and at 115200 bit/s with every byte, in order and unchanged: in
DOSBox at its default CPU speed (cycles=auto, 3000 cycles a millisecond for
a real-mode program), and on FreeDOS with the simulator sending at the line
rate. The two speeds run at once, each on its own machine."""

import concurrent.futures
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import terminal_stream  # noqa: E402
from terminal_stream import harness  # noqa: E402

RATES = (57600, 115200)


class TerminalStreamTest(harness.DosboxTestCase):
    # JemmEx runs DOS in V86 mode: interrupts pass through its monitor.
    FREEDOS_SETUPS = ("none", "jemmex")

    def test_64k_at_57600_and_115200(self):
        with concurrent.futures.ThreadPoolExecutor(len(RATES)) as pool:
            showings = dict(zip(RATES, pool.map(terminal_stream.run, RATES)))
        for rate, showing in showings.items():
            with self.subTest(rate=rate):
                self.assertEqual(0, showing.exit_code)
                total = len(showing.sent) // terminal_stream.LINE_LENGTH
                self.assertTrue(showing.intact,
                                f"{showing.lines_intact()} of {total} lines came out whole; "
                                f"{len(showing.shown)} bytes shown from the first line on")


if __name__ == "__main__":
    harness.main()
