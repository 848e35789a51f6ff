#!/usr/bin/env python3
"""The package together: qvload resident with the stand-in main program,
QVdial's terminal as the foreground receiving a stream of numbered lines
from the modem simulator at 57600 bit/s, and the hot key pressed mid-stream
(HOTKEY). The pop-up happens; QVdial shows the lines sent after it, in
order, and ends with 0; the 8259s' masks and in-service registers and the
vectors 08h-0Fh are as before QVdial ran; one more pop-up at the DOS prompt
works.

While the main program has the machine, the UART's line stays masked (its
handler, QVdial's, is swapped out) and its request waits at the 8259 for
QVdial's handler. In DOSBox what the UART's FIFO cannot hold meanwhile is
lost until the line is held back (see RX_HOLD_MS): in runs here one line,
the 17 bytes that came first after the FIFO filled; the loss must be one
run of lines. QEMU hands the UART a byte only while its FIFO has room: on
FreeDOS the stream waits during the pop-up, and what the simulator sent
meanwhile then comes at once, faster than the line rate, so that QVdial's
receive ring overflows for a while after the pop-up (in runs here 0 to 2
lines, in one run; up to 18 in two runs while the pop-up moved more).
Either way every line after the loss arrives.

That the pop-up came while the stream ran, the stand-in shows (QVMUART):
with QVdial's handler out, the UART has a byte ready (line status bit 0)
by the end of the pop-up's hold; before the stream and after its end
QVdial has taken every byte and there is none."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "serial"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "modem"))
import qvload_runs as q  # noqa: E402
import session  # noqa: E402
import terminal_stream as ts  # noqa: E402

RATE = 57600
# Seconds from KEYFEED's installation: the dial at ts.DIAL_AT after the
# start-up, the stream ts.STREAM_AFTER_DIAL later; the hot key six seconds
# into a stream of about 20 s, far enough from both ends for a loaded
# machine's timing.
STREAM_BYTES = 2 * ts.FULL_COUNT
HOT_KEY_AFTER_DIAL = ts.STREAM_AFTER_DIAL + 6.0
MOST_LINES_LOST = 40
# DOSBox's nullmodem holds the peer's bytes back while the UART's receive
# FIFO is full, and after rxdelay ms of that throws away all it has been
# sent so far. The modem simulator sends the whole stream at once, so with
# DOSBox's 20 ms the rest of the stream would go at the first pop-up; a
# real line loses only what comes during the pop-up. Held longer than a
# pop-up lasts, the stream waits for QVdial's handler.
RX_HOLD_MS = 5000
COM1 = "3F8"
DATA_READY = 0x01


class PackageTest(q.LoaderTestCase):

    def test_qvdial_terminal_goes_on_after_a_popup_over_it(self):
        data = ts.stream(STREAM_BYTES)
        sent = data.split(b"\r\n")[:-1]
        stream_s = len(data) * 10 / RATE * 1.2 + 2
        dial_at = session.after_start(int(ts.DIAL_AT * 1000)) / 1000
        keys = f"{int(dial_at * 1000)} \\eD 300 1\\r {int((ts.STREAM_AFTER_DIAL + stream_s) * 1000)} \\eQ"
        files = q.loader_files()
        files.update(ts.SETUP_FILES)
        with q.harness.ModemSimulator(ts.scenario(RATE, data), line_rate=RATE) as modem:
            result = self.run_dos(
                "QVDIAL.EXE", "-T", files=files, serial={1: modem.serial_line(rxdelay=RX_HOLD_MS)},
                setup=q.base_setup() + ["SET QVMSHOW=1", f"SET QVMUART={COM1}", q.LOADER, f"KEYFEED.COM {keys}",
                                        f"HOTKEY.COM {int((dial_at + HOT_KEY_AFTER_DIAL) * 1000)}",
                                        q.probe("PIC", "BEFORE.TXT")],
                after=[q.probe("PIC", "AFTER.TXT"), "KEYFEED.COM 3000 x", "HOTKEY.COM 1500",
                       "PAUSE > NUL"],
                capture_screen=True, time_limit=dial_at + ts.STREAM_AFTER_DIAL + stream_s + 40)
        self.assertExitCode(result, 0)
        self.assertIn("POPUP1.TXT", result.files, "no pop-up over QVdial")
        self.assertIn("POPUP2.TXT", result.files, "no pop-up at the prompt")
        uart = q.fields(q.report(result, "POPUP1.TXT"), f"uart={COM1}")
        print(f"line status in the pop-up over QVdial on {self.machine_label()}:"
              f" entry {uart['entry']}, held {uart['held']}")
        self.assertTrue(int(uart["held"], 16) & DATA_READY,
                        f"no byte waiting at the UART in the pop-up: the hot key came outside the stream ({uart})")

        out = result.stdout or b""
        index = {line: n for n, line in enumerate(sent)}
        shown = [index[line] for line in out.split(b"\r\n") if line in index]
        self.assertEqual(shown, sorted(set(shown)), "lines out of order or twice")
        lost = sorted(set(range(len(sent))) - set(shown))
        print(f"lines lost around the pop-up on {self.machine_label()}: {len(lost)} of {len(sent)}"
              f" ({lost[0] if lost else '-'} to {lost[-1] if lost else '-'})")
        if lost:
            if not self.on_freedos():
                self.assertEqual(list(range(lost[0], lost[-1] + 1)), lost, "more than one run of lines lost")
            self.assertLessEqual(lost[-1] - lost[0] + 1, MOST_LINES_LOST, "lines lost far apart")
            self.assertGreater(len(sent) - 1 - lost[-1], len(sent) // 4, "the pop-up came too late in the stream")

        before = q.report(result, "BEFORE.TXT")
        after = q.report(result, "AFTER.TXT")
        self.assertEqual(q.fields(before, "pic"), q.fields(after, "pic"))
        self.assertEqual("0000", q.fields(after, "pic")["isr"])


if __name__ == "__main__":
    q.harness.main()
