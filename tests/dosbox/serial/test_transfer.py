#!/usr/bin/env python3
"""SERXFER: 64 KB each way at 115200 bit/s through the PC8250 and its
interrupt service, every byte checked on both sides; receiving with the
16550's trigger level set lower than the driver's, as another program may
leave it; RTS/CTS flow control with the peer holding CTS off (DOSBox only);
a timed read across midnight, on DOSBox's clock, which runs on past
24:00:00, and on FreeDOS's, which starts again at 00:00:00."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import xfer_peer  # noqa: E402
from xfer_peer import harness  # noqa: E402


class TransferTest(harness.DosboxTestCase):
    # JemmEx runs DOS in V86 mode, with upper memory: interrupts, the
    # timer and the UART pass through its monitor.
    FREEDOS_SETUPS = ("none", "jemmex")

    def check_sent(self, transfer, count):
        self.assertEqual(count, len(transfer.from_pc), f"bytes the peer got\n{transfer.stdout}")
        self.assertTrue(transfer.from_pc == xfer_peer.pattern(xfer_peer.SEED_FROM_PC, count),
                        "the bytes from the PC differ from what it was to send")

    def test_64k_each_way_at_115200(self):
        count = xfer_peer.FULL_COUNT
        transfer = xfer_peer.run_serxfer(115200, "DUPLEX", count)
        self.assertEqual(0, transfer.exit_code, transfer.stdout)
        self.assertEqual(count, transfer.number("rx_bytes"), transfer.stdout)
        self.assertEqual(0, transfer.number("rx_errors"), transfer.stdout)
        self.assertEqual(0, transfer.number("rx_overflow"), transfer.stdout)
        self.assertEqual(0, transfer.number("overrun"), transfer.stdout)
        self.assertEqual("16550", transfer.report["uart"])
        self.check_sent(transfer, count)

    def test_receive_at_a_lower_trigger_level(self):
        count = 16384
        for trigger in (4, 8):
            with self.subTest(trigger=trigger):
                transfer = xfer_peer.run_serxfer(115200, "RX", count, trigger=trigger)
                self.assertEqual(0, transfer.exit_code, transfer.stdout)
                self.assertEqual(str(trigger), transfer.report.get("trigger"), transfer.stdout)
                self.assertEqual(count, transfer.number("rx_bytes"), transfer.stdout)
                self.assertEqual(0, transfer.number("rx_errors"), transfer.stdout)
                # The UART did interrupt below the driver's 14 bytes.
                self.assertLess(count / transfer.number("rx_interrupts"), 12, transfer.stdout)

    # The peer holds CTS off through DOSBox's nullmodem line states; QEMU's
    # socket shows CTS on all the time.
    @harness.machines("dosbox")
    def test_nothing_is_sent_while_cts_is_held(self):
        count = 8192
        transfer = xfer_peer.run_serxfer(115200, "CTS", count)
        self.assertEqual(0, transfer.exit_code, transfer.stdout)
        self.assertEqual(2, transfer.number("blocked_at_start"), "CTS off blocks at once")
        self.assertIn("bytes while CTS held at start: 0", transfer.notes)
        self.assertIn("bytes during second hold: 0", transfer.notes)
        self.check_sent(transfer, count)

    def test_timed_read_across_midnight_ends(self):
        with harness.TcpPeer() as peer:
            result = self.run_dos("SERXFER.EXE", "9600", "WAIT", "5000",
                                  setup=["SETCLOCK.COM 23:59:58"],
                                  serial={1: harness.serial_nullmodem_to(peer.port)},
                                  time_limit=40)
        stdout = (result.stdout or b"").decode("cp437")
        self.assertExitCode(result, 0)
        report = xfer_peer.parse_report(stdout)
        self.assertEqual(-98, int(report["wait_result"]), stdout)
        self.assertGreaterEqual(int(report["elapsed_ms"]), 5000, stdout)
        self.assertLess(int(report["elapsed_ms"]), 5200, stdout)
        self.assertLess(int(report["clock_ms"]), 60000, "the wait ended after midnight")


if __name__ == "__main__":
    harness.main()
