"""The second machine of the end-to-end tests: QEMU booting FreeDOS.

A run boots a copy of the FreeDOS boot floppy (A:) with its own CONFIG.SYS
(the memory setup's driver lines) and AUTOEXEC.BAT, and a 32 MB FAT16 hard
disk (C:) made fresh from the run's directory. AUTOEXEC.BAT goes to C:\\
and hands over to RUN.BAT, whose last line runs A:\\QEMUEXIT.COM: its
OUT F4h on QEMU's isa-debug-exit ends QEMU with status (AL * 2) + 1, so a
status of 3 says the batch ran to its end (QEMU's own failures give 1).
AUTOEXEC.BAT's first line writes a mark on QEMU's debug console: a boot
that has not reached it after BOOT_LIMIT seconds is tried again (on a
loaded host the BIOS now and then waits on the IDE disk for ever at the
kernel's InitDisk, before any of the test's programs ran). Afterwards C: is copied back
into the directory. A hard time limit kills QEMU; before that, the text
screen is read from video memory through QEMU's monitor, so that a run that
hangs shows where.

The FreeDOS files (FDBOOT.IMG and the memory managers, third-party, kept
out of the tree) are looked for in $QV_FREEDOS, else ../shared/freedos from
the project's root. Without them FreeDOS runs are skipped, never failed.
Standard library, mtools (mcopy), dosfstools (mkfs.fat) and
qemu-system-i386.
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import time
from pathlib import Path
from typing import Dict, List, Mapping, Optional, Sequence, Tuple

REPO = Path(__file__).resolve().parents[2]
FREEDOS_ENV = "QV_FREEDOS"
DEFAULT_FREEDOS_DIR = REPO.parent / "shared" / "freedos"
BOOT_FLOPPY = "FDBOOT.IMG"

# Memory setups: the driver lines of CONFIG.SYS and the files they need on A:.
SETUPS: Dict[str, Tuple[Sequence[str], Sequence[str]]] = {
    "none": ((), ()),
    "himemx": (("DEVICE=A:\\HIMEMX.EXE",), ("HIMEMX.EXE",)),
    "jemmex": (("DEVICE=A:\\JEMMEX.EXE", "DOS=HIGH,UMB"), ("JEMMEX.EXE",)),
}
SETUP_NAMES = tuple(SETUPS)

EXIT_PROGRAM = "QEMUEXIT.COM"
# MOV AL,1 / OUT F4h,AL / INT 20h: QEMU ends with status 3.
EXIT_PROGRAM_BYTES = bytes([0xB0, 0x01, 0xE6, 0xF4, 0xCD, 0x20])
EXIT_LINE = f"A:\\{EXIT_PROGRAM}"
BATCH_DONE_STATUS = 3
BOOT_PROGRAM = "QEMUBOOT.COM"
BOOT_MARK = b"B"
# MOV AL,'B' / OUT E9h,AL / INT 20h: the mark on the debug console.
BOOT_PROGRAM_BYTES = bytes([0xB0, BOOT_MARK[0], 0xE6, 0xE9, 0xCD, 0x20])
# Seconds to the first batch line: 2.5 idle, under 6 on a loaded host.
BOOT_LIMIT = 15.0
BOOT_ATTEMPTS = 3
DEBUG_EXIT_PORT = 0xF4

# The hard disk: 65 cylinders of 16 heads x 63 sectors, one FAT16 partition
# from sector 63 whose CHS fields agree with that geometry (the BIOS's
# guess from the partition table); FreeDOS refuses other layouts.
CYLINDERS, HEADS, SECTORS = 65, 16, 63
SECTOR_BYTES = 512
PARTITION_START = 63
DISK_SECTORS = CYLINDERS * HEADS * SECTORS
PARTITION_OFFSET = PARTITION_START * SECTOR_BYTES
FAT16_PARTITION = 0x06

MEMORY_MB = 16
SERIAL_PORTS = (1, 2, 3, 4)
# Text screen: 80 x 25 character/attribute pairs at B800:0000.
TEXT_SCREEN = 0xB8000
TEXT_COLUMNS, TEXT_ROWS = 80, 25


class FreeDosError(Exception):
    """The run could not be set up or QEMU could not be started."""


# ---------------------------------------------------------------- locations

def freedos_dir() -> Path:
    env = os.environ.get(FREEDOS_ENV)
    return Path(env) if env else DEFAULT_FREEDOS_DIR


def missing() -> Optional[str]:
    """Why FreeDOS runs cannot be made here, or None when they can."""
    folder = freedos_dir()
    needed = [BOOT_FLOPPY] + [f for _, files in SETUPS.values() for f in files]
    absent = [name for name in needed if not (folder / name).is_file()]
    if absent:
        return (f"the FreeDOS files are not in {folder} ({', '.join(absent)} missing): "
                f"set {FREEDOS_ENV} to their folder")
    for tool in ("qemu-system-i386", "mcopy", "mkfs.fat"):
        if not shutil.which(tool):
            return f"{tool} is not installed: run tools/install-deps.sh"
    return None


def check_setup(setup: str) -> None:
    if setup not in SETUPS:
        raise FreeDosError(f"FreeDOS memory setup {setup!r}: one of {', '.join(SETUP_NAMES)}")


# ---------------------------------------------------------------- disks

def _mtools_env() -> Dict[str, str]:
    # Short names only: DOS sees nothing else, and a long-name entry beside
    # a short one would only hide a test's wrong name.
    return dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")


def _mtools(*args: str) -> None:
    done = subprocess.run(list(args), capture_output=True, env=_mtools_env())
    if done.returncode != 0:
        raise FreeDosError(f"{' '.join(args)}: {done.stderr.decode(errors='replace').strip()}")


def _chs(lba: int) -> bytes:
    cylinder, rest = divmod(lba, HEADS * SECTORS)
    head, sector = divmod(rest, SECTORS)
    return bytes([head, (sector + 1) | ((cylinder >> 8) << 6), cylinder & 0xFF])


def make_hard_disk(path: Path, contents: Path) -> None:
    """A partitioned FAT16 disk image at path holding the files below contents."""
    sectors = DISK_SECTORS - PARTITION_START
    mbr = bytearray(SECTOR_BYTES)
    mbr[446:462] = (bytes([0x80]) + _chs(PARTITION_START) + bytes([FAT16_PARTITION])
                    + _chs(DISK_SECTORS - 1) + struct.pack("<II", PARTITION_START, sectors))
    mbr[510:512] = b"\x55\xaa"
    with open(path, "wb") as disk:
        disk.write(mbr)
        disk.truncate(DISK_SECTORS * SECTOR_BYTES)
    done = subprocess.run(
        ["mkfs.fat", "-F", "16", "-h", str(PARTITION_START), "-g", f"{HEADS}/{SECTORS}",
         "--offset", str(PARTITION_START), str(path), str(sectors * SECTOR_BYTES // 1024)],
        capture_output=True)
    if done.returncode != 0:
        raise FreeDosError(f"mkfs.fat: {done.stderr.decode(errors='replace').strip()}")
    entries = sorted(str(p) for p in contents.iterdir())
    if entries:
        _mtools("mcopy", "-s", "-o", "-i", f"{path}@@{PARTITION_OFFSET}", *entries, "::")


def read_hard_disk(path: Path, into: Path) -> None:
    """Copies every file of the disk image into the (empty) folder into."""
    _mtools("mcopy", "-s", "-n", "-i", f"{path}@@{PARTITION_OFFSET}", "::*", str(into))


def config_sys(setup: str) -> str:
    check_setup(setup)
    lines = list(SETUPS[setup][0]) + ["FILES=30", "BUFFERS=20", "SHELL=A:\\COMMAND.COM /E:1024 /P"]
    return "\r\n".join(lines) + "\r\n"


AUTOEXEC_BAT = f"@ECHO OFF\r\nA:\\{BOOT_PROGRAM}\r\nC:\r\nCD \\\r\nRUN.BAT\r\n"


def make_boot_floppy(path: Path, setup: str, batch_name: str) -> None:
    check_setup(setup)
    folder = freedos_dir()
    shutil.copyfile(folder / BOOT_FLOPPY, path)
    os.chmod(path, 0o644)
    staging = path.parent / "a"
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir()
    (staging / "CONFIG.SYS").write_text(config_sys(setup), newline="")
    (staging / "AUTOEXEC.BAT").write_text(AUTOEXEC_BAT.replace("RUN.BAT", batch_name), newline="")
    (staging / EXIT_PROGRAM).write_bytes(EXIT_PROGRAM_BYTES)
    (staging / BOOT_PROGRAM).write_bytes(BOOT_PROGRAM_BYTES)
    for name in SETUPS[setup][1]:
        shutil.copyfile(folder / name, staging / name)
    _mtools("mcopy", "-o", "-i", str(path), *sorted(str(p) for p in staging.iterdir()), "::")


# ---------------------------------------------------------------- serial lines

_TCP_LINE = re.compile(r"nullmodem\s+server:127\.0\.0\.1\s+port:(\d+)(\s|$)")


def serial_arguments(serial: Mapping[int, str]) -> List[str]:
    """QEMU arguments for COM lines given as the harness's line texts. On
    this machine a line is a TCP connection to a peer already listening on
    loopback (serial_nullmodem_to(port)), raw bytes both ways; DOSBox's
    listening nullmodem and its soft modem have no counterpart here."""
    args: List[str] = []
    for n, line in sorted(serial.items()):
        if n not in SERIAL_PORTS:
            raise FreeDosError(f"the FreeDOS machine has COM1 to COM4, not COM{n}")
        if line == "disabled":
            continue
        match = _TCP_LINE.match(line)
        if not match:
            raise FreeDosError(
                f"COM{n} line {line!r} is DOSBox's own: on FreeDOS a line is a TCP "
                f"connection to a listening peer (harness.serial_nullmodem_to(port))")
        args += ["-chardev", f"socket,id=com{n},host=127.0.0.1,port={match.group(1)},nodelay=on",
                 "-device", f"isa-serial,chardev=com{n},index={n - 1}"]
    return args


# ---------------------------------------------------------------- the monitor

def _monitor_command(sock_path: Path, command: str, timeout: float = 2.0) -> str:
    """One command on QEMU's human monitor; its reply text."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as mon:
        mon.settimeout(timeout)
        mon.connect(str(sock_path))
        reply = b""

        def read_to_prompt() -> None:
            nonlocal reply
            while not reply.endswith(b"(qemu) "):
                chunk = mon.recv(65536)
                if not chunk:
                    break
                reply += chunk

        read_to_prompt()
        reply = b""
        mon.sendall(command.encode() + b"\n")
        read_to_prompt()
    return reply.decode("latin-1")


