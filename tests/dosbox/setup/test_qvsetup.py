#!/usr/bin/env python3
"""QVSETUP.EXE on both machines, DOSBox and FreeDOS: it makes a setup file
where there is none, and QVdial then opens the port it names (COM2,
against the modem simulator);
it changes the port and the speed of an existing file and no other byte;
it changes the file in its own directory when the current one has none;
bad arguments get the usage text and code 1, /? the usage and code 0."""

import re
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402

USAGE = (
    "\nQVSETUP: the COM port and the speed in QVdial's setup file QVCONFIG.CFG\n"
    "\n"
    "    QVSETUP              shows them\n"
    "    QVSETUP port speed   sets them: port 1 to 8, speed 300 to 65535\n"
    "    QVSETUP port         sets the port and keeps the speed\n"
    "\n"
    "QVSETUP 2 9600 sets COM2 at 9600 bit/s.  QVSETUP changes the file that\n"
    "QVdial reads (in the current directory, QVSETUP's own directory or along\n"
    "PATH); without one it makes QVCONFIG.CFG in the current directory.  No\n"
    "other byte of the file changes.  The speed is the one the port opens at,\n"
    "as with QVDIAL -B: see QVDIAL.DOC, section 3.\n")


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


def record(port, speed, filler=0):
    data = bytearray([filler]) * 115
    struct.pack_into("<HH", data, 2, port, speed)
    return bytes(data)


# A record of the main program's, longer than the 115 bytes QVdial reads.
MAIN_RECORD = bytes((0x40 + i % 61) for i in range(200))


class QvsetupTest(harness.DosboxTestCase):
    # Plain DOS files and a modem on COM2: nothing of one emulator's own.
    MACHINES = (harness.DOSBOX, harness.FREEDOS)

    def test_a_new_file_and_qvdial_opens_the_port_it_names(self):
        with harness.ModemSimulator() as modem:
            result = self.run_dos("QVSETUP.EXE", "2", "9600", serial={2: modem.serial_line()},
                                  after=["QVSETUP.EXE > SHOWN.TXT", "QVDIAL.EXE -D555-0142 > DIAL.TXT"],
                                  time_limit=60)
            modem.close()
        self.assertExitCode(result, 0)
        self.assertBytesEqual(dos_text("Setup file C:\\QVCONFIG.CFG made: COM2 at 9600 bit/s.\n"),
                              result.stdout)
        self.assertBytesEqual(record(2, 9600), result.files.get("QVCONFIG.CFG"), "QVCONFIG.CFG")
        self.assertBytesEqual(dos_text("Setup file C:\\QVCONFIG.CFG: COM2 at 9600 bit/s.\n"),
                              result.files.get("SHOWN.TXT"), "QVSETUP's second run")
        # No -P: QVdial found its modem on COM2, as the file says.
        self.assertIn(b"Initialization:  Success", result.files.get("DIAL.TXT", b""))
        sent = "".join(re.findall(r"^ *[0-9.]+ dte> (.*)$", modem.log_text(), re.M))
        self.assertIn("AT &F &C1 &D2\\r", sent)

    def test_an_existing_file_keeps_every_other_byte(self):
        result = self.run_dos("QVSETUP.EXE", "3", "57600", files={"QVCONFIG.CFG": MAIN_RECORD})
        self.assertExitCode(result, 0)
        port, speed = struct.unpack_from("<HH", MAIN_RECORD, 2)
        self.assertBytesEqual(dos_text("Setup file C:\\QVCONFIG.CFG: COM3 at 57600 bit/s"
                                       f" (it was COM{port} at {speed} bit/s).\n"), result.stdout)
        expected = bytearray(MAIN_RECORD)
        struct.pack_into("<HH", expected, 2, 3, 57600)
        self.assertBytesEqual(bytes(expected), result.files.get("QVCONFIG.CFG"), "QVCONFIG.CFG")

    def test_the_file_in_its_own_directory_when_the_current_one_has_none(self):
        result = self.run_dos("\\QV\\QVSETUP.EXE", "4",
                              files={"QV/QVSETUP.EXE": harness.find_program("QVSETUP.EXE"),
                                     "QV/QVCONFIG.CFG": record(1, 2400, 0xA5)})
        self.assertExitCode(result, 0)
        self.assertBytesEqual(dos_text("Setup file C:\\QV\\QVCONFIG.CFG: COM4 at 2400 bit/s"
                                       " (it was COM1 at 2400 bit/s).\n"), result.stdout)
        expected = bytearray(record(1, 2400, 0xA5))
        struct.pack_into("<H", expected, 2, 4)
        self.assertBytesEqual(bytes(expected), result.files.get("QV/QVCONFIG.CFG"), "QV\\QVCONFIG.CFG")
        self.assertNotIn("QVCONFIG.CFG", result.files)

    def test_bad_arguments_get_the_usage_and_code_1(self):
        cases = {
            ("9", "9600"): "Oops: The COM port must be a number from 1 to 8, not 9.",
            ("2", "fast"): "Oops: The speed must be a number from 300 to 65535, not fast.",
            ("2", "115200"): "Oops: The setup file holds a speed of at most 65535, not 115200:",
        }
        for args, oops in cases.items():
            with self.subTest(args=args):
                result = self.run_dos("QVSETUP.EXE", *args, capture_screen=True)
                self.assertExitCode(result, 1)
                self.assertBytesEqual(dos_text(USAGE), result.stdout, "usage")
                self.assertIn(oops, harness.screen_lines(result.screen or b""))
                self.assertNotIn("QVCONFIG.CFG", result.files)

    def test_usage_asked_for(self):
        for arg in ("/?", "-H"):
            with self.subTest(arg=arg):
                result = self.run_dos("QVSETUP.EXE", arg, files={"QVCONFIG.CFG": record(1, 2400)})
                self.assertExitCode(result, 0)
                self.assertBytesEqual(dos_text(USAGE), result.stdout, "usage")
                self.assertNotIn("QVCONFIG.CFG", result.files)


if __name__ == "__main__":
    harness.main()
