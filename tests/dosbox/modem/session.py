"""What QVDIAL.EXE writes during a modem session, built from its own texts and
the bytes the modem sends, for the DOSBox modem tests.

QVdial shows every byte it receives from the modem as it arrives, so the
expected output is its own lines interleaved with the modem's echo and
replies. Its own texts go through its text stream, which turns each line
feed into CR LF (dos_bytes); what the line delivered is shown unchanged.
Every helper here gives the bytes of the redirected standard output."""

import re
import sys
from pathlib import Path
from typing import Optional

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import harness  # noqa: E402,F401  (re-exported for the test files)
import mkcfg  # noqa: E402

# The "Hayes Compatible" row of the modem table, which QVdial picks.
INIT_COMMAND = "AT &F &C1 &D2"

SETUP_FILES = {"QVCONFIG.CFG": mkcfg.setup_record(port=1, speed=2400)}


# The start-up's escape where the line shows carrier detect: nothing sent
# for 1.25 s, "+++", 1.25 s more, up to 2 s for an OK that a modem in
# command state does not give, then the initialisation.
START_ESCAPE_MS = 4500


def carrier_held(machine: Optional[str] = None) -> bool:
    """Whether machine (default: the current test's) shows carrier detect on whatever
    the modem does: QEMU's serial socket reads MSR B0h all the time, while
    DOSBox's nullmodem never shows it. Where it is held, QVdial's start-up
    takes the escape first, which the simulator, in command state, echoes."""
    return (machine or harness.current_machine()[0]) == harness.FREEDOS


def start_escape() -> bytes:
    """What QVdial sends before its initialisation on this machine."""
    return b"+++" if carrier_held() else b""


def after_start(ms: int, machine: Optional[str] = None) -> int:
    """ms of a key schedule or a clock that counts from the start-up, put
    off by the escape where the machine takes it (with a second to spare)."""
    return ms + (START_ESCAPE_MS + 1000 if carrier_held(machine) else 0)


def dos_bytes(written) -> bytes:
    """QVdial's own text as its text stream writes it; bytes (already what
    it shows) pass unchanged."""
    if isinstance(written, bytes):
        return written
    return written.replace("\n", "\r\n").encode("latin-1")


ESCAPE_HINT = dos_bytes("\nPlease tap ESCAPE now.  Tap ESCape to go from step to step.\n")
CONSOLE_MENU = dos_bytes("\nAnswer Quit Dial Hangup Initialize Product-ID Read-regs Status Rara for call\n"
                         "\nEnter command [AQDHIPRSW]: ")
NO_MODEM = dos_bytes("Please check the COM port setup and retry.\a\t\n")


def echoed(command: str) -> bytes:
    """A command line as a modem with echo on sends it back."""
    return (command + "\r").encode("latin-1")


def reply(word: str) -> bytes:
    """A verbose result as a Hayes modem sends it."""
    return ("\r\n" + word + "\r\n").encode("latin-1")


def initialization(result: str, modem_bytes: bytes) -> bytes:
    """QVdial's start-up: the lone CR and the init command go out, the modem
    answers with modem_bytes, then the result line."""
    return modem_bytes + dos_bytes(f"Initialization:  {result}\t\t\n")


def echoing_modem_ok() -> bytes:
    """What an echoing modem sends back to the start-up: the escape where
    the machine takes it, the CR and the init command."""
    return start_escape() + echoed("") + echoed(INIT_COMMAND) + reply("OK")


def dial_attempt(number: str, attempt: int, total: int, modem_bytes: bytes, status: str) -> bytes:
    return (dos_bytes(f"\n Dialing: {number}\t  Try #{attempt} of {total}\n")
            + modem_bytes + dos_bytes(f"\t Status: {status}\n"))


def console(key: str, shown: bytes) -> bytes:
    """One pass through the modem console: the menu, the key, what follows."""
    return CONSOLE_MENU + dos_bytes(key + "\n") + dos_bytes(shown)


def result_line(label: str, result: str) -> bytes:
    return dos_bytes(f"{label} returned: {result}\n")


_LOG_LINE = re.compile(r"^ *[0-9]+\.[0-9]{3} (dte>|<dte) (.*)$")
_LOG_ESCAPE = re.compile(r"\\(r|n|\\|x[0-9A-F]{2})")
_LOG_CHAR = {"r": "\r", "n": "\n", "\\": "\\"}


def line_bytes(modem_log: str, direction: str) -> bytes:
    """The data bytes of one direction in the simulator's log: "dte>" what
    the PC sent, "<dte" what the modem sent it."""
    out = []
    for line in modem_log.splitlines():
        match = _LOG_LINE.match(line)
        if match and match.group(1) == direction:
            out.append(_LOG_ESCAPE.sub(
                lambda m: _LOG_CHAR.get(m.group(1)) or chr(int(m.group(1)[1:], 16)),
                match.group(2)))
    return "".join(out).encode("latin-1")
