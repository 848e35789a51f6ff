#!/usr/bin/env python3
"""The swap file on a FAT disk (a floppy), as written at registration: the
vector table at offset 0, the main program's image from offset 2,048.
DOSBox's FAT driver does not extend a file on a seek past its end as DOS
does (it clamps the seek to the end), so the image must not be written into
an empty file at 2,048 before anything lies below it: there it would land
at 0, under the vector table, and the first pop-up would load something
else as the main program."""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

IMAGE_OFFSET = 2048


class SwapOnFatDiskTest(q.LoaderTestCase):

    def test_image_lies_at_2048_in_a_swap_file_on_a_fat_disk(self):
        drive = q.harness.floppy_drive()
        with tempfile.TemporaryDirectory() as work:
            result = self.run_loader("-EX", floppy=q.floppy_with_room(Path(work), 1440),
                                     setup=[f"SET TEMP={drive}:\\"],
                                     after=[f"COPY {drive}:\\QVMSWAP.000 C:\\SWAPCOPY.BIN > NUL"])
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(q.MEDIA["disk"][2], result)
        swap = result.files.get("SWAPCOPY.BIN")
        self.assertIsNotNone(swap, "no swap file on the disk")
        # The image begins with the memory block of QVM.EXE's environment
        # copy, which holds TEMP.
        image = swap[IMAGE_OFFSET:IMAGE_OFFSET + 512]
        self.assertTrue(image[:1] == b"M" and f"TEMP={drive}:\\".encode() in image,
                        f"swap file of {len(swap)} bytes; at {IMAGE_OFFSET}: {image[:48]!r}")


if __name__ == "__main__":
    q.harness.main()
