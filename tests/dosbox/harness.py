#!/usr/bin/env python3
"""Runs one DOS program headless on one of two machines and collects what it
did: DOSBox 0.74 (its own built-in DOS), or QEMU booting FreeDOS (a real
kernel and shell, with a memory setup: none, HIMEMX or JEMMEX; freedos.py).

A run gets a temporary directory that becomes C: (DOSBox mounts it; for
FreeDOS it is copied onto a hard disk image and back), the programs and
files it needs copied there, and a RUN.BAT that runs the setup commands,
then the program (standard output redirected to STDOUT.TXT), then an IF
ERRORLEVEL chain that writes the exit code to EXITCODE.TXT, then the batch
lines given to run after it, and optionally SCRDUMP to copy the text screen
(standard error shows there) to SCREEN.TXT. The emulator has a hard time
limit; on expiry its whole process group is killed. Standard library only.

Tests name the machines they apply to (DosboxTestCase.MACHINES, by default
both) and, for FreeDOS, the memory setups (FREEDOS_SETUPS); harness.main()
runs each test method once on each, reported as e.g.
"test_help (...) [freedos/himemx]". While a test runs, run() and
ModemSimulator() default to its machine.

Library use (tests, benchmarks):

    import harness
    result = harness.run("QVDIAL.EXE", "-H", time_limit=20)
    result.exit_code, result.stdout, result.screen, result.files, result.wall_time

Command line (by hand):

    python3 tests/dosbox/harness.py [options] PROGRAM [ARGUMENT...]

DOS programs are taken from the DOS build directory: $QV_DOS_BUILD, else
<repo>/build/dos. A program that is not there is an error, never a skip.

Stack depths: with $QV_STACK_PROBE naming a host file, each run of a
program whose ELF lies in the build's obj/ runs under STKPROBE.COM, and the
deepest use of its main stack and interrupt stacks (hex bytes) is appended
to that file, e.g. over QVdial's tests:
    QV_STACK_PROBE=/tmp/stacks.txt python3 tests/dosbox/script/test_scripts.py
"""

from __future__ import annotations

import argparse
import contextlib
import dataclasses
import difflib
import os
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path
from typing import Dict, Iterable, Iterator, List, Mapping, Optional, Sequence, Tuple, Union

sys.path.insert(0, str(Path(__file__).resolve().parent))
import freedos  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
DEFAULT_DOS_DIR = REPO / "build" / "dos"

# Files of the harness itself in C:\; a test must not use these names.
RUN_BAT = "RUN.BAT"
EXIT_FILE = "EXITCODE.TXT"
STDOUT_FILE = "STDOUT.TXT"
SCREEN_FILE = "SCREEN.TXT"
SCREEN_DUMPER = "SCRDUMP.COM"
# A floppy image given to run(): DOSBox mounts it from C:.
FLOPPY_IMAGE = "FLOPPY.IMG"
RESERVED = {RUN_BAT, EXIT_FILE, STDOUT_FILE, SCREEN_FILE, FLOPPY_IMAGE}

DEFAULT_CYCLES = 5000
DEFAULT_TIME_LIMIT = 30.0
# COMMAND.COM keeps at most 127 characters of a command line.
MAX_COMMAND_LINE = 126
# DOSBox's serial1..serial4.
SERIAL_PORTS = (1, 2, 3, 4)
# Stack depths ($QV_STACK_PROBE, see above).
STACK_PROBE = "STKPROBE.COM"
STACK_PROBE_REPORT = "STKPROBE.TXT"


class HarnessError(Exception):
    """The run could not be set up or the emulator could not be started."""


# ---------------------------------------------------------------- machines

DOSBOX = "dosbox"
FREEDOS = "freedos"
MACHINES = (DOSBOX, FREEDOS)
FREEDOS_SETUPS = freedos.SETUP_NAMES     # "none", "himemx", "jemmex"

# The machine that run() and ModemSimulator() use when not told: the one of
# the test that runs now (tests of a file run one after another; helper
# threads of a test see it too).
_current: Tuple[str, str] = (DOSBOX, "none")


def current_machine() -> Tuple[str, str]:
    """(machine, FreeDOS memory setup) that runs take by default."""
    return _current


@contextlib.contextmanager
def on_machine(machine: str, setup: str = "none") -> Iterator[None]:
    """Runs inside the with block default to this machine and setup."""
    global _current
    check_machine(machine, setup)
    before = _current
    _current = (machine, setup)
    try:
        yield
    finally:
        _current = before


def check_machine(machine: str, setup: Optional[str] = None) -> None:
    if machine not in MACHINES:
        raise HarnessError(f"machine {machine!r}: one of {', '.join(MACHINES)}")
    if setup is not None and setup not in FREEDOS_SETUPS:
        raise HarnessError(f"FreeDOS memory setup {setup!r}: one of {', '.join(FREEDOS_SETUPS)}")


def floppy_drive(machine: Optional[str] = None) -> str:
    """The drive letter of a floppy image given to run(floppy=...): A: on
    DOSBox (IMGMOUNT), B: on FreeDOS, which boots from A:."""
    return "A" if (machine or current_machine()[0]) == DOSBOX else "B"


def freedos_missing() -> Optional[str]:
    """Why FreeDOS runs cannot be made here ($QV_FREEDOS, else
    ../shared/freedos), or None when they can."""
    return freedos.missing()


# ---------------------------------------------------------------- locations

def dos_build_dir(dos_dir: Union[str, Path, None] = None) -> Path:
    if dos_dir is not None:
        return Path(dos_dir)
    env = os.environ.get("QV_DOS_BUILD")
    return Path(env) if env else DEFAULT_DOS_DIR


