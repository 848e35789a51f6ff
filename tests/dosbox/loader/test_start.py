#!/usr/bin/env python3
"""qvload's start: it starts the stand-in QVM.EXE, which registers; each
swap medium of the machine shows its line and the loader stays resident and answers F200h;
a second start says "Already resident" and changes nothing; QVM.EXE is
taken from the loader's own directory; a second registration call changes
only the hot key; a main program that does not register leaves qvload
resident without a hot key, and a registration after that is refused;
/? and /HELP show the usage text and start nothing, resident or not."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402


USAGE = ("\r\nQVLOAD starts the main program QVM.EXE, keeps it in EMS, XMS or a swap"
         "\r\nfile, and stays resident in a few KB: the hot key that QVM.EXE chose"
         "\r\nbrings it up.  QVM.EXE must be in QVLOAD.COM's own directory."
         "\r\n"
         "\r\nQVLOAD [switches]"
         "\r\n  E  X     EMS, XMS may be used (the default)"
         "\r\n  -  +     the E and X after it switch off, on: -E, -EX, -E+X"
         "\r\n  Pdir     the swap file goes into dir, not into the directory of TEMP"
         "\r\n  ?        this text; nothing is started"
         "\r\n"
         "\r\nqvload is removed when QVM.EXE asks for it, in a pop-up at the DOS"
         "\r\nprompt.  See QVLOAD.DOC.\r\n")


class StartTest(q.LoaderTestCase):

    def test_each_medium_registers_stays_resident_and_refuses_a_second_start(self):
        for medium, (switches, setup, line) in q.media().items():
            with self.subTest(medium=medium):
                result = self.run_loader(
                    *switches, setup=setup + [q.probe("STATE", "BEFORE.TXT")],
                    after=[q.probe("STATE", "RESIDENT.TXT"), q.LOADER + " > NUL",
                           q.probe("STATE", "SECOND.TXT")])
                self.assertExitCode(result, 0)
                self.assertScreenStartsWith(line + q.ALREADY_RESIDENT, result)
                self.assertBytesEqual(b"QVM: registered\r\n", result.stdout, "QVM.EXE's output")
                resident = q.fields(q.report(result, "RESIDENT.TXT"), "state")
                self.assertEqual("00FF", resident["f200"])
                before = q.fields(q.report(result, "BEFORE.TXT"), "state")
                self.assertLess(int(resident["largest"], 16), int(before["largest"], 16))
                second = q.fields(q.report(result, "SECOND.TXT"), "state")
                self.assertEqual(resident, second)
                self.assertEqual(medium == "disk", q.SWAP_FILE in result.files)

    def test_main_program_comes_from_the_loaders_directory_not_the_current_one(self):
        # No QVM.EXE in the current directory C:\WORK nor along PATH. The
        # harness's exit code and output files land in the current
        # directory; the screen copy is taken from C:\ again.
        result = self.run_dos("\\QV\\" + q.LOADER, files=q.loader_files("QV"),
                              setup=q.base_setup() + ["MD WORK", "CD WORK"],
                              after=[q.probe("STATE", "\\STATE.TXT"), "CD \\"],
                              capture_screen=True, time_limit=60)
        self.assertEqual(b"0", result.files.get("WORK/EXITCODE.TXT", b"").strip(), result.describe())
        self.assertBytesEqual(b"QVM: registered\r\n", result.files.get("WORK/STDOUT.TXT"),
                              "QVM.EXE's output")
        self.assertScreenStartsWith(q.MEDIA[q.default_medium()][2], result)
        self.assertEqual("00FF", q.fields(q.report(result, "STATE.TXT"), "state")["f200"])

    def test_a_second_registration_call_changes_only_the_hot_key(self):
        # QVMREKEY: Ctrl+Alt in place of Alt+left Shift; the old key no
        # longer pops up, the new one calls the entry registered first.
        result = self.run_loader(setup=["SET QVMREKEY=0C00"],
                                 after=[q.probe("FILL 64 NOPOP 1 SHIFT 0C POP 1", "FG.TXT")])
        self.assertExitCode(result, 0)
        self.assertBytesEqual(b"QVM: registered\r\nQVM: hot key change answered FFFF\r\n",
                              result.stdout, "QVM.EXE's output")
        report = q.report(result, "FG.TXT")
        self.assertEqual("0", q.fields(report, "series=nopop")["popped"], report)
        series = q.fields(report, "series=pop")
        self.assertEqual(("1", "1"), (series["popped"], series["count"]), report)

    def test_the_multiplex_answers_keep_every_other_register(self):
        # The entry answers these itself: AX alone changes, the 32-bit
        # halves, ES and the caller's flags come back. (F201h, a hot-key
        # change once registered, takes its bytes from the probe's ES:BX.)
        result = self.run_loader(after=[q.probe("MUX F200 MUX F203 MUX F2FF MUX F201 MUX F202 STATE",
                                                "MUX.TXT")])
        self.assertExitCode(result, 0)
        text = q.report(result, "MUX.TXT")
        answers = {line.split()[1]: line.split()[2:] for line in text.splitlines()
                   if line.startswith("mux ")}
        expected = {"F200": "00FF", "F203": "FFFF", "F2FF": "FFFF", "F201": "FFFF", "F202": "0000"}
        self.assertEqual({f"ax={ax}": [f"answer={answer}", "kept=1"] for ax, answer in expected.items()},
                         answers, text)

    def test_p_switch_replaces_temp(self):
        # TEMP names a directory that does not exist; the swap file goes to P's.
        result = self.run_loader("-EX", "PC:\\SWAP", setup=["SET TEMP=C:\\NOWHERE"])
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(q.MEDIA["disk"][2], result)
        self.assertIn(q.SWAP_FILE, result.files)

    def test_main_program_ending_without_registering_leaves_no_hot_key(self):
        # A registration call after qvload went resident is refused.
        result = self.run_loader(setup=["SET QVMREG=0"],
                                 after=[q.probe("F201 FILL 64 NOPOP 1 STATE", "FG.TXT")])
        self.assertExitCode(result, 0)
        self.assertEqual([""] * 3, q.screen_rows(result)[:3], q.screen_text(result))
        self.assertBytesEqual(b"", result.stdout, "QVM.EXE's output")
        text = q.report(result, "FG.TXT")
        self.assertIn("f201=FFFF", text.splitlines(), text)
        self.assertEqual("0", q.fields(text, "series=nopop")["popped"], text)
        self.assertEqual("00FF", q.fields(text, "state")["f200"], text)

    def test_usage_text_asked_for_starts_nothing(self):
        # /? or /HELP: the text, and no QVM.EXE run, nothing resident; asked
        # while qvload is resident, the text again, and nothing changed.
        for switch in ("/?", "/HELP"):
            with self.subTest(switch=switch):
                result = self.run_loader(switch, setup=[q.probe("STATE", "BEFORE.TXT")],
                                         after=[q.probe("STATE", "AFTER.TXT"), q.LOADER + " > NUL",
                                                q.probe("STATE", "RESIDENT.TXT"),
                                                q.LOADER + " -E " + switch,
                                                q.probe("STATE", "ASKED.TXT")])
                self.assertExitCode(result, 0)
                # The three texts fill more than the screen: its 25 rows are their last.
                started = q.MEDIA[q.default_medium()][2]
                self.assertEqual(q.teletype_rows(USAGE + started + USAGE)[-25:],
                                 q.screen_rows(result), q.screen_text(result))
                self.assertBytesEqual(b"", result.stdout, "QVM.EXE's output")
                before = q.fields(q.report(result, "BEFORE.TXT"), "state")
                after = q.fields(q.report(result, "AFTER.TXT"), "state")
                self.assertNotEqual("00FF", after["f200"])
                self.assertRestored(before, after)
                resident = q.fields(q.report(result, "RESIDENT.TXT"), "state")
                self.assertEqual("00FF", resident["f200"])
                self.assertEqual(resident, q.fields(q.report(result, "ASKED.TXT"), "state"))


if __name__ == "__main__":
    q.harness.main()
