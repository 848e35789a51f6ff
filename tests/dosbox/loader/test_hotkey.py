#!/usr/bin/env python3
"""The hot key (with the machine's first medium): the exact shift match, an extra or a
missing shift key not popping up, the lock bits ignored; the pop-up through
DOS's idle call while DOS is busy, none at a timer tick then."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402


class HotkeyTest(q.LoaderTestCase):

    def test_only_the_exact_shift_keys_pop_up(self):
        # The stand-in's key is Alt + left Shift (0A); 0E adds Ctrl, 08
        # lacks the Shift; 4A adds Caps Lock, a lock bit.
        result = self.run_loader(after=[q.probe("FILL 256 SHIFT 0E NOPOP 1 SHIFT 08 NOPOP 1 "
                                                "SHIFT 4A POP 1", "FG.TXT")])
        self.assertExitCode(result, 0)
        text = q.report(result, "FG.TXT")
        extra, missing, locked = q.series(text)
        for s in (extra, missing):
            self.assertEqual(("1", "0", "0", "0"), (s["pressed"], s["popped"], s["memory_bad"],
                                                    s["vectors_bad"]), text)
        self.assertEqual(("1", "1", "0", "0"), (locked["popped"], locked["count"],
                                                locked["memory_bad"], locked["vectors_bad"]), text)

    def test_popup_in_idle_calls_while_dos_is_busy(self):
        result = self.run_loader(after=[q.probe("FILL 256 IDLE POP 3", "FG.TXT")])
        self.assertExitCode(result, 0)
        text = q.report(result, "FG.TXT")
        s = q.fields(text, "series=pop")
        self.assertEqual({"popped": "3", "count": "3", "popped_while_dos_busy": "0",
                          "memory_bad": "0", "vectors_bad": "0"},
                         {k: s[k] for k in ("popped", "count", "popped_while_dos_busy",
                                            "memory_bad", "vectors_bad")}, text)


if __name__ == "__main__":
    q.harness.main()