def find_program(name: str, dos_dir: Union[str, Path, None] = None) -> Path:
    """Path of a DOS program of the build; raises when it is missing."""
    base = dos_build_dir(dos_dir)
    # Programs in the folder itself, the DOS test programs in tests/.
    for folder in (base, base / "tests"):
        for candidate in (folder / name, folder / name.upper(), folder / name.lower()):
            if candidate.is_file():
                return candidate
    raise HarnessError(
        f"DOS program {name} not found in {base}: build it first (make dos)")


def find_dosbox() -> str:
    path = shutil.which("dosbox")
    if not path:
        raise HarnessError("dosbox is not installed: run tools/install-deps.sh")
    return path


# ---------------------------------------------------------------- serial lines

def free_tcp_port() -> int:
    """A loopback TCP port that was free a moment ago, for a DOSBox that
    listens itself (nullmodem without server:, softmodem listenport:)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _options(opts: Mapping[str, object]) -> str:
    return "".join(f" {key}:{value}" for key, value in opts.items())


def serial_disabled() -> str:
    return "disabled"


def serial_nullmodem_to(port: int, **opts: object) -> str:
    """COM line to a peer that already listens on 127.0.0.1:port. DOSBox
    tries to connect once, at start. opts: transparent=1, rxdelay=20 ..."""
    return f"nullmodem server:127.0.0.1 port:{port}{_options(opts)}"


def serial_nullmodem_listening(port: int, **opts: object) -> str:
    """COM line on which DOSBox listens for a peer on TCP port."""
    return f"nullmodem port:{port}{_options(opts)}"


def serial_softmodem(listenport: int) -> str:
    """DOSBox's own Hayes modem emulation, answering calls on listenport."""
    return f"modem listenport:{listenport}"


class TcpPeer:
    """A loopback TCP listener for DOSBox's nullmodem to connect to. It
    records every byte it receives and can send bytes back; a peer that never
    sends is a silent line. Use as a context manager."""

    def __init__(self) -> None:
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        self.port: int = self._server.getsockname()[1]
        self._lock = threading.Lock()
        self._received = bytearray()
        self._conn: Optional[socket.socket] = None
        self._connected = threading.Event()
        self._closed = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        # A FreeDOS run whose boot is tried again connects again: the new
        # connection takes the old one's place.
        while not self._closed:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            old, self._conn = self._conn, conn
            if old is not None:
                old.close()
            self._connected.set()
            while True:
                try:
                    data = conn.recv(4096)
                except OSError:
                    break
                if not data:
                    break
                with self._lock:
                    self._received += data

    @property
    def received(self) -> bytes:
        with self._lock:
            return bytes(self._received)

    def wait_connected(self, timeout: float) -> bool:
        return self._connected.wait(timeout)

    def send(self, data: bytes) -> None:
        if self._conn is None:
            raise HarnessError("the peer has no connection yet")
        self._conn.sendall(data)

    def send_at_line_rate(self, data: bytes, bits_per_second: int) -> None:
        """Sends data at bits_per_second / 10 bytes a second, for QEMU's raw
        line, which hands bytes in as fast as the program reads them."""
        start = time.monotonic()
        sent = 0
        while sent < len(data):
            due = min(len(data), 1 + int((time.monotonic() - start) * bits_per_second / 10))
            if due > sent:
                self.send(data[sent:due])
                sent = due
            else:
                time.sleep(0.001)

    def close(self) -> None:
        if self._closed:
            return
        self._closed = True
        for sock in (self._conn, self._server):
            if sock is not None:
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                sock.close()
        self._thread.join(timeout=2)

    def __enter__(self) -> "TcpPeer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def modemsim_path() -> Path:
    """The modem simulator program of the host build; raises when missing."""
    env = os.environ.get("QV_MODEMSIM")
    path = Path(env) if env else REPO / "build" / "host" / "tools" / "qvmodemsim"
    if not path.is_file():
        raise HarnessError(f"modem simulator {path} not found: build it first (make host)")
    return path


