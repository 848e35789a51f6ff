#!/usr/bin/env python3
"""A disk that fills up while a pop-up saves the foreground (the swap file
on a floppy with little room): the foreground keeps every byte and vector
and its PSP, DTA and Ctrl-Break state, the stand-in's entry is not called,
and the loader stays resident."""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

# Room for the stand-in's small image, not for a 256 KB foreground.
DISK_KB = 160


class FullDiskPopupTest(q.LoaderTestCase):

    def test_failed_foreground_save_loses_nothing_and_calls_no_entry(self):
        drive = q.harness.floppy_drive()
        with tempfile.TemporaryDirectory() as work:
            result = self.run_loader("-EX", floppy=q.floppy_with_room(Path(work), DISK_KB),
                                     setup=[f"SET TEMP={drive}:\\"],
                                     after=[q.probe(f"DISKFREE {drive} FILL 256 NOPOP 2 DISKFREE {drive} STATE",
                                                    "FG.TXT")])
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(q.MEDIA["disk"][2], result)
        text = q.report(result, "FG.TXT")
        s = q.fields(text, "series=nopop")
        expected = {"pressed": "2", "popped": "0", "count": "0", "memory_bad": "0",
                    "vectors_bad": "0", "dos_state_bad": "0"}
        self.assertEqual(expected, {k: s[k] for k in expected}, text)
        free = [int(line.split("bytes=")[1]) for line in text.splitlines() if line.startswith("diskfree")]
        # The pop-up did run: its save filled the disk.
        self.assertLess(free[1], min(free[0], 4096), text)
        self.assertEqual("00FF", q.fields(text, "state")["f200"], text)


if __name__ == "__main__":
    q.harness.main()
