#!/usr/bin/env python3
"""A call kept by one QVDIAL.EXE run and worked on by the next ones, in one
DOS session in DOSBox with DOSBox's own modem emulation (serial1=modem):
-D dials a listener of the test's own and ends with the call up; a second
-D says that a call is up and dials nothing; -T joins the call and the keys
typed reach the far end; a script sends a line over it and its HANGUP ends
it.

The emulator raises carrier detect for the call, answers "+++" framed by a
second of silence with OK and holds the call, and goes back to it on ATO
without a reply. Every run after the first thus starts with the escape and
ATO instead of the initialisation, and the far end gets nothing of the
setup, only what the user and the script sent (this emulator does not pass
the escape's plus signs on; a modem that sends them before it can know that
they are an escape would)."""

import session
from session import harness
from test_softmodem import Listener

TIME_LIMIT = 120
SCRIPT = "How are you?|\nHANGUP\n"


def resumed() -> bytes:
    """The start-up of a run that finds the call: the escape's OK, the echo
    of ATO (no reply to it), the result line."""
    return session.initialization("Skipped, a call is up", session.reply("OK") + session.echoed("ATO"))


class CallKeptTest(harness.DosboxTestCase):
    # DOSBox's own modem is a DOSBox device.
    MACHINES = ("dosbox",)

    def test_next_runs_join_dial_not_and_hang_up(self):
        with Listener() as far_end:
            number = far_end.number
            port = harness.free_tcp_port()
            setup = ([f"QVDIAL.EXE -D{number} > DIAL.TXT"] + harness.errorlevel_chain("DIAL_RC.TXT")
                     + [f"QVDIAL.EXE -D{number} > AGAIN.TXT"] + harness.errorlevel_chain("AGAIN_RC.TXT")
                     + ["KEYFEED.COM 8000 hello 2000 \\eQ", "QVDIAL.EXE -T > TERM.TXT"]
                     + harness.errorlevel_chain("TERM_RC.TXT"))
            files = dict(session.SETUP_FILES, **{"BYE.SCR": SCRIPT.replace("\n", "\r\n").encode()})
            result = self.run_dos("QVDIAL.EXE", "-F", "BYE.SCR", files=files, setup=setup,
                                  serial={1: harness.serial_softmodem(port)}, time_limit=TIME_LIMIT)
            self.assertTrue(far_end.closed.wait(5), "HANGUP ended the call")

        def code(name):
            return result.files.get(name, b"").strip()

        self.assertEqual(b"0", code("DIAL_RC.TXT"), "the first -D")
        self.assertEqual(
            session.dos_bytes(session.initialization("Success", session.echoing_modem_ok())
                              + session.dial_attempt(number, 1, 1,
                                                     session.echoed("ATDT" + number)
                                                     + session.reply("CONNECT 57600"), "Success")),
            result.files.get("DIAL.TXT"))

        self.assertEqual(b"45", code("AGAIN_RC.TXT"), "-D with the call up")
        self.assertBytesEqual(
            session.dos_bytes(resumed() + session.dos_bytes(f"\n A call is up: not dialling {number}.\n")),
            result.files.get("AGAIN.TXT"), "-D with the call up")

        self.assertEqual(b"0", code("TERM_RC.TXT"), "-T")
        self.assertBytesEqual(
            session.dos_bytes(resumed() + session.ESCAPE_HINT + session.console("Q", "")),
            result.files.get("TERM.TXT"), "-T")

        self.assertExitCode(result, 0)
        out = result.stdout
        self.assertTrue(out.startswith(session.dos_bytes(resumed())), out[:200])
        self.assertIn(session.dos_bytes("\n Hanging up\n") + session.reply("NO CARRIER"), out)
        self.assertTrue(out.endswith(session.dos_bytes("\t Status: Success\n")), out[-200:])

        self.assertEqual(b"helloHow are you?\r", far_end.received, "what the far end got")


class SimulatorCallKeptTest(harness.DosboxTestCase):
    """The same with the project's modem simulator, on FreeDOS in QEMU: its
    serial socket shows carrier detect on at all times, so every start-up
    meets carrier detect on, in command state as in a call. The first run
    finds the modem in command state (the simulator echoes the +++) and
    initialises it; the next ones find the call. QEMU's socket carries no
    DTR, so the call outlives each run without QVdial's help; nor can
    HANGUP see carrier detect fall there, which is why this run ends with
    the call up (the host tests and the run above end it)."""
    # DOSBox's nullmodem shows no carrier detect: there, every start-up
    # initialises the modem.
    MACHINES = ("freedos",)

    SCENARIO = "number 555-0142\n  attempt after 1 CONNECT 2400\n"

    def test_next_runs_join_and_dial_not(self):
        script = "How are you?|\nQUIT\n"
        files = dict(session.SETUP_FILES, **{"HELLO.SCR": script.replace("\n", "\r\n").encode()})
        setup = (["QVDIAL.EXE -D555-0142 > DIAL.TXT"] + harness.errorlevel_chain("DIAL_RC.TXT")
                 + ["QVDIAL.EXE -D555-0142 > AGAIN.TXT"] + harness.errorlevel_chain("AGAIN_RC.TXT")
                 + [f"KEYFEED.COM {session.after_start(3000)} hello 2000 \\eQ", "QVDIAL.EXE -T > TERM.TXT"]
                 + harness.errorlevel_chain("TERM_RC.TXT"))
        with harness.ModemSimulator(self.SCENARIO) as modem:
            result = self.run_dos("QVDIAL.EXE", "-F", "HELLO.SCR", files=files, setup=setup,
                                  serial={1: modem.serial_line()}, time_limit=TIME_LIMIT)
            modem.close()
            modem_log = modem.log_text()

        def code(name):
            return result.files.get(name, b"").strip()

        joined = session.initialization("Skipped, a call is up",
                                        session.reply("OK") + session.echoed("ATO") + session.reply("CONNECT 2400"))
        self.assertEqual(b"0", code("DIAL_RC.TXT"), "the first -D")
        self.assertBytesEqual(
            session.dos_bytes(session.initialization("Success", session.echoing_modem_ok())
                              + session.dial_attempt("555-0142", 1, 1,
                                                     session.echoed("ATDT555-0142") + session.reply("CONNECT 2400"),
                                                     "Success")),
            result.files.get("DIAL.TXT"), "the first -D")
        self.assertEqual(b"45", code("AGAIN_RC.TXT"), "-D with the call up")
        self.assertBytesEqual(session.dos_bytes(joined + session.dos_bytes("\n A call is up: not dialling 555-0142.\n")),
                              result.files.get("AGAIN.TXT"), "-D with the call up")
        self.assertEqual(b"0", code("TERM_RC.TXT"), "-T")
        self.assertBytesEqual(session.dos_bytes(joined + session.ESCAPE_HINT + session.console("Q", "")),
                              result.files.get("TERM.TXT"), "-T")
        self.assertExitCode(result, 0)
        self.assertTrue(result.stdout.startswith(session.dos_bytes(joined)), result.stdout[:200])

        # The initialisation once, at the first start-up; after it, only the
        # escapes, their ATO, and what the user and the script sent.
        self.assertEqual(b"+++\r" + session.INIT_COMMAND.encode() + b"\rATDT555-0142\r"
                         + b"+++ATO\r" + b"+++ATO\rhello" + b"+++ATO\rHow are you?\r",
                         session.line_bytes(modem_log, "dte>"), "what QVdial sent")


if __name__ == "__main__":
    harness.main()