def read_text_screen(sock_path: Path) -> Optional[bytes]:
    """The 80 x 25 text screen as rows of CP437 bytes with CR LF, like
    SCRDUMP's copy; None when the monitor does not answer."""
    count = TEXT_COLUMNS * TEXT_ROWS
    try:
        reply = _monitor_command(sock_path, f"xp /{count}hx {TEXT_SCREEN:#x}")
    except OSError:
        return None
    # Each reply line is an address, a colon and the cells.
    cells = [int(w, 16) for line in reply.splitlines() if ":" in line
             for w in re.findall(r"0x([0-9a-f]{4})", line.split(":", 1)[1])]
    if len(cells) < count:
        return None
    chars = bytes(cell & 0xFF for cell in cells[:count])
    rows = [chars[r * TEXT_COLUMNS:(r + 1) * TEXT_COLUMNS] for r in range(TEXT_ROWS)]
    return b"\r\n".join(rows) + b"\r\n"


def read_registers(sock_path: Path) -> str:
    """The CPU's registers (the monitor's info registers, its first lines),
    to see where a run that hangs is."""
    try:
        reply = _monitor_command(sock_path, "info registers")
    except OSError:
        return ""
    wanted = ("EAX", "ESI", "EIP", "ES ", "CS ", "SS ", "DS ")
    return "\n".join(line for line in reply.splitlines() if line.startswith(wanted))