class ModemSimulator:
    """The project's Hayes modem simulator (qvmodemsim) on a free loopback
    port, for one run: give serial={1: sim.serial_line()}. It serves one
    connection; close() (or leaving the with block) ends it.

    scenario: the scenario file's text, or a host path to one. idle_timeout:
    the simulator ends after that many seconds without traffic once its modem
    has nothing scheduled; a ring-in or result still to come keeps it.
    machine: the run's machine (default: the current test's). DOSBox's line
    speaks nullmodem escapes; QEMU's is raw bytes, taken as fast as the
    program reads them, so for FreeDOS the simulator sends at line_rate
    bit/s (default 2400, the setup file's usual speed)."""

    START_TIMEOUT = 10.0
    DEFAULT_LINE_RATE = 2400

    def __init__(self, scenario: Union[str, Path, None] = None, idle_timeout: int = 120,
                 machine: Optional[str] = None, line_rate: Optional[int] = None) -> None:
        self.machine = machine or current_machine()[0]
        check_machine(self.machine)
        self._dir = Path(tempfile.mkdtemp(prefix="qvmodemsim-"))
        self.log_path = self._dir / "modem.log"
        command = [str(modemsim_path()), "--port", "0",
                   "--idle-timeout", str(idle_timeout), "--log", str(self.log_path)]
        if self.machine == FREEDOS:
            # Not --once: a boot tried again connects again, to a fresh modem.
            command += ["--raw", "--line-rate", str(line_rate or self.DEFAULT_LINE_RATE)]
        else:
            command += ["--once"]
        if scenario is not None:
            if isinstance(scenario, Path):
                scenario_path = scenario
            else:
                scenario_path = self._dir / "calls.scn"
                scenario_path.write_text(scenario)
            command += ["--scenario", str(scenario_path)]
        self._proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, start_new_session=True)
        self._ended = False
        self._final_log = ""
        try:
            self.port = self._read_port()
        except BaseException:
            self.close()
            raise

    def _read_port(self) -> int:
        assert self._proc.stdout is not None
        ready = selectors.DefaultSelector()
        ready.register(self._proc.stdout, selectors.EVENT_READ)
        line = b""
        deadline = time.monotonic() + self.START_TIMEOUT
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not ready.select(left):
                raise HarnessError("the modem simulator did not report its port")
            chunk = os.read(self._proc.stdout.fileno(), 1)
            if not chunk:
                errors = self._proc.stderr.read().decode(errors="replace") if self._proc.stderr else ""
                raise HarnessError(f"the modem simulator ended at start: {errors.strip()}")
            line += chunk
        if not line.strip().isdigit():
            raise HarnessError(f"the modem simulator printed {line!r} in place of its port")
        return int(line)

    def serial_line(self, **opts: object) -> str:
        return serial_nullmodem_to(self.port, transparent=0, **opts)

    def log_text(self) -> str:
        """The simulator's log of both directions; kept after close()."""
        if self._ended:
            return self._final_log
        return self.log_path.read_text(errors="replace") if self.log_path.exists() else ""

    def close(self) -> None:
        if self._ended:
            return
        self._ended = True
        if self._proc.poll() is None:
            self._proc.terminate()
            try:
                self._proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                freedos.kill_group(self._proc)
        for stream in (self._proc.stdout, self._proc.stderr):
            if stream is not None:
                stream.close()
        self._final_log = self.log_path.read_text(errors="replace") if self.log_path.exists() else ""
        shutil.rmtree(self._dir, ignore_errors=True)

    def __enter__(self) -> "ModemSimulator":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def strip_line_states(data: bytes) -> bytes:
    """Data bytes of a non-transparent nullmodem stream: DOSBox sends line
    states as FF xx and a data byte FFh as FF FF."""
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == 0xFF and i + 1 < len(data):
            if data[i + 1] == 0xFF:
                out.append(0xFF)
            i += 2
            continue
        out.append(data[i])
        i += 1
    return bytes(out)


# ---------------------------------------------------------------- batch file

def errorlevel_chain(out_file: str) -> List[str]:
    """Batch lines that write ERRORLEVEL (0..255) in decimal to out_file.

    Digit by digit through environment variables H, T, O. DOSBox reads the
    number after IF ERRORLEVEL into a byte, so 260 would compare as 4: the
    guards keep every tested number at 255 or below."""
    lines = ["SET H=", "SET T=", "SET O=",
             "IF ERRORLEVEL 100 SET H=1",
             "IF ERRORLEVEL 200 SET H=2",
             "IF ERRORLEVEL 100 SET T=0"]
    for t in range(1, 10):
        guard = "IF NOT ERRORLEVEL 200 " if t > 5 else ""
        lines.append(f"{guard}IF ERRORLEVEL %H%{t}0 SET T={t}")
    for o in range(10):
        guard = "IF NOT ERRORLEVEL 250 " if o > 5 else ""
        lines.append(f"{guard}IF ERRORLEVEL %H%%T%{o} SET O={o}")
    lines.append(f"ECHO %H%%T%%O%>{out_file}")
    lines += ["SET H=", "SET T=", "SET O="]
    return lines


def _batch_word(text: str) -> str:
    # A batch file reads %x% as a variable; %% is a literal percent sign.
    return text.replace("%", "%%")


def command_line(program: str, args: Sequence[str]) -> str:
    line = " ".join([program] + [_batch_word(a) for a in args])
    for ch in "<>|\r\n":
        if any(ch in a for a in args):
            raise HarnessError(f"argument with {ch!r} cannot pass through a batch file")
    if len(line) > MAX_COMMAND_LINE:
        raise HarnessError(f"command line longer than {MAX_COMMAND_LINE} characters: {line}")
    return line


def check_setup_line(line: str) -> None:
    """A program started by a setup line gets at most 126 characters of its
    command line too; DOS cuts a longer one without a word, and a cut key
    schedule leaves the run waiting until its time limit."""
    if not _first_word(line).upper().endswith((".COM", ".EXE")):
        return
    command = line.split(">")[0].split("<")[0].split("|")[0].rstrip()
    if len(command) > MAX_COMMAND_LINE:
        raise HarnessError(f"setup command longer than {MAX_COMMAND_LINE} characters: {command}")


def make_batch(program: str, args: Sequence[str], setup: Sequence[str],
               capture_stdout: bool, capture_screen: bool, after: Sequence[str] = (),
               last: str = "EXIT") -> str:
    """RUN.BAT; last: its last line, which ends the machine's run."""
    for line in list(setup) + list(after):
        check_setup_line(line)
    lines = ["@ECHO OFF"]
    lines += list(setup)
    if capture_screen:
        # After the setup, so that the screen shows only the program.
        lines.append("CLS")
    run_line = command_line(program, args)
    if capture_stdout:
        # No blank before ">": FreeCOM would leave it in the command tail.
        run_line += f"> {STDOUT_FILE}"
    lines.append(run_line)
    lines += errorlevel_chain(EXIT_FILE)
    # After the exit code is kept, before the screen is copied: a line that
    # writes to the screen shows in the copy.
    lines += list(after)
    if capture_screen:
        lines.append(f"{SCREEN_DUMPER} {SCREEN_FILE}")
    lines.append(last)
    return "\r\n".join(lines) + "\r\n"


