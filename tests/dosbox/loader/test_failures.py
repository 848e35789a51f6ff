#!/usr/bin/env python3
"""qvload's failed starts: no QVM.EXE, a main program ending with return
code 8 (on each medium of the machine), no swap medium at all, a swap
directory too long, a disk too full for the main program's image.
Each shows its message, ends with exit code 0 and leaves the hooked vectors,
the largest free block, EMS and XMS as before and no swap file behind."""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

DISK_KB_FREE = 12


class FailedStartCase(q.LoaderTestCase):
    """A failed start's run and checks (no tests of its own)."""

    def check_failed_start(self, result, screen):
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(screen, result)
        before = q.fields(q.report(result, "BEFORE.TXT"), "state")
        after = q.fields(q.report(result, "AFTER.TXT"), "state")
        self.assertNotEqual("00FF", after["f200"])
        self.assertRestored(before, after)
        self.assertFalse(q.swap_file_left(result), "a swap file was left")

    def run_failing(self, switches, setup, disk="C:\\SWAP", **kwargs):
        return self.run_loader(*switches, setup=setup + [q.probe("STATE", "BEFORE.TXT")],
                               after=[q.probe("STATE", "AFTER.TXT"),
                                      q.swap_file_check(f"{disk}\\QVMSWAP.000")],
                               **kwargs)


class FailedStartTest(FailedStartCase):

    def test_main_program_missing(self):
        result = self.run_failing([], [], with_main_program=False)
        self.check_failed_start(result, q.CANNOT_LOAD + "\r\n")

    def test_return_code_8_on_each_medium(self):
        for medium, (switches, setup, line) in q.media().items():
            with self.subTest(medium=medium):
                result = self.run_failing(switches, ["SET QVMRC=8"] + setup)
                self.check_failed_start(result, line + q.CANNOT_LOAD + q.INSUFFICIENT_MEMORY)
                self.assertBytesEqual(b"QVM: registered\r\n", result.stdout, "QVM.EXE's output")

    def test_no_swap_medium(self):
        result = self.run_failing(["-EX"], ["SET TEMP="])
        self.check_failed_start(result, "  Swapping disabled\r\n" + q.CANNOT_LOAD + q.SWAP_FILE_ERROR)
        self.assertBytesEqual(b"QVM: registration refused (FFFF)\r\n", result.stdout,
                              "QVM.EXE's output")

    def test_swap_directory_too_long(self):
        # 78 characters: with the backslash, QVMSWAP.000 and the NUL, one
        # more than the 90 bytes of the swap file name. A P switch is
        # refused before anything changes; TEMP, which belongs to every
        # program, only leaves no swap directory, once said.
        too_long = "\a\r\nSwap directory too long (at most 77 characters)\r\n"
        directory = "C:\\" + "D" * 75
        with self.subTest(given="P"):
            result = self.run_failing(["P" + directory], [])
            self.check_failed_start(result, too_long)
            self.assertBytesEqual(b"", result.stdout, "QVM.EXE's output")
        with self.subTest(given="TEMP, disk only"):
            result = self.run_failing(["-EX"], ["SET TEMP=" + directory])
            self.check_failed_start(result, too_long + "  Swapping disabled\r\n" + q.CANNOT_LOAD
                                    + q.SWAP_FILE_ERROR)
        if q.default_medium() == "disk":
            return
        with self.subTest(given="TEMP, EMS or XMS"):
            result = self.run_loader(setup=["SET TEMP=" + directory],
                                     after=[q.probe("STATE", "AFTER.TXT")])
            self.assertExitCode(result, 0)
            self.assertScreenStartsWith(too_long + q.MEDIA[q.default_medium()][2], result)
            self.assertEqual("00FF", q.fields(q.report(result, "AFTER.TXT"), "state")["f200"])

    def test_disk_too_full_for_the_image(self):
        # A few KB free: room for the swap file's directory entry, not for
        # the main program's 64 KB image.
        drive = q.harness.floppy_drive()
        with tempfile.TemporaryDirectory() as work:
            result = self.run_failing(["-EX"], [f"SET TEMP={drive}:\\", "SET QVMKB=64"], disk=f"{drive}:",
                                      floppy=q.floppy_with_room(Path(work), DISK_KB_FREE))
        self.check_failed_start(result, "  Swapping to disk\r\n\r\n" + q.CANNOT_LOAD + q.SWAP_FILE_ERROR)
        self.assertBytesEqual(b"QVM: registration refused (FFFF)\r\n", result.stdout,
                              "QVM.EXE's output")


if __name__ == "__main__":
    q.harness.main()