# ---------------------------------------------------------------- running

def qemu_command(root: Path, floppy: Path, disk: Path, serial: Mapping[int, str],
                 second_floppy: Optional[Path] = None) -> List[str]:
    qemu = shutil.which("qemu-system-i386")
    if not qemu:
        raise FreeDosError("qemu-system-i386 is not installed: run tools/install-deps.sh")
    return [qemu, "-display", "none", "-m", str(MEMORY_MB), "-accel", "tcg",
            "-drive", f"file={floppy},format=raw,if=floppy",
            "-drive", f"file={disk},format=raw,if=ide",
            "-boot", "a", "-no-reboot",
            "-device", f"isa-debug-exit,iobase={DEBUG_EXIT_PORT:#x},iosize=4",
            "-debugcon", f"file:{root / 'debugcon.txt'}",
            "-monitor", f"unix:{root / 'monitor.sock'},server,nowait",
            "-serial", "none", "-parallel", "none", "-nic", "none",
            "-rtc", "base=localtime"] + serial_arguments(serial) + (
            ["-drive", f"file={second_floppy},format=raw,if=floppy,index=1"] if second_floppy else [])


class Outcome:
    """How one FreeDOS run went. ended: "done" (the batch ran to its end),
    "time limit" (QEMU was killed) or "reset" (the machine reset or
    stopped before the batch's end)."""

    def __init__(self) -> None:
        self.ended = "done"
        self.wall_time = 0.0
        self.log = ""
        self.screen_at_end: Optional[bytes] = None
        self.registers_at_end = ""     # the CPU's registers when killed


