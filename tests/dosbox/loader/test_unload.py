#!/usr/bin/env python3
"""Unload (F202h): asked by the stand-in at registration or in a pop-up, or
by the foreground, it takes effect at the end of the next pop-up,
after which F200h is not answered, the hot key does nothing, and the hooked
vectors, the largest free block, EMS, XMS and the disk are as before qvload;
also with a relative TEMP, and a TEMP with '/', and the pop-up in another directory.
qvload may go only when no program lies after it in memory: at the DOS
prompt (PAUSE, with HOTKEY pressing the hot key and KEYFEED ending the wait,
both resident below qvload), where FreeDOS's shell keeps blocks of its own
after qvload, or with a foreground probe that starts qvload itself and so
lies below it (a foreground of 0 paragraphs). With a program resident after
qvload the request is dropped."""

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


class UnloadOverTheProbeTest(q.LoaderTestCase):
    # qvload started by the probe has the probe as its parent; FreeDOS's
    # shell keeps a block at the top of conventional memory unless upper
    # memory takes it (JEMMEX), and that block, the shell's and not the
    # parent's, refuses the unload. At the prompt (UnloadTest) the shell is
    # the parent on every setup.
    FREEDOS_SETUPS = ("jemmex",)

    def test_unload_at_the_end_of_the_next_popup(self):
        for medium, unload_at, popups in (c for c in CASES if c[0] in q.media()):
            with self.subTest(medium=medium, unload_at=unload_at):
                switches, setup, line = q.MEDIA[medium]
                ask = "" if unload_at is not None else "F202 "
                if unload_at is not None:
                    setup = setup + [f"SET QVMUNLOAD={unload_at}"]
                commands = (f"STATE FILL 256 RUN \\{q.LOADER} {(switches or ['-'])[0]} {ask}"
                            f"POP {popups} STATE NOPOP 1")
                result = self.run_dos(q.PROBE, *commands.split(), files=q.loader_files(),
                                      setup=q.base_setup() + setup + [q.probe("STATE", "BEFORE.TXT")],
                                      after=[q.probe("STATE", "AFTER.TXT"),
                                             q.swap_file_check("C:\\SWAP\\QVMSWAP.000")],
                                      capture_screen=True, time_limit=60)
                self.assertExitCode(result, 0)
                self.assertScreenStartsWith(line, result)
                text = result.stdout.decode("latin-1")
                self.assertIn("run status=0300", text.splitlines(), text)
                if unload_at is None:
                    self.assertIn("f202=0000", text.splitlines(), text)
                popped, after_unload = q.series(text)
                # The last pop-up took the hooks away: the one vector change seen.
                self.assertEqual((str(popups), str(popups), "0", "1"),
                                 (popped["popped"], popped["count"], popped["memory_bad"],
                                  popped["vectors_bad"]), text)
                self.assertIn(f"fault press={popups} ", text)
                states = [q.fields(row, "state") for row in text.splitlines() if row.startswith("state ")]
                self.assertNotEqual("00FF", states[1]["f200"], text)
                self.assertEqual({k: v for k, v in q.restored(states[0]).items() if k != "largest"},
                                 {k: v for k, v in q.restored(states[1]).items() if k != "largest"})
                self.assertEqual(("0", "0", "0"), (after_unload["popped"], after_unload["memory_bad"],
                                                   after_unload["vectors_bad"]), text)
                before = q.fields(q.report(result, "BEFORE.TXT"), "state")
                after = q.fields(q.report(result, "AFTER.TXT"), "state")
                self.assertNotEqual("00FF", after["f200"])
                self.assertRestored(before, after)
                self.assertFalse(q.swap_file_left(result), "the swap file was left")


