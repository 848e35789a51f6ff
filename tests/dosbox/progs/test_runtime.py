#!/usr/bin/env python3
"""The DOS runtime and the test programs, on both machines: start-up, formats, text
files, heap and exit (RTCHECK.EXE); the clock (SETCLOCK, SHOWTIME); typed
keys (KEYFEED, KEYECHO, MEMINFO); the screen (SCRNOPS, SCRDUMP)."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


RTCHECK_OUTPUT = """\
constructed 42
argc 4
argv[1] [7]
argv[2] [two]
argv[3] [three]
tail [ 7 two  three]
path ends RTCHECK.EXE
argv0 same 1
COMSPEC <SHELL>
RTVAR hello
cwd C:\\
[-12] [   34] [56   ] [-0078] [07] [03] [0]
[4000000000] [beef] [BEEF] [002f] [12345678] [-2147483648] [   123456] [4294967295]
[Q] [dial] [ab    ] [    ab] [abc] [Timeout                            ] [   9] [%]
snprintf 10 [0123456]
file bytes 43, CR LF pairs 3
fgets [line one
]
fgets [line two 2
]
fgets [no newline ]
fgets [appended
]
eof 1 error 0
missing file null
heap blocks <N>, consistent 1 1, whole arena again yes
exit handler 2
exit handler 1
"""


class RuntimeTest(harness.DosboxTestCase):

    def test_start_up_formats_files_heap_and_exit(self):
        result = self.run_dos("RTCHECK.EXE", "7", "two", " three", setup=["SET RTVAR=hello"],
                              capture_screen=True)
        self.assertExitCode(result, 7)
        blocks = re.search(rb"heap blocks (\d+),", result.stdout or b"")
        self.assertIsNotNone(blocks, result.stdout)
        # 1000-byte blocks: the arena between the program and its stack is
        # tens of KB, and all of it comes back after the frees.
        self.assertGreater(int(blocks.group(1)), 20)
        # DOSBox's shell is on its drive Z:, FreeDOS's on the boot floppy.
        shell = "A:\\COMMAND.COM" if self.on_freedos() else "Z:\\COMMAND.COM"
        expected = dos_text(RTCHECK_OUTPUT.replace("<N>", blocks.group(1).decode())
                            .replace("<SHELL>", shell))
        self.assertBytesEqual(expected, result.stdout)
        self.assertEqual(b"line one\r\nline two 2\r\nno newline appended\r\n",
                         result.files["RTCHECK.TXT"])
        # Standard error is not redirected with standard output.
        self.assertIn("to stderr", harness.screen_lines(result.screen))

    def test_clock_set_and_read_back(self):
        result = self.run_dos("SHOWTIME.COM", setup=["SETCLOCK.COM 13:45:30.50 03/07/1994"])
        self.assertExitCode(result, 0)
        self.assertRegex(result.stdout, rb"^date 3/7/1994\r\ntime 13:45:3[01]\.\d\d\r\n$")

    def test_pause_across_midnight(self):
        # DOSBox's clock goes on past 24:00:00, FreeDOS's starts again at
        # 00:00:00; the pause must neither end early nor wait for a time of
        # day that never comes.
        result = self.run_dos("SHOWTIME.COM", "3000", setup=["SETCLOCK.COM 23:59:58"])
        self.assertExitCode(result, 0)
        match = re.search(rb"after (\d\d):\d\d:\d\d\.\d\d\r\nticks (\d+)", result.stdout)
        self.assertIsNotNone(match, result.stdout)
        self.assertIn(match.group(1), (b"24", b"00"))
        self.assertGreaterEqual(int(match.group(2)), 54)   # 3 s of 18.2 ticks

    def test_bad_command_lines_are_refused(self):
        cases = ["SETCLOCK.COM 25:00", "SETCLOCK.COM 12:60", "SETCLOCK.COM 12:00 13/01/1999",
                 "SETCLOCK.COM noon", "SETCLOCK.COM", "KEYFEED.COM ab\\q", "KEYFEED.COM \"open",
                 "KEYFEED.COM 5000000", "KEYFEED.COM"]
        setup = []
        for n, case in enumerate(cases):
            setup += [case, f"IF ERRORLEVEL 1 ECHO {n} refused>> R.TXT"]
        result = self.run_dos("MEMINFO.COM", "1C", setup=setup)
        self.assertExitCode(result, 0)
        expected = "".join(f"{n} refused\n" for n in range(len(cases)))
        self.assertBytesEqual(dos_text(expected), result.files.get("R.TXT"), "refusals")
        # No refused KEYFEED stayed behind on the timer.
        self.assertRegex(result.stdout, rb"vector 1C F000:")

    def test_keys_typed_on_schedule(self):
        schedule = 'KEYFEED.COM 300 hello\\sworld\\r 200 ab "12 3" up F1 \\x41 \\k3b ESC'
        result = self.run_dos("KEYECHO.COM", "8", setup=[
            "MEMINFO.COM 1C > BEFORE.TXT", schedule, "MEMINFO.COM 1C > DURING.TXT"])
        self.assertExitCode(result, 0)
        keys = [0x61, 0x62, 0x31, 0x32, 0x20, 0x33, 0, 0x48, 0, 0x3B, 0x41, 0, 0x3B, 0x1B]
        lines = result.stdout.split(b"\r\n")
        # DOS's line input echoes to standard output; only 8 characters are kept.
        self.assertEqual(b"line 8 [hello wo]", lines[1])
        self.assertEqual([b"key %02x" % k for k in keys], lines[2:-1])

        before, during = result.files["BEFORE.TXT"], result.files["DURING.TXT"]
        self.assertRegex(before, rb"vector 1C F000:")
        self.assertNotRegex(during, rb"vector 1C F000:")
        free_before = int(re.search(rb"largest free (\d+)", before).group(1))
        free_during = int(re.search(rb"largest free (\d+)", during).group(1))
        self.assertLess(free_during, free_before)     # it stayed resident

    def test_feeder_leaves_the_timer_when_done(self):
        result = self.run_dos("MEMINFO.COM", "1C", setup=["KEYFEED.COM 100 x", "SHOWTIME.COM 1000 > NUL"])
        self.assertExitCode(result, 0)
        self.assertRegex(result.stdout, rb"vector 1C F000:")

    def test_screen_operations(self):
        result = self.run_dos("SCRNOPS.COM", capture_stdout=False, capture_screen=True)
        self.assertExitCode(result, 0)
        rows = harness.screen_lines(result.screen)
        self.assertEqual(25, len(result.screen.split(b"\r\n")) - 1)
        self.assertEqual("top line", rows[0])
        self.assertEqual("0123456789", rows[2])
        self.assertEqual(" " * 29 + "here", rows[9])
        self.assertEqual("cursor 10 34", rows[11])
        self.assertEqual(" " * 69 + "25 70", rows[24])


if __name__ == "__main__":
    harness.main()
