#!/usr/bin/env python3
"""A foreground whose device requests an interrupt while a pop-up runs gets
that request after the pop-up, in its own handler: IRQLATE sends a byte
through COM1 in loopback at 50 bit/s and presses the hot key at once; the
byte comes back 200 ms later, while the stand-in holds its pop-up for a
second. The line is masked with the foreground's vector table away, so the
request waits at the 8259: the handler sees it once, about a second after
the byte was sent, and nothing is left in service.
And no pop-up starts inside a device's handler: with IRQLATE HOLD the hot key
is pressed inside the handler, which keeps IRQ 4 in service with interrupts
enabled for half a second of ticks; the pop-up waits for the tick after the
handler's end-of-interrupt."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

HOLD_TICKS = 18                 # the stand-in's pop-up: about a second


class IrqDuringPopupTest(q.LoaderTestCase):

    # The request must come during the pop-up: DOSBox's UART takes a
    # character time (200 ms at 50 bit/s) in loopback, QEMU's none.
    MACHINES = ("dosbox",)

    def test_the_request_waits_for_the_foregrounds_handler(self):
        result = self.run_loader(setup=[f"SET QVMSHOW={HOLD_TICKS}"],
                                 after=["IRQLATE.COM > IRQ.TXT", q.probe("PIC", "PIC.TXT")],
                                 serial={1: "dummy"})
        self.assertExitCode(result, 0)
        seen = q.fields(q.report(result, "IRQ.TXT"), "irqlate")
        self.assertEqual({"popped": "1", "calls": "1", "byte": "5A", "cause": "04", "isr": "0000"},
                         {k: seen[k] for k in ("popped", "calls", "byte", "cause", "isr")})
        self.assertGreaterEqual(int(seen["ticks"]), HOLD_TICKS - 2, "the request came before the pop-up ended")
        self.assertEqual("0000", q.fields(q.report(result, "PIC.TXT"), "pic")["isr"])

    def test_no_popup_while_the_devices_interrupt_is_in_service(self):
        result = self.run_loader(after=["IRQLATE.COM HOLD > IRQ.TXT", q.probe("PIC", "PIC.TXT")],
                                 serial={1: "dummy"})
        self.assertExitCode(result, 0)
        seen = q.fields(q.report(result, "IRQ.TXT"), "irqlate")
        self.assertEqual({"inside": "0", "popped": "1", "calls": "1", "byte": "5A", "isr": "0000"},
                         {k: seen[k] for k in ("inside", "popped", "calls", "byte", "isr")})
        self.assertEqual("0000", q.fields(q.report(result, "PIC.TXT"), "pic")["isr"])


if __name__ == "__main__":
    q.harness.main()
