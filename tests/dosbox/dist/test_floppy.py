#!/usr/bin/env python3
"""The release's floppy image QVTOOLS.IMG mounted as A: in DOSBox and used
as a user would, with C: the current drive: A:\\QVDIAL -? shows the help,
A:\\QVSETUP shows the setup file of A:, A:\\RARA waits for a time given in
double quotes, and A:\\QVDIAL runs the sample script A:\\CALLS.SCR against
the modem simulator with the setup file of A: and its log written to C:.
Nothing is written to the floppy."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402
import release  # noqa: E402

IMAGE = "QVTOOLS.IMG"
MOUNT = f"IMGMOUNT A {IMAGE} -t floppy"
# The screen rows of RARA's wait, counted from 0.
RARA_TARGET_ROW, RARA_END_ROW = 8, 15


class FloppyTest(harness.DosboxTestCase):

    def run_floppy(self, program, *args, setup=(), **kwargs):
        result = self.run_dos(program, *args, files={IMAGE: release.dist_file(release.IMAGE_NAME)},
                              setup=[MOUNT] + list(setup), **kwargs)
        self.assertNotIn(IMAGE, result.files, "the floppy was written to")
        return result

    def test_qvdial_help_from_a(self):
        result = self.run_floppy("A:\\QVDIAL", "-?")
        self.assertExitCode(result, 0)
        self.assertTrue(result.stdout.startswith(b"\r\n\r\n    Quorvane/DIAL  Version 1.50\r\n"),
                        result.stdout)
        self.assertIn(b"\r\n    Please read the QVDIAL.DOC manual for more information.\r\n",
                      result.stdout)

    def test_qvsetup_from_a_shows_the_setup_file_beside_it(self):
        result = self.run_floppy("A:\\QVSETUP")
        self.assertExitCode(result, 0)
        self.assertBytesEqual(b"Setup file A:\\QVCONFIG.CFG: COM1 at 2400 bit/s.\r\n", result.stdout)

    def test_rara_from_a_waits_for_a_time_in_double_quotes(self):
        result = self.run_floppy("A:\\RARA", '"9 30 PM"', setup=["SETCLOCK.COM 21:29:57"],
                                 capture_stdout=False, capture_screen=True, time_limit=20)
        self.assertExitCode(result, 0)
        screen = harness.screen_lines(result.screen or b"") + [""] * 25
        self.assertEqual("Waiting until: 21:30:00  [  9:30 PM ]", screen[RARA_TARGET_ROW])
        self.assertEqual("Quorvane/RARA completed successfully...", screen[RARA_END_ROW])

    def test_sample_script_from_a_dials_with_the_setup_file_of_a_and_logs_to_c(self):
        # The sample scripts' board, as the modem simulator plays it.
        with harness.ModemSimulator(release.REPO / "dialer" / "samples" / "BOARD.SCN") as modem:
            result = self.run_floppy("A:\\QVDIAL", "-F", "A:\\CALLS.SCR",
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
