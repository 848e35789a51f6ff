"""QVdial's terminal receiving a long board screen: the modem simulator
connects at the given speed and sends a stream of numbered lines, and
QVDIAL.EXE -T, driven by KEYFEED (ESC D to dial, ESC Q to leave), shows it.
Standard output is redirected, so the capture holds every byte shown. On
DOSBox the emulated line paces the bytes; on FreeDOS the simulator sends
them at the connection's rate. Used by the terminal test and the serial
benchmark."""

from __future__ import annotations

import dataclasses
import re
import sys
from pathlib import Path
from typing import Optional, Union

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "modem"))
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import harness  # noqa: E402
import mkcfg  # noqa: E402
import session  # noqa: E402

FULL_COUNT = 65536
LINE_LENGTH = 64
SETUP_FILES = {"QVCONFIG.CFG": mkcfg.setup_record(port=1, speed=2400)}
# Seconds: the start-up is over and the console's dial is typed (later
# where the start-up takes the escape first); the call is up a second later
# and the stream starts a second after that.
DIAL_AT = 3.0
STREAM_AFTER_DIAL = 2.5
DIAL_COMMAND = b"ATDT1\r"       # the console's dial of number 1
_SENT_LINE = re.compile(r"^ *[0-9.]+ dte> (.*)$", re.M)
_LOG_ESCAPE = re.compile(rb"\\(r|n|\\|x[0-9A-F]{2})")


def stream(count: int = FULL_COUNT) -> bytes:
    """count bytes of numbered lines of LINE_LENGTH bytes, CR LF ended."""
    lines = []
    for n in range(count // LINE_LENGTH):
        body = f"{n:05d} {'abcdefghijklmnopqrstuvwxyz' * 3}"[:LINE_LENGTH - 9]
        lines.append(f"{body} {n * 2654435761 % 2**24:06x}\r\n")
    data = "".join(lines).encode("ascii")
    assert len(data) == count - count % LINE_LENGTH and all(len(l) == LINE_LENGTH for l in lines)
    return data


def scenario(rate: int, data: bytes) -> str:
    quoted = data.decode("ascii").replace("\r", "\\r").replace("\n", "\\n")
    return (f"number 1\n  attempt after 1 CONNECT {rate}\n"
            f"  greeting after {STREAM_AFTER_DIAL - 1} \"{quoted}\"\n")


@dataclasses.dataclass
class Showing:
    """What the terminal showed of the stream."""
    exit_code: Optional[int]
    sent: bytes                  # the stream
    shown: bytes                 # the capture from the stream's first line on
    wall_time: float
    modem_log: str = ""          # the simulator's log of both directions

    @property
    def intact(self) -> bool:
        return self.shown[:len(self.sent)] == self.sent

    @property
    def typed_to_remote(self) -> bytes:
        """What QVdial sent after the dial command (the simulator's log
        writes \\r \\n \\\\ and \\xHH)."""
        logged = "".join(_SENT_LINE.findall(self.modem_log)).encode("latin-1")
        sent = _LOG_ESCAPE.sub(lambda m: {b"r": b"\r", b"n": b"\n", b"\\": b"\\"}.get(m.group(1))
                               or bytes([int(m.group(1)[1:], 16)]), logged)
        at = sent.find(DIAL_COMMAND)
        return sent[at + len(DIAL_COMMAND):] if at >= 0 else b""

    def lines_intact(self) -> int:
        """Lines of the stream that came out whole, wherever they stand."""
        shown = set(self.shown.split(b"\r\n"))
        return sum(1 for line in self.sent.split(b"\r\n") if line and line in shown)


def run(rate: int, cycles: Union[int, str] = "auto", count: int = FULL_COUNT,
        machine: Optional[str] = None, typed: str = "", typed_at: float = 0.0) -> Showing:
    """One run on machine (default: the current test's); cycles is DOSBox's.
    typed: KEYFEED keys typed typed_at seconds into the stream."""
    machine = machine or harness.current_machine()[0]
    data = stream(count)
    # Time for the bytes at the line rate, with DOSBox's receive pace and a
    # margin, before ESC Q leaves the terminal.
    stream_s = len(data) * 10 / rate * 1.2 + 2
    leave_ms = int((STREAM_AFTER_DIAL + stream_s) * 1000)
    typed_ms = int((STREAM_AFTER_DIAL + typed_at) * 1000) if typed else 0
    dial_ms = session.after_start(int(DIAL_AT * 1000), machine)
    keys = (f"{dial_ms} \\eD 300 1\\r"
            + (f" {typed_ms} {typed}" if typed else "") + f" {leave_ms - typed_ms} \\eQ")
    speed = {"cycles": cycles} if machine == harness.DOSBOX else {}
    with harness.ModemSimulator(scenario(rate, data), machine=machine, line_rate=rate) as modem:
        result = harness.run("QVDIAL.EXE", "-T", files=SETUP_FILES, setup=[f"KEYFEED.COM {keys}"],
                             serial={1: modem.serial_line()}, machine=machine,
                             time_limit=dial_ms / 1000 + STREAM_AFTER_DIAL + stream_s + 20, **speed)
        modem.close()
        modem_log = modem.log_text()
    out = result.stdout or b""
    at = out.find(data[:LINE_LENGTH])
    return Showing(result.exit_code, data, out[at:] if at >= 0 else b"", result.wall_time, modem_log)
