#!/usr/bin/env python3
"""QVDIAL.EXE running dialer scripts, in DOSBox and on FreeDOS, against the
project's modem simulator: the shipped CALLS.SCR with its log (run twice),
WAITFORSTRING (also of a greeting that comes with the CONNECT), WAITFORCALL
with a call ringing in, RARA until a time of day and -W1. The DOS clock is
set by SETCLOCK before each run; keys come from KEYFEED."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import harness  # noqa: E402
import mkcfg  # noqa: E402

REPO = Path(__file__).resolve().parents[3]
SAMPLES = REPO / "dialer" / "samples"
SETUP_FILES = {"QVCONFIG.CFG": mkcfg.setup_record(port=1, speed=2400)}
TIME_LIMIT = 90

# Busy twice, then the call goes through; the board greets after a second.
BUSY_TWICE = """\
number 555-0142
  attempt after 1 BUSY
  attempt after 1 BUSY
  attempt after 1 CONNECT 2400
  greeting after 1 "\\r\\nWelcome to the Quorvane board\\r\\n"
"""

_LOG_LINE = re.compile(r"^ *[0-9]+\.[0-9]{3} dte> (.*)$")


def sent_to_modem(modem_log):
    """What QVdial sent, from the simulator's log (escapes \\r \\n \\\\ \\xHH)."""
    text = "".join(m.group(1) for m in map(_LOG_LINE.match, modem_log.splitlines()) if m)
    return re.sub(r"\\(r|n|\\|x[0-9A-F]{2})",
                  lambda m: {"r": "\r", "n": "\n", "\\": "\\"}.get(m.group(1)) or chr(int(m.group(1)[1:], 16)),
                  text)


def calls_log_pattern(hour_minute, date):
    """CALLS.LOG after one run of CALLS.SCR; the second of the header varies."""
    entries = ("\r\nLOGFILE CALLS.LOG\r\n"
               "\r\nREDIAL 3\r\n"
               "\r\nDIAL 555-0142\r\n"
               "\r\n# Connected: wait two seconds, then log in.\r\n\r\n"
               "\r\n~~GUEST|\r\n"
               "\r\n~~GUEST|\r\n")
    return (re.escape(f"#\r\n###  CALLS.LOG opened at {hour_minute}:") + "0[0-9]"
            + re.escape(f"  {date}\r\n#\r\n") + re.escape(entries))


