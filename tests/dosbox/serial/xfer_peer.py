"""The far side of SERXFER's transfers: a loopback TCP peer on DOSBox's
nullmodem (non-transparent: line states travel as FF xx escapes) or on
QEMU's raw serial socket (plain bytes, sent at the line rate), and one run
of SERXFER with it. Used by the serial end-to-end tests and the serial
benchmark."""

from __future__ import annotations

import dataclasses
import sys
import threading
import time
from pathlib import Path
from typing import Dict, List, Optional

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402

READY = b"READY\r\n"
SEED_TO_PC = 1
SEED_FROM_PC = 2
FULL_COUNT = 65536

# Peer to DOSBox line-state bits.
LINE_CTS = 0x01
LINE_DSR = 0x02


def pattern(seed: int, count: int) -> bytes:
    """SERXFER's byte sequence for one direction."""
    out = bytearray(count)
    state = seed
    for i in range(count):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (state >> 16) & 0xFF
    return bytes(out)


def escape(data: bytes) -> bytes:
    """Data as the nullmodem carries it: FFh doubled."""
    return data.replace(b"\xff", b"\xff\xff")


def line_state(cts: bool, dsr: bool = True) -> bytes:
    return bytes([0xFF, (LINE_CTS if cts else 0) | (LINE_DSR if dsr else 0)])


class NullmodemPeer(harness.TcpPeer):
    """A TcpPeer that reads the PC's stream as data bytes, on the current
    test's machine: DOSBox's escapes taken out, QEMU's raw line as it is."""

    def __init__(self) -> None:
        super().__init__()
        self.raw = harness.current_machine()[0] == harness.FREEDOS

    def data(self) -> bytes:
        return self.received if self.raw else harness.strip_line_states(self.received)

    def data_after_ready(self) -> Optional[bytes]:
        data = self.data()
        at = data.find(READY)
        return None if at < 0 else data[at + len(READY):]

    def wait_ready(self, timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.data_after_ready() is not None:
                return True
            time.sleep(0.02)
        return False


@dataclasses.dataclass
class Transfer:
    """What one run showed: SERXFER's report and the peer's view."""
    exit_code: Optional[int]
    report: Dict[str, str]
    stdout: str
    from_pc: bytes                 # data bytes the peer got after READY
    notes: List[str]               # what the peer script saw on the way
    wall_time: float

    def number(self, key: str) -> int:
        return int(self.report[key])


def parse_report(stdout: str) -> Dict[str, str]:
    report = {}
    for line in stdout.splitlines():
        if line.startswith("dump:"):
            continue
        for item in line.split():
            key, sep, value = item.partition("=")
            if sep:
                report[key] = value
    return report


def _feed_to_pc(peer: NullmodemPeer, count: int, rate: int) -> None:
    if peer.raw:
        peer.send_at_line_rate(pattern(SEED_TO_PC, count), rate)
        return
    data = escape(pattern(SEED_TO_PC, count))
    step = 4096
    for at in range(0, len(data), step):
        peer.send(data[at:at + step])


def _hold_cts(peer: NullmodemPeer, count: int, notes: List[str]) -> None:
    """CTS stays off for a while after READY: nothing may come. Then on,
    off again half way, on again for the rest."""
    time.sleep(2.0)
    held = len(peer.data_after_ready() or b"")
    notes.append(f"bytes while CTS held at start: {held}")
    peer.send(line_state(cts=True))
    while len(peer.data_after_ready() or b"") < count // 2:
        time.sleep(0.01)
    peer.send(line_state(cts=False))
    time.sleep(1.0)                    # what was on its way arrives
    settled = len(peer.data_after_ready() or b"")
    time.sleep(2.0)
    later = len(peer.data_after_ready() or b"")
    notes.append(f"bytes during second hold: {later - settled}")
    peer.send(line_state(cts=True))


def run_serxfer(rate: int, mode: str, count: int = FULL_COUNT, cycles: int = harness.DEFAULT_CYCLES,
                time_limit: float = 240.0, trigger: Optional[int] = None) -> Transfer:
    """Runs SERXFER on the current test's machine with COM1 on a line to a
    peer of ours; trigger: the receive trigger level SERXFER sets after
    opening the port. CTS mode rests on DOSBox's nullmodem line states."""
    notes: List[str] = []
    errors: List[BaseException] = []
    with NullmodemPeer() as peer:
        def script() -> None:
            try:
                if not peer.wait_connected(30) or not peer.wait_ready(60):
                    notes.append("no READY from the PC")
                    return
                if mode in ("DUPLEX", "RX"):
                    _feed_to_pc(peer, count, rate)
                if mode == "CTS":
                    _hold_cts(peer, count, notes)
            except BaseException as error:     # reported by the caller
                errors.append(error)

        thread = threading.Thread(target=script, daemon=True)
        thread.start()
        extra = [str(trigger)] if trigger is not None else []
        result = harness.run("SERXFER.EXE", str(rate), mode, str(count), *extra,
                             serial={1: harness.serial_nullmodem_to(peer.port)},
                             time_limit=time_limit,
                             **({} if peer.raw else {"cycles": cycles}))
        thread.join(timeout=5)
        from_pc = peer.data_after_ready() or b""
    if errors:
        raise errors[0]
    stdout = (result.stdout or b"").decode("cp437", errors="replace")
    return Transfer(result.exit_code, parse_report(stdout), stdout, from_pc, notes, result.wall_time)