def stack_ranges(program: str, dos_dir: Union[str, Path, None] = None) -> Optional[str]:
    """STKPROBE's ranges for a program of the build, from the symbols of its
    ELF beside the map: the main stack, and the interrupt stacks when it has
    them. None when the program has no ELF there."""
    elf = dos_build_dir(dos_dir) / "obj" / (Path(_dos_name(program)).name + ".elf")
    if not elf.is_file():
        return None
    symbols = {}
    for line in subprocess.run(["nm", str(elf)], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = parts[0][-4:]
    pairs = [("__stack_limit", "__stack_top"), ("irq_stack_area", "irq_stack_area_end")]
    found = [f"{symbols[lo]} {symbols[hi]}" for lo, hi in pairs if lo in symbols and hi in symbols]
    return " ".join(found) if found else None


# ---------------------------------------------------------------- configuration

def cycles_setting(cycles: Union[int, str]) -> str:
    """cycles=fixed N for a number; "auto" is DOSBox's default (3000 cycles
    a millisecond for a real-mode program)."""
    if cycles == "auto":
        return "auto"
    if isinstance(cycles, str) and not cycles.isdigit():
        raise HarnessError(f"cycles must be a number or auto, not {cycles!r}")
    return f"fixed {int(cycles)}"


def make_config(cycles: Union[int, str], serial: Mapping[int, str]) -> str:
    for n in serial:
        if n not in SERIAL_PORTS:
            raise HarnessError(f"DOSBox has serial1 to serial4, not serial{n}")
    serial_lines = "\n".join(
        f"serial{n}={serial.get(n, 'disabled')}" for n in SERIAL_PORTS)
    return f"""\
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false

[dosbox]
machine=svga_s3
memsize=16

[render]
frameskip=0
aspect=false

[cpu]
core=normal
cputype=auto
cycles={cycles_setting(cycles)}

[mixer]
nosound=true

[midi]
mpu401=none
mididevice=none

[sblaster]
sbtype=none
oplmode=none

[gus]
gus=false

[speaker]
pcspeaker=false
tandy=off
disney=false

[joystick]
joysticktype=none

[serial]
{serial_lines}

[dos]
xms=true
ems=true
umb=true
keyboardlayout=none

[ipx]
ipx=false

[autoexec]
"""


# ---------------------------------------------------------------- running

@dataclasses.dataclass
class RunResult:
    exit_code: Optional[int]     # None when the program never returned
    stdout: Optional[bytes]      # bytes of the redirected standard output
    screen: Optional[bytes]      # SCRDUMP's copy of the text screen
    files: Dict[str, bytes]      # files created or changed, "SUB/NAME.EXT"
    wall_time: float             # seconds the emulator ran, start to exit
    timed_out: bool
    dosbox_log: str              # the emulator's log (DOSBox's, or QEMU's)
    workdir: Optional[Path]      # kept directory, when asked to keep it
    machine: str = DOSBOX
    freedos_setup: Optional[str] = None   # the memory setup on FreeDOS
    reset: bool = False          # the machine reset before the batch's end
    screen_at_end: Optional[bytes] = None  # FreeDOS: the text screen when killed
    floppy_changed: bool = False  # the floppy image given to run() was written

    @property
    def log(self) -> str:
        return self.dosbox_log

    def machine_name(self) -> str:
        return "DOSBox" if self.machine == DOSBOX else f"FreeDOS ({self.freedos_setup}) in QEMU"

    def describe(self) -> str:
        if self.timed_out:
            state = "time limit reached"
        elif self.reset:
            state = "the machine reset before the batch's end"
        else:
            state = f"exit code {self.exit_code}"
        return f"{state}, {self.machine_name()} ran {self.wall_time:.2f} s"


def _snapshot(root: Path) -> Dict[str, bytes]:
    files = {}
    for path in sorted(root.rglob("*")):
        if path.is_file():
            files[path.relative_to(root).as_posix().upper()] = path.read_bytes()
    return files


def _dos_name(name: str) -> str:
    name = name.replace("\\", "/").strip("/")
    if not name or ".." in name.split("/"):
        raise HarnessError(f"bad file name for C: {name!r}")
    return name.upper()


def _first_word(command: str) -> str:
    return command.split()[0] if command.split() else ""


def run(program: str, *args: str,
        files: Optional[Mapping[str, Union[bytes, str, Path]]] = None,
        setup: Sequence[str] = (),
        after: Sequence[str] = (),
        capture_stdout: bool = True,
        capture_screen: bool = False,
        serial: Optional[Mapping[int, str]] = None,
        cycles: Union[int, str] = DEFAULT_CYCLES,
        time_limit: float = DEFAULT_TIME_LIMIT,
        dos_dir: Union[str, Path, None] = None,
        keep: Optional[bool] = None,
        machine: Optional[str] = None,
        freedos_setup: Optional[str] = None,
        floppy: Optional[Path] = None) -> RunResult:
    """Runs program with args on a fresh machine: machine "dosbox" or
    "freedos" (default: the current test's, see on_machine), FreeDOS with
    memory setup freedos_setup ("none", "himemx", "jemmex").

    files: extra files for C:, name -> bytes, text (written as is) or a host
    path to copy; names may hold directories ("BIN/QVCONFIG.CFG").
    setup: batch lines run before the program; after: batch lines run once
    its exit code is kept (the program's side effects, e.g. what a resident
    program does, can be looked at there). Their first words, and the
    program, when they end in .COM or .EXE and are not among files, are
    copied from the DOS build. serial: {1: serial_nullmodem_to(port), ...}; ports
    not given are disabled (on FreeDOS only lines to a listening TCP peer
    exist). cycles: DOSBox's speed; FreeDOS runs take only the default.
    floppy: a 1.44 MB image in the floppy drive floppy_drive() names, there
    before the setup lines run. time_limit: seconds from DOSBox's start, or
    from FreeDOS's first batch line (its boot, about 2.5 s, comes before).
    keep: leave the directory in place (default: $QV_DOSBOX_KEEP set)."""
    if machine is None:
        machine, default_setup = current_machine()
        freedos_setup = freedos_setup or default_setup
    check_machine(machine, freedos_setup)
    if machine == FREEDOS:
        freedos_setup = freedos_setup or "none"
        reason = freedos.missing()
        if reason:
            raise HarnessError(reason)
        if cycles != DEFAULT_CYCLES:
            raise HarnessError("cycles= is DOSBox's setting: a test that rests on it runs on "
                               "DOSBox only (MACHINES = (\"dosbox\",))")
        dosbox = ""
    else:
        freedos_setup = None
        dosbox = find_dosbox()
    if keep is None:
        keep = bool(os.environ.get("QV_DOSBOX_KEEP"))
    files = dict(files or {})
    if floppy is not None and machine == DOSBOX:
        setup = [f"IMGMOUNT A {FLOPPY_IMAGE} -t floppy"] + list(setup)
    probe_log = os.environ.get("QV_STACK_PROBE")
    probe_ranges = stack_ranges(program, dos_dir) if probe_log else None
    if probe_ranges:
        # Last before the program, so that nothing writes the filled memory
        # first; its report first after, before another program ends.
        setup = list(setup) + [f"{STACK_PROBE} {probe_ranges}"]
        after = [f"{STACK_PROBE} > {STACK_PROBE_REPORT}"] + list(after)

    root = Path(tempfile.mkdtemp(prefix="qvdosbox-" if machine == DOSBOX else "qvfreedos-"))
    drive = root / "c"
    drive.mkdir()
    try:
        given = {_dos_name(n) for n in files}
        if given & RESERVED:
            raise HarnessError(f"file names reserved by the harness: {sorted(given & RESERVED)}")
        needed = [program] + [_first_word(s) for s in list(setup) + list(after)]
        if capture_screen:
            needed.append(SCREEN_DUMPER)
        for name in needed:
            dos = _dos_name(name) if name else ""
            if dos.endswith((".COM", ".EXE")) and dos not in given:
                # A program named with a path (\TOOL.COM, to run it from
                # another current directory) comes from the build all the same.
                (drive / dos).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(find_program(dos.split("/")[-1], dos_dir), drive / dos)
                given.add(dos)
        for name, content in files.items():
            target = drive / _dos_name(name)
            target.parent.mkdir(parents=True, exist_ok=True)
            if isinstance(content, Path):
                shutil.copyfile(content, target)
            elif isinstance(content, str):
                target.write_bytes(content.encode("latin-1"))
            else:
                target.write_bytes(bytes(content))
        floppy_copy = None
        if floppy is not None:
            floppy_copy = drive / FLOPPY_IMAGE if machine == DOSBOX else root / "b.img"
            shutil.copyfile(floppy, floppy_copy)
        last = "EXIT" if machine == DOSBOX else freedos.EXIT_LINE
        (drive / RUN_BAT).write_bytes(
            make_batch(program, args, setup, capture_stdout, capture_screen, after, last)
            .encode("latin-1"))
        before = _snapshot(drive)
        reset = False
        screen_at_end = None
        if machine == FREEDOS:
            try:
                outcome = freedos.run(root, drive, RUN_BAT, freedos_setup, serial or {}, time_limit,
                                      floppy_copy)
            except freedos.FreeDosError as error:
                raise HarnessError(str(error)) from None
            timed_out = outcome.ended == "time limit"
            reset = outcome.ended == "reset"
            wall = outcome.wall_time
            emulator_log = outcome.log
            screen_at_end = outcome.screen_at_end
        else:
            timed_out, wall, emulator_log = _run_dosbox(dosbox, root, drive, cycles, serial or {},
                                                        time_limit)
        left = _snapshot(drive)
        floppy_changed = floppy_copy is not None and (
            not floppy_copy.is_file() or floppy_copy.read_bytes() != Path(floppy).read_bytes())
        exit_code = None
        if not timed_out and EXIT_FILE in left:
            text = left[EXIT_FILE].strip()
            exit_code = int(text) if text.isdigit() else None
        changed = {name: data for name, data in left.items()
                   if name not in RESERVED and before.get(name) != data}
        if probe_ranges:
            report = changed.pop(STACK_PROBE_REPORT, b"(no report)").decode("latin-1")
            with open(probe_log, "a") as log:
                log.write(f"{command_line(program, args)}\n{report.replace(chr(13), '')}")
        return RunResult(
            exit_code=exit_code,
            stdout=left.get(STDOUT_FILE) if capture_stdout else None,
            screen=left.get(SCREEN_FILE) if capture_screen else None,
            files=changed,
            wall_time=wall,
            timed_out=timed_out,
            dosbox_log=emulator_log,
            workdir=root if keep else None,
            machine=machine,
            freedos_setup=freedos_setup,
            reset=reset,
            screen_at_end=screen_at_end,
            floppy_changed=floppy_changed)
    finally:
        if keep:
            print(f"harness: kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


def _run_dosbox(dosbox: str, root: Path, drive: Path, cycles: Union[int, str],
                serial: Mapping[int, str], time_limit: float) -> Tuple[bool, float, str]:
    """DOSBox with drive mounted as C: runs RUN.BAT; (timed out, wall time, log)."""
    conf = root / "dosbox.conf"
    conf.write_text(make_config(cycles, serial))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    log_path = root / "dosbox.log"
    timed_out = False
    with open(log_path, "wb") as log:
        start = time.monotonic()
        proc = subprocess.Popen(
            [dosbox, "-conf", str(conf), "-c", f"mount c \"{drive}\"",
             "-c", "c:", "-c", RUN_BAT, "-c", "exit"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            env=env, cwd=root, start_new_session=True)
        try:
            proc.wait(timeout=time_limit)
        except subprocess.TimeoutExpired:
            timed_out = True
            freedos.kill_group(proc)
        except BaseException:
            freedos.kill_group(proc)
            raise
        wall = time.monotonic() - start

    if not log_path.is_file():
        raise HarnessError(f"{root} was removed during the run by another process")
    return timed_out, wall, log_path.read_text(errors="replace")


# ---------------------------------------------------------------- comparing

def screen_lines(screen: bytes) -> List[str]:
    """The dumped screen as rows without trailing blanks, trailing empty
    rows dropped."""
    rows = [row.rstrip() for row in screen.decode("cp437").replace("\r\n", "\n").split("\n")]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def text_diff(expected: bytes, actual: bytes, what: str = "output") -> str:
    """A unified diff that shows line ends and control characters."""
    def lines(data: bytes) -> List[str]:
        return [repr(line)[2:-1] for line in data.splitlines(keepends=True)]
    return "\n".join(difflib.unified_diff(
        lines(expected), lines(actual), f"expected {what}", f"actual {what}", lineterm=""))


class DosboxTestCase(unittest.TestCase):
    """Base for the end-to-end test files: run_dos() on the test's machine
    and comparisons with clear diffs.

    MACHINES: the machines the class's tests apply to; by default a test of
    the programs' behaviour runs on both. A test that rests on one
    emulator's features (DOSBox's cycles=, IMGMOUNT, its nullmodem line
    states, its soft modem; QEMU's fixed modem status B0h) names only that
    one, with a comment why. FREEDOS_SETUPS: the FreeDOS memory setups it
    runs in ("none", "himemx", "jemmex"). harness.main() makes one run of
    each test method per machine and setup: self.machine and
    self.freedos_setup say which."""

    maxDiff = None
    MACHINES: Sequence[str] = MACHINES
    FREEDOS_SETUPS: Sequence[str] = ("none",)

    # Set on each test's copy by the loader; None: not expanded, DOSBox.
    machine: Optional[str] = None
    freedos_setup: Optional[str] = None

    def machine_label(self) -> str:
        machine = self.machine or DOSBOX
        return f"{FREEDOS}/{self.freedos_setup}" if machine == FREEDOS else machine

    def id(self) -> str:
        return f"{super().id()}[{self.machine_label()}]"

    def __str__(self) -> str:
        return f"{super().__str__()} [{self.machine_label()}]"

    def __eq__(self, other: object) -> bool:
        return (super().__eq__(other) and isinstance(other, DosboxTestCase)
                and (self.machine, self.freedos_setup) == (other.machine, other.freedos_setup))

    def __hash__(self) -> int:
        return hash((super().__hash__(), self.machine, self.freedos_setup))

    def on_freedos(self) -> bool:
        return self.machine == FREEDOS

    def run(self, result=None):  # type: ignore[override]
        machine = self.machine or DOSBOX
        setup = self.freedos_setup or "none"
        if machine == FREEDOS:
            reason = freedos.missing()
            if reason:
                method = getattr(self, self._testMethodName)
                setattr(self, self._testMethodName, unittest.skip(reason)(method))
        with on_machine(machine, setup):
            return super().run(result)

    def run_dos(self, program: str, *args: str, **kwargs: object) -> RunResult:
        result = run(program, *args, **kwargs)  # type: ignore[arg-type]
        if result.timed_out or result.reset:
            at_end = ""
            if result.screen_at_end is not None:
                at_end = "\nscreen at the end:\n" + "\n".join(screen_lines(result.screen_at_end))
            self.fail(f"{program} {' '.join(args)}: {result.describe()}\n"
                      f"{result.machine_name()} log:\n{result.dosbox_log}{at_end}")
        return result

    def assertBytesEqual(self, expected: bytes, actual: Optional[bytes], what: str = "output") -> None:
        if actual is None:
            self.fail(f"no {what} was written")
        if expected != actual:
            self.fail(f"{what} differs:\n{text_diff(expected, actual, what)}")

    def assertExitCode(self, result: RunResult, code: int) -> None:
        if result.exit_code != code:
            self.fail(f"expected exit code {code}, got {result.describe()}\n"
                      f"stdout: {result.stdout!r}\nscreen: {result.screen!r}")


# The machines and setups main() runs: all that a class names, or those
# chosen by --machine/--setup or $QV_MACHINE/$QV_FREEDOS_SETUP.
_selected_machines: Optional[Sequence[str]] = None
_selected_setups: Optional[Sequence[str]] = None


def machines(*names: str, setups: Optional[Sequence[str]] = None):
    """Decorator of one test method: the machines (and FreeDOS setups) it
    runs on, in place of its class's MACHINES (and FREEDOS_SETUPS), e.g.
    @harness.machines("dosbox") over a test of DOSBox's line states."""
    for name in names:
        check_machine(name)

    def mark(method):
        method.MACHINES = tuple(names)
        if setups is not None:
            method.FREEDOS_SETUPS = tuple(setups)
        return method
    return mark


def machine_runs(cls: type, method_name: Optional[str] = None) -> List[Tuple[str, Optional[str]]]:
    """(machine, setup) pairs a test class (or one of its methods) runs on,
    before any selection."""
    method = getattr(cls, method_name, None) if method_name else None
    runs: List[Tuple[str, Optional[str]]] = []
    for machine in getattr(method, "MACHINES", getattr(cls, "MACHINES", MACHINES)):
        check_machine(machine)
        if machine == FREEDOS:
            for setup in getattr(method, "FREEDOS_SETUPS", getattr(cls, "FREEDOS_SETUPS", ("none",))):
                check_machine(machine, setup)
                runs.append((machine, setup))
        else:
            runs.append((machine, None))
    return runs


def _expand(test: unittest.TestCase) -> List[unittest.TestCase]:
    if not isinstance(test, DosboxTestCase) or test.machine is not None:
        return [test]
    copies = []
    for machine, setup in machine_runs(type(test), test._testMethodName):
        if _selected_machines is not None and machine not in _selected_machines:
            continue
        if setup is not None and _selected_setups is not None and setup not in _selected_setups:
            continue
        copy = type(test)(test._testMethodName)
        copy.machine, copy.freedos_setup = machine, setup
        copies.append(copy)
    return copies


class MachineLoader(unittest.TestLoader):
    """Loads each test of a DosboxTestCase once per machine and setup."""

    def _expand_suite(self, suite: unittest.TestSuite) -> unittest.TestSuite:
        out = self.suiteClass()
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                out.addTest(self._expand_suite(test))
            else:
                out.addTests(_expand(test))
        return out

    def loadTestsFromTestCase(self, testCaseClass):  # type: ignore[override]
        suite = super().loadTestsFromTestCase(testCaseClass)
        if not issubclass(testCaseClass, DosboxTestCase):
            return suite
        # Machine by machine: each machine's runs together.
        tests = list(self._expand_suite(suite))
        order = {run: n for n, run in enumerate([(DOSBOX, None)] + [
            (FREEDOS, setup) for setup in FREEDOS_SETUPS])}
        tests.sort(key=lambda t: order.get((t.machine, t.freedos_setup), 0))
        return self.suiteClass(tests)

    def loadTestsFromName(self, name, module=None):  # type: ignore[override]
        return self._expand_suite(super().loadTestsFromName(name, module))


SKIP_STATUS = 77   # ctest's SKIP_RETURN_CODE for the FreeDOS tests


def main() -> None:
    """Entry of a test file. Options before unittest's own:
    --machine dosbox|freedos (repeatable; default both, or $QV_MACHINE),
    --setup none|himemx|jemmex (repeatable; default the class's, or
    $QV_FREEDOS_SETUP), --list-runs (print the machine/setup pairs of the
    file's tests and end). When only FreeDOS is chosen and its files are
    absent, says so and ends with status 77 (skipped)."""
    global _selected_machines, _selected_setups
    parser = argparse.ArgumentParser(add_help=False, allow_abbrev=False)
    parser.add_argument("--machine", action="append", choices=MACHINES)
    parser.add_argument("--setup", action="append", choices=FREEDOS_SETUPS)
    parser.add_argument("--list-runs", action="store_true")
    opts, rest = parser.parse_known_args(sys.argv[1:])
    machines = opts.machine or [m for m in os.environ.get("QV_MACHINE", "").split(",") if m]
    setups = opts.setup or [s for s in os.environ.get("QV_FREEDOS_SETUP", "").split(",") if s]
    for m in machines:
        check_machine(m)
    for s in setups:
        check_machine(FREEDOS, s)
    _selected_machines = machines or None
    _selected_setups = setups or None
    module = sys.modules["__main__"]
    if opts.list_runs:
        for label in sorted(set(file_runs(module))):
            print(label)
        return
    if _selected_machines == [FREEDOS]:
        reason = freedos.missing()
        if reason:
            print(f"FreeDOS tests skipped: {reason}", file=sys.stderr)
            sys.exit(SKIP_STATUS)
    named = [arg for arg in rest if not arg.startswith("-")]
    if not named and (_selected_machines or _selected_setups) and not any(
            True for _ in _tests_of(MachineLoader().loadTestsFromModule(module))):
        print(f"no test of this file runs on {', '.join(machines or MACHINES)}"
              f"{' in ' + ', '.join(setups) if setups else ''}: its runs are "
              f"{', '.join(sorted(set(file_runs(module))))}", file=sys.stderr)
        sys.exit(SKIP_STATUS)
    unittest.main(module=module, argv=[sys.argv[0]] + rest, testLoader=MachineLoader(), verbosity=2)


def _tests_of(suite: unittest.TestSuite) -> Iterator[unittest.TestCase]:
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _tests_of(test)
        else:
            yield test


def file_runs(module: object) -> List[str]:
    """'dosbox' and 'freedos/SETUP' labels of the runs a test module's
    classes make."""
    labels = []
    for value in vars(module).values():
        if isinstance(value, type) and issubclass(value, DosboxTestCase) and value is not DosboxTestCase:
            for method_name in unittest.TestLoader().getTestCaseNames(value):
                for machine, setup in machine_runs(value, method_name):
                    labels.append(machine if setup is None else f"{machine}/{setup}")
    return labels


# ---------------------------------------------------------------- command line

def _parse_serial(text: str) -> tuple:
    number, _, line = text.partition("=")
    if not number.isdigit() or not line:
        raise argparse.ArgumentTypeError("expected N=LINE, e.g. 1=modem listenport:7023")
    return int(number), line


def _cli(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        description="Run one DOS program headless in DOSBox or FreeDOS and show what it did.",
        epilog="Exit status: the program's exit code; 124 when the time limit ended "
               "the run; 125 when the run could not be set up.")
    parser.add_argument("program", help="program of the DOS build, e.g. QVDIAL.EXE")
    parser.add_argument("args", nargs=argparse.REMAINDER, help="its arguments")
    parser.add_argument("--dos-dir", help="DOS build directory (default $QV_DOS_BUILD or build/dos)")
    parser.add_argument("--file", action="append", default=[], metavar="DOSNAME=HOSTPATH",
                        help="copy a host file to C:")
    parser.add_argument("--setup", action="append", default=[], metavar="COMMAND",
                        help="batch line run before the program (e.g. SETCLOCK.COM ...)")
    parser.add_argument("--after", action="append", default=[], metavar="COMMAND",
                        help="batch line run after the program's exit code is kept")
    parser.add_argument("--show-file", action="append", default=[], metavar="DOSNAME",
                        help="print this file of C: as the run left it, as text")
    parser.add_argument("--screen", action="store_true", help="dump the text screen after the run")
    parser.add_argument("--no-redirect", action="store_true",
                        help="leave standard output on the screen (implies --screen)")
    parser.add_argument("--serial", action="append", default=[], type=_parse_serial,
                        metavar="N=LINE", help="DOSBox serialN line, e.g. 1=nullmodem server:127.0.0.1 port:7000")
    parser.add_argument("--modem-sim", metavar="SCENARIO",
                        help="put the modem simulator on COM1, with this scenario file "
                             "('-' for none); a fresh one for each run")
    parser.add_argument("--modem-log", action="store_true",
                        help="show the modem simulator's log of the last run")
    parser.add_argument("--machine", choices=MACHINES, default=DOSBOX,
                        help="DOSBox, or QEMU booting FreeDOS (files in $QV_FREEDOS or ../shared/freedos)")
    parser.add_argument("--setup-memory", dest="freedos_setup", choices=FREEDOS_SETUPS, default="none",
                        help="FreeDOS's memory setup: none, HIMEMX (XMS) or JEMMEX (XMS, EMS, upper memory)")
    parser.add_argument("--line-rate", type=int, default=None,
                        help="FreeDOS: bit/s at which the modem simulator sends (default 2400)")
    parser.add_argument("--cycles", default=DEFAULT_CYCLES, help="DOSBox: cycles=fixed N, or auto")
    parser.add_argument("--time-limit", type=float, default=DEFAULT_TIME_LIMIT)
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--repeat", type=int, default=1, help="run N times and report each wall time")
    opts = parser.parse_args(argv)

    files: Dict[str, Union[bytes, str, Path]] = {}
    for item in opts.file:
        name, sep, host = item.partition("=")
        if not sep:
            parser.error(f"--file {item}: expected DOSNAME=HOSTPATH")
        files[name] = Path(host)
    screen = opts.screen or opts.no_redirect
    cycles = opts.cycles if opts.cycles == "auto" else int(opts.cycles) if str(opts.cycles).isdigit() else opts.cycles

    def one_run() -> RunResult:
        serial = dict(opts.serial)
        if opts.modem_sim is None:
            return run(opts.program, *opts.args, files=files, setup=opts.setup, after=opts.after,
                       capture_stdout=not opts.no_redirect, capture_screen=screen,
                       serial=serial, cycles=cycles, time_limit=opts.time_limit,
                       dos_dir=opts.dos_dir, keep=opts.keep, machine=opts.machine,
                       freedos_setup=opts.freedos_setup)
        scenario = None if opts.modem_sim == "-" else Path(opts.modem_sim)
        with ModemSimulator(scenario, machine=opts.machine, line_rate=opts.line_rate) as modem:
            serial[1] = modem.serial_line()
            try:
                return run(opts.program, *opts.args, files=files, setup=opts.setup, after=opts.after,
                           capture_stdout=not opts.no_redirect, capture_screen=screen,
                           serial=serial, cycles=cycles, time_limit=opts.time_limit,
                           dos_dir=opts.dos_dir, keep=opts.keep, machine=opts.machine,
                           freedos_setup=opts.freedos_setup)
            finally:
                modem.close()
                modem_logs.append(modem.log_text())

    modem_logs: List[str] = []
    try:
        results = [one_run() for _ in range(max(1, opts.repeat))]
    except HarnessError as error:
        print(f"harness: {error}", file=sys.stderr)
        return 125
    result = results[-1]
    out = sys.stdout
    if opts.modem_log and modem_logs:
        out.write("--- modem simulator log ---\n")
        out.write(modem_logs[-1])
    if result.stdout is not None:
        out.write("--- standard output ---\n")
        out.write(result.stdout.decode("cp437").replace("\r\n", "\n"))
        out.write("\n")
    if result.screen is not None:
        out.write("--- screen ---\n")
        out.write("\n".join(screen_lines(result.screen)) + "\n")
    for name in sorted(result.files):
        out.write(f"--- file written: {name} ({len(result.files[name])} bytes)\n")
    for name in opts.show_file:
        data = result.files.get(_dos_name(name))
        out.write(f"--- {_dos_name(name)} ---\n")
        out.write(data.decode("cp437").replace("\r\n", "\n") if data is not None else "(not written)\n")
    for n, r in enumerate(results, 1):
        label = f"run {n}: " if len(results) > 1 else ""
        out.write(f"--- {label}{r.describe()}\n")
    if result.timed_out:
        return 124
    return result.exit_code if result.exit_code is not None else 125


if __name__ == "__main__":
    sys.exit(_cli())
