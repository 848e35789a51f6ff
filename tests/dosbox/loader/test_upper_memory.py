#!/usr/bin/env python3
"""qvload and upper memory, in DOSBox (umb=true) and on FreeDOS with JEMMEX:

- started plainly or, in DOSBox, with LH, qvload takes the same swap space
  (the main program's image is the same size: EMS pages left alike), and a
  foreground that links upper memory and has a block of its own there
  (FGPROBE: UMB 1, high-first allocation, FILL 16) pops up three times with
  its memory, vectors, link state and strategy and the whole chain of
  memory blocks, upper memory included, as they were; a block loaded high
  after qvload (LH STAYRES: in DOSBox its environment, on FreeDOS the
  program) keeps its owner;
- qvload (LH QVLOAD in DOSBox) unloaded in a pop-up at the DOS prompt
  leaves the chain, upper memory included, as before it was started;
- on FreeDOS, whose LH puts a .COM into upper memory, LH QVLOAD says
  "Cannot loadhigh" and leaves the chain and the state as they were;
- on a DOS without the upper memory link (OLDDOS: 5802h and 5803h fail as
  before DOS 5), qvload starts, registers and pops up without ever setting
  the link."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

CHAIN = "UMB 1 MCB UMB 0"          # the whole chain, upper memory included
FOREGROUND = "UMB 1 STRATEGY 80 FILL 16 MCB POP 3 MCB STRATEGY 0 UMB 0"
UPPER_MEMORY = 0xA000


def loadhigh_start(test) -> str:
    """LH where DOS keeps a .COM in conventional memory (DOSBox); FreeDOS's LH
    puts it high, which qvload refuses."""
    return "" if test.on_freedos() else "LH "


def chains(text: str):
    """The MCB listings of a report, each a list of (segment, owner,
    paragraphs, name), neighbouring free blocks joined as DOS joins them at
    its next allocation."""
    out, current = [], None
    for line in text.splitlines():
        if not line.startswith("mcb "):
            current = None
            continue
        if current is None:
            current = []
            out.append(current)
        block = q.fields(line, "mcb")
        if current and block["owner"] == "0000" and current[-1][1] == "0000":
            segment, owner, paragraphs, name = current.pop()
            block["segment"] = segment
            block["paragraphs"] = f"{int(paragraphs, 16) + int(block['paragraphs'], 16) + 1:04X}"
        current.append((block["segment"], block["owner"], block["paragraphs"], block["name"]))
    return out


class UpperMemoryTest(q.LoaderTestCase):
    FREEDOS_SETUPS = ("jemmex",)

    def test_plain_and_loaded_high_starts_alike_and_popups_over_upper_memory(self):
        files = q.loader_files()
        files["STAYRES.COM"] = q.harness.find_program("STAYRES.COM")
        ems_left = {}
        for start in sorted({"", loadhigh_start(self)}):
            with self.subTest(start=start or "plain"):
                result = self.run_dos(q.PROBE, *FOREGROUND.split(), files=files,
                                      setup=q.base_setup() + [start + q.LOADER, q.probe("STATE", "STATE.TXT"),
                                                              "LH STAYRES.COM"],
                                      time_limit=60)
                self.assertExitCode(result, 0)
                state = q.fields(q.report(result, "STATE.TXT"), "state")
                self.assertEqual("00FF", state["f200"])
                ems_left[start] = state["ems"]
                text = result.stdout.decode("latin-1")
                fill = int(q.fields(text, "fill")["segment"], 16)
                self.assertGreater(fill, UPPER_MEMORY, text)
                s = q.fields(text, "series=pop")
                self.assertEqual(("3", "0", "0", "0"),
                                 (s["popped"], s["memory_bad"], s["vectors_bad"], s["dos_state_bad"]), text)
                before, after = chains(text)
                self.assertEqual(before, after)
                self.assertTrue(any(block[3] == "STAYRES" for block in after), text)
        self.assertEqual(ems_left[""], ems_left[loadhigh_start(self)])

    def test_loaded_high_and_unloaded_leaves_the_chain_as_before(self):
        result = self.run_dos(
            q.PROBE, *CHAIN.split(), files=q.loader_files(),
            setup=q.base_setup() + ["SET QVMUNLOAD=1", "SET QVMSHOW=1", "KEYFEED.COM 6000 x",
                                    "HOTKEY.COM 3000", q.probe(CHAIN, "BEFORE.TXT"),
                                    loadhigh_start(self) + q.LOADER, "PAUSE > NUL"],
            time_limit=60)
        self.assertExitCode(result, 0)
        self.assertIn("POPUP1.TXT", result.files, "no pop-up at the prompt")
        before = chains(q.report(result, "BEFORE.TXT"))
        after = chains(result.stdout.decode("latin-1"))
        self.assertEqual(1, len(before))
        self.assertEqual(before, after)

    def test_a_dos_without_the_link_gets_none_set(self):
        files = q.loader_files()
        files["OLDDOS.COM"] = q.harness.find_program("OLDDOS.COM")
        result = self.run_loader(
            setup=["OLDDOS.COM"], files=files,
            after=[q.probe("FILL 64 POP 1", "FG.TXT"),
                   "OLDDOS.COM Q", "IF ERRORLEVEL 1 ECHO queried > QUERIED.TXT",
                   "OLDDOS.COM R", "IF ERRORLEVEL 1 ECHO set > SET.TXT"])
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(q.MEDIA["EMS"][2], result)
        text = q.report(result, "FG.TXT")
        s = q.fields(text, "series=pop")
        self.assertEqual(("1", "0", "0"), (s["popped"], s["memory_bad"], s["vectors_bad"]), text)
        # DOSBox creates a redirection's file even when the IF fails.
        self.assertIn(b"queried", result.files.get("QUERIED.TXT", b""), "the link was never asked for")
        self.assertNotIn(b"set", result.files.get("SET.TXT", b""), "the link was set")



class LoadHighRefusedTest(q.LoaderTestCase):
    # Only FreeDOS's LH puts a .COM into upper memory (DOSBox's keeps it low),
    # and only JEMMEX gives FreeDOS upper memory.
    MACHINES = ("freedos",)
    FREEDOS_SETUPS = ("jemmex",)

    def test_lh_qvload_is_refused_and_changes_nothing(self):
        result = self.run_dos("LH", q.LOADER, files=q.loader_files(),
                              setup=q.base_setup() + [q.probe(CHAIN + " STATE", "BEFORE.TXT")],
                              after=[q.probe(CHAIN + " STATE", "AFTER.TXT"),
                                     q.swap_file_check("C:\\SWAP\\QVMSWAP.000")],
                              capture_screen=True, time_limit=60)
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith("\a\r\nCannot loadhigh\r\n", result)
        self.assertBytesEqual(b"", result.stdout, "QVM.EXE's output")
        before = q.report(result, "BEFORE.TXT")
        after = q.report(result, "AFTER.TXT")
        self.assertEqual(chains(before), chains(after))
        self.assertEqual(q.fields(before, "state"), q.fields(after, "state"))
        self.assertFalse(q.swap_file_left(result), "a swap file was left")


if __name__ == "__main__":
    q.harness.main()
