"""What the qvload end-to-end tests share: QVLOAD.COM with the stand-in main
program QVM.EXE beside it, the three swap media and those the machine of the
running test offers, the foreground probe's reports, qvload's messages as the
BIOS teletype puts them on the screen, and a floppy with little room for a
full disk.

FGPROBE.COM (tests/dosbox/progs/fgprobe) is the foreground: STATE reports
the largest free block, the F200h answer, free EMS and XMS and the vectors
qvload hooks; POP/NOPOP press the hot key and check memory and vectors after
each pop-up. QVM.EXE is configured through SET lines (qvload hands its
environment on): QVMRC, QVMREG, QVMUNLOAD, QVMKB, QVMKEY, QVMREKEY, QVMSHOW,
QVMUART.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Dict, List, Optional

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402

LOADER = "QVLOAD.COM"
MAIN_PROGRAM = "QVM.EXE"
PROBE = "FGPROBE.COM"

# Medium name -> qvload's switches, batch lines before it, its line.
MEDIA = {
    "EMS": ([], [], "  Swapping to EMS\r\n"),
    "XMS": (["-E"], [], "  Swapping to XMS\r\n"),
    "disk": (["-EX"], ["SET TEMP=C:\\SWAP"], "  Swapping to disk\r\n\r\n"),
}
# Every run has the directory C:\SWAP; TEMP names it for the disk medium.
SWAP_DIRECTORY = "MD SWAP"
SWAP_FILE = "SWAP/QVMSWAP.000"
DISK_TEMP = "SET TEMP=C:\\SWAP"

# The media each FreeDOS memory setup offers (DOSBox has EMS and XMS of its
# own): HIMEMX gives XMS, JEMMEX EMS and XMS.
FREEDOS_MEDIA = {"none": ("disk",), "himemx": ("XMS", "disk"), "jemmex": ("EMS", "XMS", "disk")}
# Each medium's FreeDOS setups, for a test class of one medium.
MEDIUM_SETUPS = {medium: tuple(setup for setup, media in FREEDOS_MEDIA.items() if medium in media)
                 for medium in MEDIA}


def media() -> Dict[str, tuple]:
    """The entries of MEDIA that the current machine offers, in qvload's
    order of choice."""
    machine, setup = harness.current_machine()
    names = MEDIA if machine == harness.DOSBOX else FREEDOS_MEDIA[setup]
    return {name: MEDIA[name] for name in names}


def default_medium() -> str:
    """The medium a start without switches takes here (with base_setup)."""
    return next(iter(media()))


def base_setup() -> List[str]:
    """The batch lines every qvload run starts with: C:\\SWAP, and TEMP
    naming it where neither EMS nor XMS exists, so that a start without
    switches has a medium on every machine."""
    return [SWAP_DIRECTORY] + ([DISK_TEMP] if default_medium() == "disk" else [])

ALREADY_RESIDENT = "\r\nAlready resident\a\r\n"
CANNOT_LOAD = "\a\r\nCannot load QVM.EXE"
INSUFFICIENT_MEMORY = ": Insufficient memory\r\n"
SWAP_FILE_ERROR = ": Error building swap file\r\n"

# What STATE reports that must come back when qvload is gone: the largest
# free block, free EMS and XMS, the hooked vectors.
RESTORED_FIELDS = ("largest", "ems", "xms", "v08", "v09", "v10", "v13", "v1B", "v23",
                   "v24", "v28", "v2F")


def loader_files(directory: str = "", with_main_program: bool = True) -> Dict[str, Path]:
    """QVLOAD.COM and, beside it, QVM.EXE, for run(files=...)."""
    prefix = f"{directory}/" if directory else ""
    files = {prefix + LOADER: harness.find_program(LOADER)}
    if with_main_program:
        files[prefix + MAIN_PROGRAM] = harness.find_program(MAIN_PROGRAM)
    return files


def probe(commands: str, out_file: str) -> str:
    """A batch line running the probe (from C:\\ whatever the current
    directory) with its report in out_file."""
    return f"\\{PROBE} {commands} > {out_file}"


def report(result: harness.RunResult, name: str) -> str:
    data = result.files.get(name)
    if data is None:
        raise AssertionError(f"{name} was not written; files: {sorted(result.files)}\n"
                             f"screen:\n{screen_text(result)}")
    return data.decode("latin-1")


def fields(text: str, first_word: str) -> Dict[str, str]:
    """key=value words of the last line of a report that begins with
    first_word (e.g. "state" or "series=pop")."""
    lines = [line for line in text.splitlines() if line.split()[:1] == [first_word]]
    if not lines:
        raise AssertionError(f"no line beginning {first_word!r} in:\n{text}")
    words = lines[-1].split()
    return dict(word.split("=", 1) for word in words if "=" in word)


def series(text: str) -> List[Dict[str, str]]:
    """Every POP and NOPOP summary of a probe report, in order."""
    return [dict(word.split("=", 1) for word in line.split() if "=" in word)
            for line in text.splitlines() if line.startswith("series=")]


def swap_file_check(path: str) -> str:
    """A batch line that writes "left" to LEFT.TXT when the swap file path
    exists (DOSBox creates LEFT.TXT either way)."""
    return f"IF EXIST {path} ECHO left > LEFT.TXT"


def swap_file_left(result: harness.RunResult) -> bool:
    return SWAP_FILE in result.files or b"left" in result.files.get("LEFT.TXT", b"")


def restored(state: Dict[str, str]) -> Dict[str, str]:
    return {key: state[key] for key in RESTORED_FIELDS}


def teletype_rows(text: str) -> List[str]:
    """The screen rows that text makes through the BIOS teletype from the
    top left corner of a cleared screen: CR, LF and BEL as the BIOS does."""
    rows = [""]
    column = 0
    for ch in text:
        if ch == "\r":
            column = 0
        elif ch == "\n":
            rows.append("")
        elif ch == "\a":
            continue
        else:
            row = rows[-1].ljust(column)
            rows[-1] = row[:column] + ch + row[column + 1:]
            column += 1
    return [row.rstrip() for row in rows]


def screen_rows(result: harness.RunResult) -> List[str]:
    rows = harness.screen_lines(result.screen or b"")
    return rows + [""] * (25 - len(rows))


def screen_text(result: harness.RunResult) -> str:
    return "\n".join(harness.screen_lines(result.screen or b""))


def floppy_with_room(directory: Path, free_kb: int) -> Path:
    """A 1.44 MB FAT12 floppy image (512-byte clusters) in directory, for
    run(floppy=...), with FILLER.BIN taking all its free space but about
    free_kb KB."""
    mkfs = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"
    path = Path(directory) / "DISK.IMG"
    subprocess.run([mkfs, "-C", str(path), "1440", "-s", "1"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    listing = subprocess.run(["mdir", "-i", str(path), "::"], check=True, capture_output=True,
                             text=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
    free_line = next(line for line in listing.splitlines() if "bytes free" in line)
    free = int("".join(ch for ch in free_line.split("bytes free")[0] if ch.isdigit()))
    filler = Path(directory) / "FILLER.BIN"
    filler.write_bytes(bytes(max(free - free_kb * 1024, 0)))
    subprocess.run(["mcopy", "-i", str(path), str(filler), "::FILLER.BIN"], check=True,
                   env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    filler.unlink()
    return path


class LoaderTestCase(harness.DosboxTestCase):
    """run_loader: qvload (with QVM.EXE beside it) as the program, so that its
    exit code is kept; its screen is always copied. program names it as the
    batch line does (\\QVLOAD.COM from another directory). Runs on DOSBox and
    on FreeDOS in each memory setup."""

    FREEDOS_SETUPS = tuple(FREEDOS_MEDIA)

    def run_loader(self, *args: str, setup=(), after=(), files: Optional[dict] = None,
                   with_main_program: bool = True, time_limit: float = 60, program: str = LOADER,
                   **kwargs):
        all_files = loader_files(with_main_program=with_main_program)
        all_files.update(files or {})
        return self.run_dos(program, *args, files=all_files, setup=base_setup() + list(setup),
                            after=list(after), capture_screen=True, time_limit=time_limit, **kwargs)

    def assertScreenStartsWith(self, text: str, result: harness.RunResult) -> None:
        expected = teletype_rows(text)
        actual = screen_rows(result)[:len(expected)]
        if expected != actual:
            self.fail(f"screen differs:\nexpected {expected}\nactual   {actual}\n"
                      f"whole screen:\n{screen_text(result)}")

    def assertRestored(self, before: Dict[str, str], after: Dict[str, str]) -> None:
        self.assertEqual(restored(before), restored(after))


class PopupSeriesTest(LoaderTestCase):
    """100 pop-ups over a foreground of 256 KB of pattern on one medium
    (MEDIUM in the subclass, with FREEDOS_SETUPS = MEDIUM_SETUPS[MEDIUM]):
    every byte and every vector intact after each
    pop-up, and the foreground's PSP, DTA and Ctrl-Break checking; the
    stand-in's entry called 100 times, and inside it F200h answered, the
    loader's PSP current, Ctrl-Break checking off, and the PSP's default FCBs
    and DTA, filled by the entry, untouched until it returned."""

    MEDIUM = ""
    POPUPS = 100

    def test_popups_keep_the_foreground_intact(self):
        switches, setup, line = MEDIA[self.MEDIUM]
        result = self.run_loader(*switches, setup=setup,
                                 after=[probe(f"FILL 256 POP {self.POPUPS} STATE", "FG.TXT")],
                                 time_limit=180)
        self.assertExitCode(result, 0)
        self.assertScreenStartsWith(line, result)
        text = report(result, "FG.TXT")
        series = fields(text, "series=pop")
        # The loader is a .COM: its hooks' segment is its PSP.
        loader_psp = fields(text, "state")["v2F"].split(":")[0]
        expected = {"pressed": str(self.POPUPS), "popped": str(self.POPUPS), "count": str(self.POPUPS),
                    "memory_bad": "0", "vectors_bad": "0", "dos_state_bad": "0",
                    "f200_in_popup": "00FF", "psp_in_popup": loader_psp, "break_in_popup": "0",
                    "psp_area_kept": "1"}
        self.assertEqual(expected, {key: series[key] for key in expected}, text[-2000:])