class UnloadTest(q.LoaderTestCase):

    def test_unload_in_a_popup_at_the_dos_prompt(self):
        # Pop-up 1 over the probe, pop-up 2 at the prompt asks for the unload.
        result = self.run_loader(
            setup=["SET QVMUNLOAD=2", "SET QVMSHOW=1", "KEYFEED.COM 7000 x", "HOTKEY.COM 4000",
                   q.probe("STATE", "BEFORE.TXT")],
            after=[q.probe("FILL 256 POP 1", "FG.TXT"), "PAUSE > NUL", q.probe("STATE", "AFTER.TXT")])
        self.assertExitCode(result, 0)
        text = q.report(result, "FG.TXT")
        s = q.fields(text, "series=pop")
        self.assertEqual(("1", "1", "0", "0"), (s["popped"], s["count"], s["memory_bad"],
                                                s["vectors_bad"]), text)
        popup_screen = q.harness.screen_lines(result.files["POPUP2.TXT"])
        self.assertEqual(" QVM pop-up 2: the main program runs over the foreground", popup_screen[24])
        self.assertNotIn("QVM pop-up", q.screen_text(result), "the pop-up's line stayed on the screen")
        before = q.fields(q.report(result, "BEFORE.TXT"), "state")
        after = q.fields(q.report(result, "AFTER.TXT"), "state")
        self.assertNotEqual("00FF", after["f200"])
        self.assertRestored(before, after)

    def test_temp_made_full_pops_up_and_unloads_from_another_directory(self):
        # TEMP=SWAP at the start in C:\ is C:\SWAP; TEMP=C:/SWAP at the start
        # in C:\WORK is C:\SWAP too ('/' is a separator). The pop-up, which
        # unloads, comes at the prompt in C:\WORK. The harness's exit code
        # and output land in the directory current after qvload.
        for temp, start_in in (("SWAP", ""), ("C:/SWAP", "WORK")):
            with self.subTest(temp=temp, start_in=start_in):
                start = ["CD " + start_in] if start_in else []
                result = self.run_loader(
                    "-EX", setup=["MD WORK", "SET TEMP=" + temp, "SET QVMUNLOAD=1", "SET QVMSHOW=1",
                                  "KEYFEED.COM 6000 x", "HOTKEY.COM 3000", q.probe("STATE", "BEFORE.TXT")]
                    + start,
                    after=([] if start_in else ["CD WORK"])
                    + ["PAUSE > NUL", "CD \\", q.probe("STATE", "AFTER.TXT"),
                       q.swap_file_check("C:\\SWAP\\QVMSWAP.000")],
                    program="\\" + q.LOADER)
                if start_in:
                    self.assertEqual(b"0", result.files.get(start_in + "/EXITCODE.TXT", b"").strip(),
                                     result.describe())
                else:
                    self.assertExitCode(result, 0)
                self.assertScreenStartsWith(q.MEDIA["disk"][2], result)
                self.assertIn("POPUP1.TXT", result.files, "no pop-up in C:\\WORK")
                before = q.fields(q.report(result, "BEFORE.TXT"), "state")
                after = q.fields(q.report(result, "AFTER.TXT"), "state")
                self.assertNotEqual("00FF", after["f200"])
                self.assertRestored(before, after)
                self.assertFalse(q.swap_file_left(result), "the swap file was left")

    def test_unload_refused_while_a_program_is_resident_after_the_loader(self):
        # As above, but STAYRES stays resident right after qvload.
        files = q.loader_files()
        files["STAYRES.COM"] = q.harness.find_program("STAYRES.COM")
        commands = f"FILL 256 RUN \\{q.LOADER} - RUN \\STAYRES.COM - F202 POP 1 STATE POP 1"
        result = self.run_dos(q.PROBE, *commands.split(), files=files, setup=q.base_setup(),
                              time_limit=60)
        self.assertExitCode(result, 0)
        text = result.stdout.decode("latin-1")
        self.assertEqual(["run status=0300", "run status=0300", "f202=0000"],
                         [row for row in text.splitlines() if row.startswith(("run", "f202"))], text)
        first, second = q.series(text)
        self.assertEqual(("1", "0"), (first["popped"], first["vectors_bad"]), text)
        self.assertEqual("00FF", q.fields(text, "state")["f200"], text)
        self.assertEqual(("1", "2", "0", "0"), (second["popped"], second["count"],
                                                second["memory_bad"], second["vectors_bad"]), text)


if __name__ == "__main__":
    q.harness.main()
