#!/usr/bin/env python3
"""The release's floppy image QVTOOLS.IMG in a floppy drive, used as a user
would, with C: the current drive: A: in DOSBox (IMGMOUNT), B: on FreeDOS,
which boots from A:. QVDIAL -? from the floppy shows the help, QVSETUP
shows the floppy's setup file, RARA waits for a time given in double
quotes, and QVDIAL runs the sample script CALLS.SCR of the floppy against
the modem simulator with the setup file of the floppy and its log written
to C:. Nothing is written to the floppy."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402
import release  # noqa: E402

# The screen rows of RARA's wait, counted from 0.
RARA_TARGET_ROW, RARA_END_ROW = 8, 15


class FloppyTest(harness.DosboxTestCase):

    def run_floppy(self, program, *args, **kwargs):
        drive = harness.floppy_drive()
        args = [a.replace("<F>", drive) for a in args]
        result = self.run_dos(program.replace("<F>", drive), *args,
                              floppy=release.dist_file(release.IMAGE_NAME), **kwargs)
        self.assertFalse(result.floppy_changed, "the floppy was written to")
        return result

    def test_qvdial_help_from_the_floppy(self):
        result = self.run_floppy("<F>:\\QVDIAL", "-?")
        self.assertExitCode(result, 0)
        self.assertTrue(result.stdout.startswith(b"\r\n\r\n    Quorvane/DIAL  Version 1.50\r\n"),
                        result.stdout)
        self.assertIn(b"\r\n    Please read the QVDIAL.DOC manual for more information.\r\n",
                      result.stdout)

    def test_qvsetup_from_the_floppy_shows_the_setup_file_beside_it(self):
        result = self.run_floppy("<F>:\\QVSETUP")
        self.assertExitCode(result, 0)
        drive = harness.floppy_drive().encode("ascii")
        self.assertBytesEqual(b"Setup file " + drive + b":\\QVCONFIG.CFG: COM1 at 2400 bit/s.\r\n",
                              result.stdout)

    def test_rara_from_the_floppy_waits_for_a_time_in_double_quotes(self):
        result = self.run_floppy("<F>:\\RARA", '"9 30 PM"', setup=["SETCLOCK.COM 21:29:57"],
                                 capture_stdout=False, capture_screen=True, time_limit=20)
        self.assertExitCode(result, 0)
        screen = harness.screen_lines(result.screen or b"") + [""] * 25
        self.assertEqual("Waiting until: 21:30:00  [  9:30 PM ]", screen[RARA_TARGET_ROW])
        self.assertEqual("Quorvane/RARA completed successfully...", screen[RARA_END_ROW])

    def test_sample_script_from_the_floppy_dials_with_its_setup_file_and_logs_to_c(self):
        # The sample scripts' board, as the modem simulator plays it.
        with harness.ModemSimulator(release.REPO / "dialer" / "samples" / "BOARD.SCN") as modem:
            result = self.run_floppy("<F>:\\QVDIAL", "-F", "<F>:\\CALLS.SCR",
                                     serial={1: modem.serial_line()}, time_limit=90)
            modem.close()
        self.assertExitCode(result, 0)
        stdout = result.stdout.decode("latin-1")
        self.assertIn(" Dialing: 555-0142\t  Try #3 of 3\r\n", stdout)
        self.assertIn("\t Status: Success\r\n", stdout)
        self.assertIn("Welcome to the Quorvane office board", stdout)
        # What QVdial sent, as the simulator logs it: a CR as the two characters \r.
        sent = "".join(re.findall(r"^ *[0-9.]+ dte> (.*)$", modem.log_text(), re.M))
        self.assertEqual(3, sent.count("ATDT555-0142\\r"), sent)
        self.assertTrue(sent.endswith("GUEST\\r"), sent)
        self.assertIn("CALLS.LOG", result.files)
        log = result.files["CALLS.LOG"].decode("latin-1")
        self.assertTrue(log.startswith("#\r\n###  CALLS.LOG opened at "), log)
        self.assertIn("\r\nDIAL 555-0142\r\n", log)


if __name__ == "__main__":
    harness.main()
