#!/usr/bin/env python3
"""QVDIAL.EXE in DOSBox against DOSBox's own Hayes modem emulation
(serial1=modem), a modem that nobody here wrote. It dials only a loopback
TCP listener of the test's own: to the emulator, twelve digits of address
and then the port, 127000000001 and the port, mean 127.0.0.1:port. A call
comes in when a caller of the test's own connects to the emulator's
listening port.

What the emulator (DOSBox 0.74-3) answered to each command QVdial sent, as
the captured sessions show it (echo on, replies CR LF word CR LF):
  CR alone                 its echo, no reply
  AT &F &C1 &D2            echo, OK (it ignores &F, &C1 and &D2)
  ATDT127000000001<port>   echo, CONNECT 57600: the T is skipped, the call
                           goes to 127.0.0.1:port, and the speed is always
                           57600, whatever the UART runs at; echo, NO
                           CARRIER when nobody listens on the port
  ATI0                     echo, OK: no product code before it
  ATS1? .. ATS10?          echo, the value in three digits, then OK; S1
                           001, S2 043, S3 013, S4 010, S5 008, S6 to S10 000
  DTR dropped in a call    NO CARRIER, and the TCP connection is closed
  AT                       echo, OK
  ATS0=1                   echo, OK; RING when a call comes in
  ATA after RING           echo, CONNECT 57600
QVdial's reading held for each: "Success" for OK, CONNECT and RING, the
register values as sent, the CONNECT speed as the local rate, and the
carrier line, which the emulator raises for the call, as Connected.

The emulator gives no product code for ATI0 and always the same CONNECT
speed; a real modem of the built-in table answers both otherwise. Neither
is a fault of QVdial."""

import socket
import threading
import time

import session
from session import harness

TIME_LIMIT = 90
ADDRESS_DIGITS = "127000000001"


