#!/usr/bin/env python3
"""Unload (F202h) in DOSBox: asked by the stand-in at registration or in a
pop-up, or by the foreground, it takes effect at the end of the next pop-up,
after which F200h is not answered, the hot key does nothing, and the hooked
vectors, the largest free block, EMS, XMS and the disk are as before qvload.
With a program resident after qvload the request is dropped."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

# medium, the stand-in's QVMUNLOAD (None: the foreground asks), pop-ups.
CASES = (
    ("EMS", "2", 2),
    ("XMS", "0", 1),
    ("disk", None, 1),
)


class UnloadTest(q.LoaderTestCase):

    def test_unload_at_the_end_of_the_next_popup(self):
        for medium, unload_at, popups in CASES:
            with self.subTest(medium=medium, unload_at=unload_at):
                switches, setup, line = q.MEDIA[medium]
                ask = "" if unload_at is not None else "F202 "
                if unload_at is not None:
                    setup = setup + [f"SET QVMUNLOAD={unload_at}"]
                result = self.run_loader(
                    *switches, setup=setup + [q.probe("STATE", "BEFORE.TXT")],
                    after=[q.probe(f"FILL 256 {ask}POP {popups} STATE NOPOP 1", "FG.TXT"),
                           q.probe("STATE", "AFTER.TXT"),
                           "IF EXIST C:\\SWAP\\QVMSWAP.000 ECHO left > LEFT.TXT"])
                self.assertExitCode(result, 0)
                self.assertScreenStartsWith(line, result)
                text = q.report(result, "FG.TXT")
                if unload_at is None:
                    self.assertIn("f202=0000", text.splitlines(), text)
                popped, after_unload = q.series(text)
                self.assertEqual((str(popups), "0", "0"), (popped["popped"], popped["memory_bad"],
                                                           popped["vectors_bad"]), text)
                self.assertNotEqual("00FF", q.fields(text, "state")["f200"], text)
                self.assertEqual(("0", "0", "0"), (after_unload["popped"], after_unload["memory_bad"],
                                                   after_unload["vectors_bad"]), text)
                before = q.fields(q.report(result, "BEFORE.TXT"), "state")
                after = q.fields(q.report(result, "AFTER.TXT"), "state")
                self.assertNotEqual("00FF", after["f200"])
                self.assertRestored(before, after)
                self.assertNotIn("LEFT.TXT", result.files, "the swap file was left")

    def test_unload_refused_while_a_program_is_resident_after_the_loader(self):
        result = self.run_loader(after=["STAYRES.COM",
                                        q.probe("FILL 256 F202 POP 1 STATE POP 1", "FG.TXT")])
        self.assertExitCode(result, 0)
        text = q.report(result, "FG.TXT")
        self.assertIn("f202=0000", text.splitlines(), text)
        first, second = q.series(text)
        self.assertEqual("1", first["popped"], text)
        self.assertEqual("00FF", q.fields(text, "state")["f200"], text)
        self.assertEqual(("1", "2", "0", "0"), (second["popped"], second["count"],
                                                second["memory_bad"], second["vectors_bad"]), text)


if __name__ == "__main__":
    q.harness.main()
