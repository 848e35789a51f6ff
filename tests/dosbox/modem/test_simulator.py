#!/usr/bin/env python3
"""QVDIAL.EXE on COM1 against the project's modem simulator, over DOSBox's
nullmodem and over QEMU's serial socket on FreeDOS: a -D dial that connects, one that finds the line busy (code
45), a modem that is not there, the terminal of -T with typed keys, and a
ring that comes after more silence than the simulator's idle timeout.

The simulator echoes (E1) and answers in words (V1), so the output holds
QVdial's lines with the modem's echo and replies between them. None of it
depends on timing: QVdial shows every received byte in order, the key
feeder's pauses leave each modem reply time to arrive before the next key,
and a -D run ends at its Status line, whatever the line sends after."""

import session
from session import harness

TIME_LIMIT = 60
INIT_LINE = session.INIT_COMMAND.encode() + b"\r"

CALLS = """\
product 2400
number 555-0142
  attempt after 1 CONNECT 2400/ARQ
  greeting after 0 "\\r\\nWelcome to the board.\\r\\n"
number *
  attempt after 1 BUSY
"""


class SimulatorSessionTest(harness.DosboxTestCase):

    def run_with_modem(self, scenario, *args, idle_timeout=120, **kwargs):
        with harness.ModemSimulator(scenario, idle_timeout=idle_timeout) as modem:
            result = self.run_dos("QVDIAL.EXE", *args, files=session.SETUP_FILES,
                                  serial={1: modem.serial_line()}, time_limit=TIME_LIMIT,
                                  **kwargs)
            modem.close()
            return result, modem.log_text()

    def test_dial_that_connects_on_screen(self):
        result, modem_log = self.run_with_modem(CALLS, "-D555-0142", capture_stdout=False,
                                                capture_screen=True)
        self.assertExitCode(result, 0)
        # The result lines start at column 10 of the row below the cursor;
        # the greeting after CONNECT is never read, since -D ends there.
        self.assertEqual([
            "AT &F &C1 &D2",
            "OK",
            "",
            "         Initialization:  Success",
            "",
            " Dialing: 555-0142        Try #1 of 1",
            "ATDT555-0142",
            "CONNECT 2400/ARQ",
            "         Status: Success",
        ], harness.screen_lines(result.screen))
        self.assertEqual(b"\r" + INIT_LINE + b"ATDT555-0142\r",
                         session.line_bytes(modem_log, "dte>"), "what QVdial sent")
        self.assertIn(b"Welcome to the board.", session.line_bytes(modem_log, "<dte"),
                      "the simulator sent its greeting")

    def test_dial_on_a_busy_line_ends_with_code_45(self):
        result, _ = self.run_with_modem(CALLS, "-D555-0199")
        self.assertExitCode(result, 45)
        expected = (session.initialization("Success", session.echoing_modem_ok())
                    + session.dial_attempt("555-0199", 1, 1,
                                           session.echoed("ATDT555-0199") + session.reply("BUSY"),
                                           "No Connection"))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")

    def test_no_modem_on_the_line(self):
        result, modem_log = self.run_with_modem("power off\n", "-D555-0142")
        self.assertExitCode(result, 23)
        expected = session.initialization("No Response", b"") + session.NO_MODEM
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")
        self.assertEqual(b"\r" + INIT_LINE, session.line_bytes(modem_log, "dte>"),
                         "what QVdial sent to the silent line")

    def test_terminal_atz_then_escape_q(self):
        result, _ = self.run_with_modem(CALLS, "-T",
                                        setup=["KEYFEED.COM 3000 ATZ\\r 1500 ESC 500 Q"])
        self.assertExitCode(result, 0)
        expected = (session.initialization("Success", session.echoing_modem_ok())
                    + session.ESCAPE_HINT
                    + session.echoed("ATZ") + session.reply("OK")
                    + session.console("Q", ""))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")

    def test_ring_after_more_silence_than_the_idle_timeout(self):
        # The monitor (no mode option) shows the RING that comes 6 s after
        # power-on, long after the start-up's last byte: the simulator's
        # idle timeout waits for what its scenario still has to come.
        result, _ = self.run_with_modem("ring-in after 6 rings 1\n", "QUIT", idle_timeout=2,
                                        setup=["KEYFEED.COM 9000 ESC"])
        self.assertExitCode(result, 0)
        expected = (session.initialization("Success", session.echoing_modem_ok())
                    + session.reply("RING"))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")


if __name__ == "__main__":
    harness.main()
