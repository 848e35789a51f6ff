"""What the qvload DOSBox tests share: QVLOAD.COM with the stand-in main
program QVM.EXE beside it, the three swap media, the foreground probe's
reports, qvload's messages as the BIOS teletype puts them on the screen, and
a small FAT disk for a full disk.

FGPROBE.COM (tests/dosbox/progs/fgprobe) is the foreground: STATE reports
the largest free block, the F200h answer, free EMS and XMS and the vectors
qvload hooks; POP/NOPOP press the hot key and check memory and vectors after
each pop-up. QVM.EXE is configured through SET lines (qvload hands its
environment on): QVMRC, QVMREG, QVMUNLOAD, QVMKB, QVMKEY, QVMREKEY, QVMSHOW.
"""

import shutil
import subprocess
import sys
import tempfile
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


def fat_image(kb: int) -> bytes:
    """An empty FAT12 disk of kb KB with 512-byte clusters (imgmount -t floppy)."""
    mkfs = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "DISK.IMG"
        subprocess.run([mkfs, "-C", str(path), str(kb), "-s", "1"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return path.read_bytes()


def fat12_file(image: bytes, name: str) -> Optional[bytes]:
    """The contents of file name ("QVMSWAP.000") in the root directory of a
    FAT12 disk image, following its cluster chain; None when it is not
    there."""
    sector, per_cluster = int.from_bytes(image[11:13], "little"), image[13]
    reserved, fats = int.from_bytes(image[14:16], "little"), image[16]
    entries, per_fat = int.from_bytes(image[17:19], "little"), int.from_bytes(image[22:24], "little")
    fat = image[reserved * sector:(reserved + per_fat) * sector]
    root = (reserved + fats * per_fat) * sector
    data = root + entries * 32
    base, _, ext = name.upper().partition(".")
    wanted = base.ljust(8).encode() + ext.ljust(3).encode()
    for at in range(root, data, 32):
        entry = image[at:at + 32]
        if entry[:11] != wanted:
            continue
        size, cluster = int.from_bytes(entry[28:32], "little"), int.from_bytes(entry[26:28], "little")
        out = bytearray()
        while 2 <= cluster < 0xFF8 and len(out) < size:
            start = data + (cluster - 2) * per_cluster * sector
            out += image[start:start + per_cluster * sector]
            pair = fat[cluster * 3 // 2:cluster * 3 // 2 + 2]
            value = int.from_bytes(pair, "little")
            cluster = value >> 4 if cluster & 1 else value & 0xFFF
        return bytes(out[:size])
    return None


def mount_disk(image_name: str, drive: str = "D") -> str:
    return f"IMGMOUNT {drive} C:\\{image_name} -t floppy"


class LoaderTestCase(harness.DosboxTestCase):
    """run_loader: qvload (with QVM.EXE beside it) as the program, so that its
    exit code is kept; its screen is always copied."""

    # qvload's tests are ported to FreeDOS (its shell's blocks after the
    # loader, upper memory) apart from this change; until then DOSBox only.
    MACHINES = ("dosbox",)

    def run_loader(self, *args: str, setup=(), after=(), files: Optional[dict] = None,
                   with_main_program: bool = True, time_limit: float = 60, **kwargs):
        all_files = loader_files(with_main_program=with_main_program)
        all_files.update(files or {})
        return self.run_dos(LOADER, *args, files=all_files, setup=[SWAP_DIRECTORY] + list(setup),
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
    (MEDIUM in the subclass): every byte and every vector intact after each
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
