#!/usr/bin/env python3
"""QVDIAL.EXE puts the machine back: SERPROBE shows the vectors of IRQ 4,
INT 1Bh and INT 23h, the master 8259's mask, COM1's divisor, LCR and MCR
and DOS's Ctrl-Break flag before QVdial starts and after it ended, on two of
its ends: a modem that never answers (code 23) and ESC in the monitor loop
(code 0) after bytes from the line were shown.

On FreeDOS, QEMU's serial socket shows carrier detect on all the time, so
QVdial takes the call as up at its end and keeps DTR and RTS raised (MCR
bits 0 and 1); everything else comes back as on DOSBox, whose nullmodem
carries no carrier."""

import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import xfer_peer  # noqa: E402
from xfer_peer import harness  # noqa: E402
import mkcfg  # noqa: E402

PROBE_SET = "SERPROBE.EXE SET > SET.TXT"
PROBE_BEFORE = "SERPROBE.EXE > BEFORE.TXT"
SETUP_FILE = {"QVCONFIG.CFG": mkcfg.setup_record(port=1, speed=9600)}


def exit_code_lines(code, out_file):
    """Batch lines that write the exit code of the command before, when it
    is code, to out_file."""
    return [f"IF ERRORLEVEL {code} IF NOT ERRORLEVEL {code + 1} ECHO {code}>{out_file}"]


class RestoreTest(harness.DosboxTestCase):
    # JemmEx runs DOS in V86 mode: the vectors and the 8259 mask must come
    # back there too.
    FREEDOS_SETUPS = ("none", "jemmex")

    def probe_around(self, qvdial_line, code, peer_script=None, keys=None, time_limit=60):
        setup = []
        if keys:
            setup.append(f"KEYFEED.COM {keys} > KEYFEED.TXT")
        setup += [PROBE_SET, PROBE_BEFORE, f"{qvdial_line} > QV.TXT"]
        setup += exit_code_lines(code, "QVCODE.TXT")
        with xfer_peer.NullmodemPeer() as peer:
            thread = None
            if peer_script:
                thread = threading.Thread(target=peer_script, args=(peer,), daemon=True)
                thread.start()
            result = self.run_dos("SERPROBE.EXE", files=SETUP_FILE, setup=setup,
                                  serial={1: harness.serial_nullmodem_to(peer.port)},
                                  time_limit=time_limit)
            if thread:
                thread.join(timeout=5)
        before = result.files.get("BEFORE.TXT", b"")
        self.assertIn(b"divisor=0030", before, "SERPROBE SET took effect")
        self.assertIn(b"break_checking=1", before)
        self.assertIn(b"mcr=01\r\n", before)
        expected = before
        if self.on_freedos():
            expected = before.replace(b"mcr=01\r\n", b"mcr=03\r\n")
        self.assertBytesEqual(expected, result.stdout, "machine state after QVdial")
        self.assertEqual(f"{code}".encode(), result.files.get("QVCODE.TXT", b"").strip(),
                         f"QVdial's exit code; its output: {result.files.get('QV.TXT')!r}")
        return result

    def test_modem_that_never_answers(self):
        self.probe_around("QVDIAL.EXE -D5550142", 23)

    def test_escape_from_the_monitor_loop(self):
        def modem(peer):
            # Says OK to each command line, then sends a few bytes to show.
            if not peer.wait_connected(30):
                return
            answered = 0
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                lines = peer.data().count(b"\r")
                if lines > answered:
                    answered = lines
                    peer.send(b"\r\nOK\r\n")
                    time.sleep(1.5)
                    if peer.data().count(b"\r") == answered:
                        peer.send(b"LINE BYTES")
                        return
                time.sleep(0.05)

        result = self.probe_around("QVDIAL.EXE -P1", 0, peer_script=modem, keys="9000 ESC")
        self.assertIn(b"LINE BYTES", result.files.get("QV.TXT", b""))


if __name__ == "__main__":
    harness.main()