class FarEnd:
    """The other side of a call over TCP: records what arrives, answers
    `answer` once `trigger` has come, sends `later` (seconds, bytes) that
    long after the call came up, and notes when the call's connection
    closes."""

    def __init__(self, trigger=b"", answer=b"", later=None):
        self.trigger, self.answer, self.later = trigger, answer, later
        self.received = b""
        self.connected = threading.Event()
        self.closed = threading.Event()

    def _send_later(self, conn):
        delay, data = self.later
        if not self.closed.wait(delay):
            try:
                conn.sendall(data)
            except OSError:
                pass

    def _talk(self, conn):
        self.connected.set()
        if self.later:
            threading.Thread(target=self._send_later, args=(conn,), daemon=True).start()
        with conn:
            answered = False
            while True:
                try:
                    data = conn.recv(4096)
                except OSError:
                    break
                if not data:
                    break
                self.received += data
                if self.trigger and not answered and self.trigger in self.received:
                    conn.sendall(self.answer)
                    answered = True
        self.closed.set()

    def _start(self, target):
        self._thread = threading.Thread(target=target, daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._thread.join(timeout=5)


class Listener(FarEnd):
    """Takes one call on a free loopback port; `number` dials it."""

    ACCEPT_TIMEOUT = 60.0

    def __init__(self, **talk):
        super().__init__(**talk)
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        self._server.settimeout(self.ACCEPT_TIMEOUT)
        self.number = ADDRESS_DIGITS + str(self._server.getsockname()[1])
        self._start(self._serve)

    def _serve(self):
        try:
            conn, _ = self._server.accept()
        except OSError:
            return
        self._talk(conn)

    def __exit__(self, *exc):
        self._server.close()
        super().__exit__(*exc)


class Caller(FarEnd):
    """Calls the emulator's listening port `delay` seconds after it starts."""

    def __init__(self, port, delay, **talk):
        super().__init__(**talk)
        self._port, self._delay = port, delay
        self._start(self._call)

    def _call(self):
        time.sleep(self._delay)
        try:
            conn = socket.create_connection(("127.0.0.1", self._port), timeout=10)
        except OSError:
            return
        conn.settimeout(None)
        self._talk(conn)


def status_report(connected_rows):
    rows = [("Modem Name:           ", "Hayes Compatible"),
            ("Init string:          ", session.INIT_COMMAND),
            ("Fail strings:         ", "NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER"),
            ("Compression strings:  ", ""),
            ("Protocol strings:     ", ""),
            ("Initial baud rate:    ", "2400"),
            ("Baud rate locked:     ", "N"),
            ("Hardware handshaking: ", "N"),
            ("Dialing method:       ", "Tone"),
            ("Carrier timeout:      ", "60000")] + connected_rows
    return session.dos_bytes("\nModem Status:\n\n" + "".join(label + value + "\n" for label, value in rows))


def typed_line(text):
    """A line typed at a prompt: DOS echoes the keys and the Enter (CR), and
    the console goes on on a new line."""
    return (text + "\r").encode("latin-1") + session.dos_bytes("\n")


class SoftmodemTest(harness.DosboxTestCase):
    # DOSBox's own soft modem (serial1=modem) is the modem here.
    MACHINES = ("dosbox",)

    def run_on_softmodem(self, *args, listen_port=None, program="QVDIAL.EXE", **kwargs):
        port = listen_port or harness.free_tcp_port()
        return self.run_dos(program, *args, files=session.SETUP_FILES,
                            serial={1: harness.serial_softmodem(port)},
                            time_limit=TIME_LIMIT, **kwargs)

    def test_dial_of_the_listener_keeps_the_call(self):
        # QVdial ends at once with the call up. LINEWAIT, the next program of
        # the batch file, then finds DTR, RTS and carrier on, and the far end's
        # bytes, sent two seconds later, arrive over the call; no NO CARRIER.
        with Listener(later=(2.0, b"STILL UP\r\n")) as far_end:
            result = self.run_on_softmodem(
                "5000", program="LINEWAIT.EXE",
                setup=[f"QVDIAL.EXE -D{far_end.number} > QV.TXT"] + harness.errorlevel_chain("QV_CODE.TXT"))
            self.assertTrue(far_end.connected.is_set(), "the emulator called the listener")
        self.assertEqual(b"0", result.files.get("QV_CODE.TXT", b"").strip(), "QVdial's exit code")
        expected = (session.initialization("Success", session.echoing_modem_ok())
                    + session.dial_attempt(far_end.number, 1, 1,
                                           session.echoed("ATDT" + far_end.number)
                                           + session.reply("CONNECT 57600"),
                                           "Success"))
        self.assertBytesEqual(session.dos_bytes(expected), result.files.get("QV.TXT"), "QVdial's output")
        self.assertEqual(b"", far_end.received)
        self.assertNotIn("Hang up due to dropped DTR", result.dosbox_log)
        lines = result.stdout.decode("latin-1")
        self.assertIn("mcr=03\r\nmsr=b0\r\nreceived=STILL UP\r\r\n\r\nmsr=b0\r\n", lines)

    def test_dial_that_finds_no_one_ends_with_code_45(self):
        # Nobody listens on the port dialled: the emulator says NO CARRIER.
        number = ADDRESS_DIGITS + str(harness.free_tcp_port())
        result = self.run_on_softmodem("-D" + number)
        self.assertExitCode(result, 45)
        expected = (session.initialization("Success", session.echoing_modem_ok())
                    + session.dial_attempt(number, 1, 1,
                                           session.echoed("ATDT" + number) + session.reply("NO CARRIER"),
                                           "No Connection"))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")

    def test_text_before_hangup_reaches_the_far_end_at_2400(self):
        # The definition keeps the line at 2400 bit/s whatever CONNECT says.
        # Twenty lines of 68 characters are more than the transmit queue
        # holds, and most of them are still in it when HANGUP starts.
        lines = [chr(ord("A") + n) * 68 for n in range(20)]
        with Listener() as far_end:
            script = ("NAME Softmodem at 2400\nINIT AT &F &C1 &D2\nINITBAUD 2400\nLOCKBAUD 1\nMODEMEND\n"
                      f"DIAL {far_end.number}\n" + "".join(line + "|\n" for line in lines) + "HANGUP\n")
            files = dict(session.SETUP_FILES, **{"BYE.SCR": script.replace("\n", "\r\n").encode()})
            port = harness.free_tcp_port()
            result = self.run_dos("QVDIAL.EXE", "-F", "BYE.SCR", files=files,
                                  serial={1: harness.serial_softmodem(port)}, time_limit=TIME_LIMIT)
            self.assertTrue(far_end.closed.wait(5), "the call's connection closed")
        self.assertExitCode(result, 0)
        self.assertEqual("".join(line + "\r" for line in lines).encode(), far_end.received,
                         "what the far end got")
        self.assertIn(b"\t Status: Success\r\n\r\n Hanging up\r\n", result.stdout)
        self.assertTrue(result.stdout.endswith(b"\t Status: Success\r\n"), result.stdout[-200:])

    def test_console_session_with_a_call(self):
        # Product code, registers, a call with data both ways and the status
        # in it, the hang-up, the status after it, and Q.
        with Listener(trigger=b"hello", answer=b"Hello, caller.\r\n") as far_end:
            keys = (f"3000 \\eP 1500 \\eR 2000 \\eD 300 {far_end.number}\\r 3000 hello "
                    "1500 \\eS 1500 \\eH 5000 \\eS 1500 \\eQ")
            result = self.run_on_softmodem("-T", setup=[f"KEYFEED.COM {keys}"])
            self.assertTrue(far_end.closed.wait(5), "the call's connection closed")
        self.assertExitCode(result, 0)
        self.assertEqual(b"hello", far_end.received, "what the call carried to the far end")

        registers = [(1, 1), (2, 43), (3, 13), (4, 10), (5, 8),
                     (6, 0), (7, 0), (8, 0), (9, 0), (10, 0)]
        register_dialogue = b"".join(session.echoed(f"ATS{n}?") + session.reply(f"{value:03d}")
                                    + session.reply("OK") for n, value in registers)
        register_lines = session.dos_bytes("".join(f"Register {n} = {value}\n" for n, value in registers))
        expected = (
            session.initialization("Success", session.echoing_modem_ok())
            + session.ESCAPE_HINT
            + session.console("P", session.echoed("ATI0") + session.reply("OK")
                              + session.result_line("Product ID code", "Success"))
            + session.console("R", register_dialogue + register_lines)
            + session.console("D", session.dos_bytes("\nEnter the number to be dialed: ")
                              + typed_line(far_end.number)
                              + session.echoed("ATDT" + far_end.number)
                              + session.reply("CONNECT 57600")
                              + session.result_line("Dial", "Success"))
            + b"Hello, caller.\r\n"
            + session.console("S", status_report([
                ("Connected:            ", "Y"),
                ("Local baud rate:      ", "57600"),
                ("Compressing:          ", "N"),
                ("Protocol:             ", "Not connected")]))
            + session.console("H", session.reply("NO CARRIER")
                              + session.echoed("AT") + session.reply("OK")
                              + session.result_line("Hangup", "Success"))
            + session.console("S", status_report([("Connected:            ", "N")]))
            + session.console("Q", ""))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")

    def test_incoming_call_answered_by_rara_for_call(self):
        # W sets S0=1 and waits; the call comes in well after, so that its
        # first RING is what QVdial answers with ATA. The emulator's CONNECT
        # then shows in the terminal. Q ends the run, and with it the call.
        port = harness.free_tcp_port()
        with Caller(port, delay=8, trigger=b"hello", answer=b"Hello, callee.\r\n") as far_end:
            result = self.run_on_softmodem(
                "-T", listen_port=port, setup=["KEYFEED.COM 2000 \\eW 12000 hello 2000 \\eQ"])
            self.assertTrue(far_end.closed.wait(5), "the call ended with QVdial")
        self.assertExitCode(result, 0)
        self.assertEqual(b"hello", far_end.received, "what the call carried to the caller")
        expected = (
            session.initialization("Success", session.echoing_modem_ok())
            + session.ESCAPE_HINT
            + session.console("W", session.echoed("ATS0=1") + session.reply("OK")
                              + session.reply("RING")
                              + session.result_line("Rara for call", "Success"))
            + session.echoed("ATA") + session.reply("CONNECT 57600")
            + b"Hello, callee.\r\n"
            + session.console("Q", ""))
        self.assertBytesEqual(session.dos_bytes(expected), result.stdout, "standard output")


if __name__ == "__main__":
    harness.main()
