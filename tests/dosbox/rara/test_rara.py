#!/usr/bin/env python3
"""RARA.EXE, in DOSBox and on FreeDOS: a wait that comes to its time, a wait cancelled with
ESC or Ctrl-C, a time it refuses; the screen as SCRDUMP copies it. BRKPROBE:
the break handler in real mode."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402

BANNER = "Quorvane/RARA for file transfers   Version 2.00   Compiled Feb 28 1994"
COMPLETED = "Quorvane/RARA completed successfully..."
CANCELLED = "Quorvane/RARA cancelled with ESCape..."
CLOCK = slice(15, 23)          # row 7, columns 16-23


def rows(result):
    """The 25 rows of the dumped screen, trailing blanks removed."""
    lines = harness.screen_lines(result.screen or b"")
    return lines + [""] * (25 - len(lines))


class RaraTest(harness.DosboxTestCase):

    def test_wait_ends_when_the_target_minute_comes(self):
        # Both streams on the screen: the running clock has overwritten the
        # start value of the "Current time:" line.
        result = self.run_dos("RARA.EXE", "9:30", "am", setup=["SETCLOCK.COM 09:29:57"],
                              capture_stdout=False, capture_screen=True)
        self.assertExitCode(result, 0)
        screen = rows(result)
        self.assertEqual(BANNER, screen[1])
        self.assertEqual(" Time started:  9:29:57", screen[5])
        self.assertEqual(" Current time: ", screen[6][:15])
        self.assertIn(screen[6][CLOCK], (" 9:30:00", " 9:30:01"))
        self.assertEqual("Waiting until:  9:30:00  [  9:30 AM ]", screen[8])
        self.assertEqual("Press ESCape to cancel Quorvane/RARA...", screen[10])
        self.assertEqual(COMPLETED, screen[15])

    def test_midnight_comes_although_the_dos_clock_counts_on_past_24(self):
        # DOSBox's clock reads 24:00:00 at midnight, not 0:00:00.
        result = self.run_dos("RARA.EXE", "MIDNIGHT", setup=["SETCLOCK.COM 23:59:58"],
                              capture_screen=True, time_limit=20)
        self.assertExitCode(result, 0)
        screen = rows(result)
        self.assertEqual(COMPLETED, screen[15])
        self.assertIn(screen[6][CLOCK], (" 0:00:00", " 0:00:01"))

    def test_esc_or_ctrl_c_cancels_after_other_keys_are_swallowed(self):
        # DOSBox hands Ctrl-C over as the key 03 instead of breaking.
        for key in ("ESC", "\\x03"):
            with self.subTest(key=key):
                result = self.run_dos("RARA.EXE", "9:30PM",
                                      setup=["SETCLOCK.COM 21:00:00", f"KEYFEED.COM 800 x F1 800 {key}"],
                                      capture_screen=True, time_limit=20)
                self.assertExitCode(result, 2)
                self.assertIn(b"\r\nWaiting until: 21:30:00  [  9:30 PM ]\r\n\r\n", result.stdout)
                screen = rows(result)
                self.assertEqual(CANCELLED, screen[15])
                # Standard output went to the file; the clock still runs in video memory.
                self.assertRegex(screen[6][CLOCK], r"^21:00:0[0-9]$")

    def test_break_handler_keeps_registers_and_its_vector_goes_back(self):
        # DOS itself puts INT 23h back from the PSP when a program ends, so
        # the vector is read inside the probe, before it ends.
        result = self.run_dos("BRKPROBE.COM")
        self.assertExitCode(result, 0)
        steps = dict(line.split("=", 1) for line in result.stdout.decode().splitlines())
        before = steps["before"].split()[0]
        caught = steps["caught"].split()[0]
        self.assertNotEqual(before, caught)
        self.assertEqual({"before": f"{before} requested=0",
                          "caught": f"{caught} requested=0",
                          "broken": f"{caught} requested=1",
                          "registers_kept": "1",
                          "released": f"{before} requested=1"}, steps)

    def test_refused_time_ends_with_code_1(self):
        result = self.run_dos("RARA.EXE", "13PM", capture_screen=True)
        self.assertExitCode(result, 1)
        self.assertBytesEqual(b"\r\nOops: re-enter a valid hour\r\n", result.stdout, "standard output")
        self.assertIn("Quorvane/RARA Examples:", rows(result))


if __name__ == "__main__":
    harness.main()