def kill_group(proc: subprocess.Popen) -> None:
    """Kills an emulator started in a process group of its own (DOSBox or
    QEMU), only while it has not been waited for: its pid is then still its
    group's id."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def run(root: Path, drive: Path, batch_name: str, setup: str,
        serial: Mapping[int, str], time_limit: float,
        second_floppy: Optional[Path] = None) -> Outcome:
    """Boots FreeDOS with drive's files on C:, runs batch_name from C:\\ and
    puts what C: holds afterwards back into drive. second_floppy: a 1.44 MB
    image in drive B:. time_limit counts from the moment the batch is
    reached (the boot takes about 2.5 s before). A TCP peer on a serial
    line sees a new connection for each boot tried."""
    floppy = root / "a.img"
    disk = root / "c.img"
    outcome = Outcome()
    log_path = root / "qemu.log"
    debug = root / "debugcon.txt"
    notes = ""
    for attempt in range(1, BOOT_ATTEMPTS + 1):
        make_boot_floppy(floppy, setup, batch_name)
        make_hard_disk(disk, drive)
        if debug.exists():
            debug.unlink()
        command = qemu_command(root, floppy, disk, serial, second_floppy)
        status, over = _run_qemu(command, root, log_path, debug, time_limit, outcome)
        if over:
            break
        last_row = [row for row in (outcome.screen_at_end or b"").split(b"\r\n") if row.strip()]
        notes += (f"boot {attempt} did not reach the batch in {BOOT_LIMIT:.0f} s; the screen's "
                  f"last line: {last_row[-1].decode('cp437').strip() if last_row else '(none)'}\n")
    outcome.log = notes + log_path.read_text(errors="replace")
    if outcome.ended == "time limit" and outcome.registers_at_end:
        outcome.log += "--- registers at the time limit ---\n" + outcome.registers_at_end + "\n"
    if debug.is_file() and debug.stat().st_size > len(BOOT_MARK):
        outcome.log += "--- debug console ---\n" + debug.read_text(errors="replace")
    if status == 0:
        # -no-reboot: a reset (a triple fault, a program's jump to the BIOS)
        # ends QEMU with status 0.
        outcome.ended = "reset"
    elif status is not None and status != BATCH_DONE_STATUS:
        raise FreeDosError(f"QEMU ended with status {status}:\n{outcome.log}")
    for path in list(drive.iterdir()):
        if path.is_dir():
            shutil.rmtree(path)
        else:
            path.unlink()
    read_hard_disk(disk, drive)
    return outcome


def _run_qemu(command: List[str], root: Path, log_path: Path, debug: Path, time_limit: float,
              outcome: Outcome) -> Tuple[Optional[int], bool]:
    """One boot: (QEMU's exit status or None when killed, whether it is
    over: False for a boot to try again). Kills QEMU time_limit seconds
    after the batch was reached, or at BOOT_LIMIT if it was not by then."""
    with open(log_path, "wb") as log:
        start = time.monotonic()
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, cwd=root, start_new_session=True)
        booted_at: Optional[float] = None
        hung_at_boot = False
        status: Optional[int] = None
        try:
            while True:
                elapsed = time.monotonic() - start
                if booted_at is None and debug.is_file() and debug.read_bytes().startswith(BOOT_MARK):
                    booted_at = elapsed
                booted = booted_at is not None
                limit = booted_at + time_limit if booted_at is not None else BOOT_LIMIT
                if elapsed >= limit:
                    hung_at_boot = not booted
                    outcome.ended = "time limit"
                    outcome.screen_at_end = read_text_screen(root / "monitor.sock")
                    outcome.registers_at_end = read_registers(root / "monitor.sock")
                    kill_group(proc)
                    break
                try:
                    status = proc.wait(timeout=min(0.05, limit - elapsed) if not booted
                                       else limit - elapsed)
                    outcome.ended = "done"
                    outcome.screen_at_end = None
                    break
                except subprocess.TimeoutExpired:
                    continue
        except BaseException:
            kill_group(proc)
            raise
        outcome.wall_time = time.monotonic() - start
    return status, not hung_at_boot


def main() -> int:
    """Says whether the FreeDOS tests run here, and with which files."""
    reason = missing()
    if reason:
        print(f"FreeDOS tests: SKIPPED, {reason}")
    else:
        print(f"FreeDOS tests: run, with the FreeDOS files of {freedos_dir()}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