class ScriptTest(harness.DosboxTestCase):

    def run_script(self, script, scenario=None, setup=(), files=None, args=()):
        """QVdial with -F on the script (text, or a sample's path) and the
        modem simulator on COM1. Returns the result and what QVdial sent."""
        all_files = dict(SETUP_FILES)
        all_files.update(files or {})
        if isinstance(script, Path):
            all_files[script.name] = script
            name = script.name
        else:
            all_files["TEST.SCR"] = script.replace("\n", "\r\n")
            name = "TEST.SCR"
        with harness.ModemSimulator(scenario) as modem:
            result = self.run_dos("QVDIAL.EXE", *args, "-F", name, files=all_files, setup=list(setup),
                                  serial={1: modem.serial_line()}, time_limit=TIME_LIMIT)
            modem.close()
            return result, sent_to_modem(modem.log_text())

    def test_calls_script_logs_and_appends(self):
        result, sent = self.run_script(SAMPLES / "CALLS.SCR", BUSY_TWICE,
                                       setup=["SETCLOCK.COM 09:15:00 03/07/1994"])
        self.assertExitCode(result, 0)
        stdout = result.stdout.decode("latin-1")
        self.assertIn("\r\nLogfile: CALLS.LOG\r\n", stdout)
        self.assertIn(" Dialing: 555-0142\t  Try #3 of 3\r\n", stdout)
        self.assertIn("\t Status: Success\r\n", stdout)
        # The definition's init string, three dials, and the text once connected.
        self.assertEqual("\rAT &F E1 V1 &C1 &D2\r" + "ATDT555-0142\r" * 3 + "GUEST\r", sent)
        first = result.files["CALLS.LOG"]
        self.assertRegex(first.decode("latin-1"), "^" + calls_log_pattern("09:15", "3/7/1994") + "$")

        result, _ = self.run_script(SAMPLES / "CALLS.SCR", BUSY_TWICE, files={"CALLS.LOG": first},
                                    setup=["SETCLOCK.COM 21:40:00 03/08/1994"])
        self.assertExitCode(result, 0)
        both = result.files["CALLS.LOG"].decode("latin-1")
        self.assertRegex(both, "^" + re.escape(first.decode("latin-1"))
                         + calls_log_pattern("21:40", "3/8/1994") + "$")

    def test_wait_for_string_comes_or_a_key_breaks_it_off(self):
        script = "DIAL 555-0142\nWAITFORSTRING welcome TO\nECHO Got the greeting\n"
        scenario = "number 555-0142\n  attempt after 1 CONNECT 2400\n  greeting after 2 \"Welcome to the board\\r\\n\"\n"
        result, _ = self.run_script(script, scenario)
        self.assertExitCode(result, 0)
        self.assertIn(b"Welcome to the board\r\n Got the greeting\r\n", result.stdout)

        # No greeting: a key pressed during the wait ends the script with 45.
        scenario = "number 555-0142\n  attempt after 1 CONNECT 2400\n"
        result, _ = self.run_script(script, scenario, setup=["KEYFEED.COM 8000 x"])
        self.assertExitCode(result, 45)
        self.assertNotIn(b"Got the greeting", result.stdout)
        self.assertLess(result.wall_time, 30)

    def test_wait_for_string_matches_a_greeting_that_comes_with_the_connect(self):
        # The board greets within a millisecond of CONNECT, before the
        # script's next line runs.
        script = "DIAL 555-0142\nWAITFORSTRING login\nECHO Logged in\n"
        scenario = "number 555-0142\n  attempt after 1 CONNECT 2400\n  greeting after 0 \"login: \"\n"
        result, _ = self.run_script(script, scenario)
        self.assertExitCode(result, 0)
        self.assertEqual(1, result.stdout.count(b"login: "), result.stdout)
        self.assertTrue(result.stdout.endswith(b"login:  Logged in\r\n"), result.stdout[-200:])

    def test_wait_for_call_answers_a_ring(self):
        scenario = "ring-in after 8 rings 4 every 3\n  answer after 1 CONNECT 2400\n"
        result, sent = self.run_script("WAITFORCALL 23:59\nECHO Answered\n", scenario,
                                       setup=["SETCLOCK.COM 12:00:00"])
        self.assertExitCode(result, 0)
        stdout = result.stdout
        self.assertIn(b"  Quorvane/DIAL   WAITing until a call or 23:59 at 12:00:0", stdout)
        self.assertIn(b"\r\nRING\r\n", stdout)
        self.assertTrue(stdout.endswith(b" Answered\r\n"), stdout[-200:])
        self.assertIn("ATS0=1\rATA\r", sent)

    def test_rara_waits_until_the_minute(self):
        result, _ = self.run_script("RARA 10:30\nECHO After the wait\n", setup=["SETCLOCK.COM 10:29:54"])
        self.assertExitCode(result, 0)
        stdout = result.stdout
        self.assertIn(b"\r\n  Quorvane/DIAL   WAITing until 10:30  at 10:29:5", stdout)
        self.assertIn(b"\r\n  Quorvane/DIAL   WAITing until 10:30  at 10:30:00  Please leave me be  ", stdout)
        self.assertTrue(stdout.endswith(b" After the wait\r\n"), stdout[-200:])
        self.assertLess(result.wall_time, 30)

    def test_wait_option_of_one_minute(self):
        with harness.ModemSimulator() as modem:
            result = self.run_dos("QVDIAL.EXE", "-W1", files=SETUP_FILES, setup=["SETCLOCK.COM 10:00:48"],
                                  serial={1: modem.serial_line()}, time_limit=TIME_LIMIT)
        self.assertExitCode(result, 0)
        stdout = result.stdout
        self.assertIn(b"WAITing until 10:01  at 10:00:4", stdout)
        self.assertIn(b"WAITing until 10:01  at 10:01:00", stdout)
        self.assertNotIn(b"at 10:01:02", stdout)
        self.assertLess(result.wall_time, 40)


if __name__ == "__main__":
    harness.main()
