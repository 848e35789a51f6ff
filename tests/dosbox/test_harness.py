#!/usr/bin/env python3
"""Checks of the harness itself on both machines, with tiny .COM programs
assembled here, so that they run without the DOS build."""

import concurrent.futures
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

COM_ORIGIN = 0x100


def com(code, data=b""):
    """A .COM image: code(addr) returns the machine code given the address
    of data, which follows the code."""
    length = len(code(0))
    return code(COM_ORIGIN + length) + data


def exit_with(code):                 # mov ax,4C00h+code ; int 21h
    return bytes([0xB8, code, 0x4C, 0xCD, 0x21])


def print_dollar(address):           # mov ah,09h ; mov dx,address ; int 21h
    return bytes([0xB4, 0x09, 0xBA]) + struct.pack("<H", address) + bytes([0xCD, 0x21])


def exit_code_program(code):
    return com(lambda at: print_dollar(at) + exit_with(code), b"ran\r\n$")


def file_writer_program(name, content, message):
    """Creates file name holding content, prints message, exits 0."""
    name_z = name.encode() + b"\0"
    msg = message.encode() + b"$"

    def code(at):
        at_name, at_content, at_msg = at, at + len(name_z), at + len(name_z) + len(content)
        return (bytes([0xB4, 0x3C, 0x31, 0xC9, 0xBA]) + struct.pack("<H", at_name)  # create
                + bytes([0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40, 0xB9]) + struct.pack("<H", len(content))
                + bytes([0xBA]) + struct.pack("<H", at_content) + bytes([0xCD, 0x21])  # write
                + bytes([0xB4, 0x3E, 0xCD, 0x21])                                      # close
                + print_dollar(at_msg) + exit_with(0))
    return com(code, name_z + content + msg)


HANG = bytes([0xEB, 0xFE])           # jmp $

# out 3F8h,'Q' ; wait about 200 ms (INT 15h 86h, CX:DX microseconds) ; exit 0
SEND_Q_ON_COM1 = (bytes([0xBA, 0xF8, 0x03, 0xB0, 0x51, 0xEE,
                         0xB4, 0x86, 0xB9, 0x03, 0x00, 0xBA, 0x00, 0x00, 0xCD, 0x15])
                  + exit_with(0))



def com1_sender_program(text):
    """Sends text on COM1 (waiting for THRE before each byte), waits about
    500 ms for the answer to cross the line, exits 0."""
    def code(at):
        return (bytes([0xBE]) + struct.pack("<H", at)                # mov si,text
                + bytes([0xB9]) + struct.pack("<H", len(text))        # mov cx,len
                + bytes([0xBA, 0xFD, 0x03,                            # next: mov dx,LSR
                         0xEC, 0xA8, 0x20, 0x74, 0xFB,                # in; test THRE; jz
                         0xAC, 0xBA, 0xF8, 0x03, 0xEE,                # lodsb; out THR
                         0xE2, 0xF1,                                  # loop next
                         0xB4, 0x86, 0xB9, 0x07, 0x00, 0xBA, 0x20, 0xA1, 0xCD, 0x15])
                + exit_with(0))
    return com(code, text)


