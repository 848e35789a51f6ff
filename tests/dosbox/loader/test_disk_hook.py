#!/usr/bin/env python3
"""The disk hook hands the caller its own interrupt flag: with a disk BIOS
that returns with a plain IRET (IRET13, below qvload), an INT 13h call made
with interrupts enabled comes back with them enabled, as it does without
qvload."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402


class DiskHookTest(q.LoaderTestCase):

    # IRET13 stands in for the whole disk BIOS: only DOSBox, whose DOS does
    # its file work without INT 13h, runs on with it.
    MACHINES = ("dosbox",)

    def test_a_disk_bios_call_keeps_the_callers_interrupt_flag(self):
        result = self.run_loader(setup=["IRET13.COM", q.probe("DISKIF", "BEFORE.TXT")],
                                 after=[q.probe("DISKIF", "AFTER.TXT")])
        self.assertExitCode(result, 0)
        self.assertEqual("diskif=1", q.report(result, "BEFORE.TXT").strip())
        self.assertEqual("diskif=1", q.report(result, "AFTER.TXT").strip())


if __name__ == "__main__":
    q.harness.main()
