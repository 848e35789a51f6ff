#!/usr/bin/env python3
"""QVDIAL.EXE's start-up, in DOSBox and on FreeDOS: the help screen, a missing setup file,
a missing script file, the setup file found through DOS's environment, a
large environment (started by ENVRUN)."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import harness  # noqa: E402
import mkcfg  # noqa: E402

HELP_TEXT = (
    "\n\n    Quorvane/DIAL  Version 1.50\n"
    "\n    Dialing:   QVdial [-Fscript_file -D555-0142 -T -B2400 -P1 -W]"
    "\n\n   -F for the script File.  The manual lists DIAL, RARA, ... "
    "\n      commands that you put in the dialer script file."
    "\n   -D for command line Dialing, using the QVCONFIG.CFG file."
    "\n   -T for the simple Terminal."
    "\n   -B9600 Baud override."
    "\n   -P2    Port override."
    "\n   -W[99] to Rara for a phone call.  [Optionally specify minutes]."
    "\n   -H -? ? This help."
    "\n\n    Please read the QVDIAL.DOC manual for more information.\n\n"
    "    Compiled <DATE>  Quorvane Communications.  All rights reserved.\n")

# The build date as in "Feb 28 1994"; a day below 10 has one digit.
BUILD_DATE = rb"Compiled (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}  "


def dos_text(text):
    """Text as a DOS program writes it to a file: CR LF line ends."""
    return text.replace("\n", "\r\n").encode("ascii")


def screen_rows(result):
    """Standard error as the console showed it (tabs expanded to 8)."""
    return harness.screen_lines(result.screen or b"")


class StartupTest(harness.DosboxTestCase):

    def test_help_screen_redirected_to_file(self):
        result = self.run_dos("QVDIAL.EXE")
        self.assertExitCode(result, 0)
        stdout = result.stdout or b""
        dates = re.findall(BUILD_DATE, stdout)
        self.assertEqual(1, len(dates), f"one build date line expected in {stdout!r}")
        with_placeholder = re.sub(BUILD_DATE, b"Compiled <DATE>  ", stdout)
        self.assertBytesEqual(dos_text(HELP_TEXT), with_placeholder, "help screen")

    def test_missing_setup_file_ends_with_code_1(self):
        result = self.run_dos("QVDIAL.EXE", "-D555-0142", capture_screen=True)
        self.assertExitCode(result, 1)
        self.assertBytesEqual(b"", result.stdout, "standard output")
        self.assertEqual(["", "        Oops: The Quorvane setup file was not found."],
                         screen_rows(result))

    def test_script_file_missing_ends_with_code_99(self):
        result = self.run_dos("QVDIAL.EXE", "-F", "NOFILE.SCR", capture_screen=True)
        self.assertExitCode(result, 99)
        self.assertBytesEqual(dos_text("\nFatal file opening error\n"), result.stdout,
                              "standard output")
        self.assertEqual(["", "Unable to find the input file NOFILE.SCR"], screen_rows(result))

    def test_setup_file_found_in_program_directory_or_on_path(self):
        # QVdial in C:\PROG, started from C:\; the PATH entry is lower case
        # and ends in a backslash.
        record = mkcfg.setup_record(port=1, speed=2400)
        program = harness.find_program("QVDIAL.EXE")
        cases = [
            ("PROG/QVCONFIG.CFG", "C:\\PROG\\QVCONFIG.CFG"),
            ("BIN/QVCONFIG.CFG", "C:\\BIN\\QVCONFIG.CFG"),
        ]
        for where, shown in cases:
            with self.subTest(where=where), harness.ModemSimulator() as modem:
                result = self.run_dos(
                    "PROG\\QVDIAL.EXE", "-TD",
                    files={"PROG/QVDIAL.EXE": program, where: record},
                    setup=["SET PATH=Z:\\;c:\\bin\\", "KEYFEED.COM 3000 ESC 500 Q"],
                    serial={1: modem.serial_line()})
                self.assertExitCode(result, 0)
                expected = dos_text(f"\nUsing the setup file {shown}\n\t### Demonstration Setup ###\n")
                self.assertBytesEqual(expected, (result.stdout or b"")[:len(expected)],
                                      "start of standard output")

    def test_large_environment_leaves_the_port_its_memory(self):
        # The start-up copies as much of the environment as its room holds;
        # the port's blocks must still find heap. PATH comes first, so the
        # setup file is found through it; without a heap for the port the
        # modem would give no response (code 23).
        record = mkcfg.setup_record(port=1, speed=2400)
        for size in (4000, 20000):
            with self.subTest(size=size), harness.ModemSimulator() as modem:
                result = self.run_dos(
                    "ENVRUN.COM", str(size), "QVDIAL.EXE", "-F", "TEST.SCR",
                    files={"QVDIAL.EXE": harness.find_program("QVDIAL.EXE"), "BIN/QVCONFIG.CFG": record,
                           "TEST.SCR": "ECHO Port open\r\n"},
                    setup=["SET PATH=Z:\\;c:\\bin\\"], serial={1: modem.serial_line()})
                self.assertExitCode(result, 0)
                stdout = result.stdout or b""
                self.assertIn(b"Initialization:  Success", stdout)
                self.assertTrue(stdout.endswith(b" Port open\r\n"), stdout[-200:])


if __name__ == "__main__":
    harness.main()