class HarnessTest(harness.DosboxTestCase):

    def test_exit_codes_through_errorlevel_chain_in_parallel_runs(self):
        codes = [0, 1, 9, 10, 99, 100, 159, 160, 199, 200, 249, 250, 255]

        def one(code):
            return harness.run("T.COM", files={"T.COM": exit_code_program(code)})
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            results = list(pool.map(one, codes))
        self.assertEqual(codes, [r.exit_code for r in results])
        self.assertTrue(all(r.stdout == b"ran\r\n" for r in results))

    def test_collects_stdout_and_written_files_only(self):
        program = file_writer_program("SUB\\NEW.DAT", b"\x00\x01data\xff", "hello\r\n")
        result = self.run_dos("W.COM", "-x", "50%",
                              files={"W.COM": program, "SUB/OLD.TXT": b"input\r\n"})
        self.assertExitCode(result, 0)
        self.assertBytesEqual(b"hello\r\n", result.stdout, "standard output")
        self.assertEqual({"SUB/NEW.DAT": b"\x00\x01data\xff"}, result.files)

    def test_floppy_image_in_its_drive_and_whether_it_was_written(self):
        with tempfile.TemporaryDirectory() as folder:
            image = Path(folder) / "F.IMG"
            hello = Path(folder) / "HELLO.TXT"
            hello.write_bytes(b"on the floppy\r\n")
            subprocess.run(["mkfs.fat", "-C", str(image), "1440"], check=True, capture_output=True)
            subprocess.run(["mcopy", "-i", str(image), str(hello), "::"], check=True, capture_output=True)
            drive = harness.floppy_drive()
            read = self.run_dos("T.COM", files={"T.COM": exit_with(0)}, floppy=image,
                                setup=[f"TYPE {drive}:\\HELLO.TXT > SEEN.TXT"])
            self.assertEqual(b"on the floppy\r\n", read.files.get("SEEN.TXT"))
            self.assertFalse(read.floppy_changed)
            write = self.run_dos("W.COM", files={"W.COM": file_writer_program(f"{drive}:\\W.TXT", b"x", "")},
                                 floppy=image)
            self.assertExitCode(write, 0)
            self.assertTrue(write.floppy_changed)

    def test_after_lines_run_once_the_exit_code_is_kept(self):
        # The after line's own exit code 0 must not replace the program's 3.
        result = self.run_dos("T.COM", files={"T.COM": exit_code_program(3),
                                              "W.COM": file_writer_program("AFTER.TXT", b"x", "")},
                              after=["W.COM"])
        self.assertExitCode(result, 3)
        self.assertBytesEqual(b"ran\r\n", result.stdout, "standard output")
        self.assertEqual({"AFTER.TXT": b"x"}, result.files)

    def test_program_named_with_a_path_comes_from_the_build(self):
        with tempfile.TemporaryDirectory() as build:
            (Path(build) / "T.COM").write_bytes(exit_code_program(0))
            result = harness.run("X.COM", files={"X.COM": exit_with(4)},
                                 setup=["\\SUB\\T.COM > OUT.TXT"], dos_dir=build)
        self.assertExitCode(result, 4)
        self.assertEqual(b"ran\r\n", result.files.get("OUT.TXT"))

    def test_time_limit_kills_dosbox(self):
        start = time.monotonic()
        result = harness.run("HANG.COM", files={"HANG.COM": HANG}, time_limit=3)
        self.assertTrue(result.timed_out)
        self.assertIsNone(result.exit_code)
        self.assertLess(time.monotonic() - start, 10)

    def test_missing_dos_program_fails_loudly(self):
        with tempfile.TemporaryDirectory() as empty:
            with self.assertRaisesRegex(harness.HarnessError, "NOPE.EXE not found.*make dos"):
                harness.run("NOPE.EXE", dos_dir=empty)
            with self.assertRaisesRegex(harness.HarnessError, "SETCLOCK.COM not found"):
                harness.run("T.COM", files={"T.COM": exit_with(0)},
                            setup=["SETCLOCK.COM 12:00:00"], dos_dir=empty)

    def test_nullmodem_line_reaches_tcp_peer(self):
        with harness.TcpPeer() as peer:
            result = self.run_dos("Q.COM", files={"Q.COM": SEND_Q_ON_COM1},
                                  serial={1: harness.serial_nullmodem_to(peer.port)})
            self.assertExitCode(result, 0)
            deadline = time.monotonic() + 2
            while b"Q" not in harness.strip_line_states(peer.received) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(b"Q", harness.strip_line_states(peer.received))

    def test_modem_simulator_answers_dosbox_on_com1(self):
        with harness.ModemSimulator() as modem:
            result = self.run_dos("AT.COM", files={"AT.COM": com1_sender_program(b"AT\r")},
                                  serial={1: modem.serial_line()})
            self.assertExitCode(result, 0)
        log = modem.log_text()
        self.assertRegex(log, r"dte>.*A", log)
        self.assertRegex(log, r"<dte.*OK", log)


def memory_managers_program():
    """Exits with 1 for XMS (INT 2Fh AX=4300h gives 80h) plus 2 for EMS
    (the device EMMXXXX0 opens)."""
    def code(name):
        return (bytes([0x30, 0xDB,                  # xor bl,bl
                       0xB8, 0x00, 0x43,            # mov ax,4300h
                       0xCD, 0x2F,                  # int 2Fh
                       0x3C, 0x80,                  # cmp al,80h
                       0x75, 0x03,                  # jne +3
                       0x80, 0xCB, 0x01,            # or bl,1
                       0xB8, 0x00, 0x3D,            # mov ax,3D00h
                       0xBA]) + struct.pack("<H", name) +   # mov dx,name
                bytes([0xCD, 0x21,                  # int 21h
                       0x72, 0x03,                  # jc +3
                       0x80, 0xCB, 0x02,            # or bl,2
                       0x88, 0xD8,                  # mov al,bl
                       0xB4, 0x4C,                  # mov ah,4Ch
                       0xCD, 0x21]))                # int 21h
    return com(code, b"EMMXXXX0\0")


class FreeDosMachineTest(harness.DosboxTestCase):
    """What only the FreeDOS machine has: memory setups, the screen of a
    run that hangs."""

    MACHINES = ("freedos",)
    FREEDOS_SETUPS = harness.FREEDOS_SETUPS
    # XMS + 2 * EMS of each setup.
    MANAGERS = {"none": 0, "himemx": 1, "jemmex": 3}

    def test_memory_setup_has_its_managers(self):
        result = self.run_dos("MM.COM", files={"MM.COM": memory_managers_program()})
        self.assertExitCode(result, self.MANAGERS[self.freedos_setup])
        self.assertIn(f"FreeDOS ({self.freedos_setup})", result.describe())

    @harness.machines("freedos", setups=("none",))
    def test_screen_of_a_run_that_hangs_is_kept(self):
        result = harness.run("HANG.COM", files={"HANG.COM": HANG}, setup=["ECHO before the hang"],
                             time_limit=8)
        self.assertTrue(result.timed_out)
        self.assertIn("before the hang", harness.screen_lines(result.screen_at_end or b""))

    @harness.machines("freedos", setups=("none",))
    def test_dosbox_settings_are_refused(self):
        cases = [({"cycles": 20000}, "cycles= is DOSBox's setting"),
                 ({"serial": {1: harness.serial_softmodem(7000)}}, "is DOSBox's own")]
        for options, message in cases:
            with self.subTest(options=options), self.assertRaisesRegex(harness.HarnessError, message):
                harness.run("T.COM", files={"T.COM": exit_with(0)}, **options)


if __name__ == "__main__":
    harness.main()
