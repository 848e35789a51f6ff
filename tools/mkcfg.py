#!/usr/bin/env python3
"""Writes a Quorvane setup file, QVCONFIG.CFG, for QVdial.

The record is 115 bytes. QVdial reads two little-endian 16-bit words of it:
the COM port number (1 = COM1) at offset 2 and the speed in bits per second
at offset 4. Every other byte is written as zero.

    python3 tools/mkcfg.py --port 1 --speed 9600 [-o QVCONFIG.CFG]
    python3 tools/mkcfg.py --port 2 --speed 57600 --length 6 -o SHORT.CFG

The speed is an unsigned word, so 38400 and 57600 fit; 115200 does not.
--length writes only the first bytes of the record, as a short file would
hold. Also usable as a module: setup_record(port, speed, length).
"""

import argparse
import struct
import sys

RECORD_SIZE = 115
PORT_OFFSET = 2
SPEED_OFFSET = 4
WORD_MAX = 0xFFFF


def setup_record(port: int, speed: int, length: int = RECORD_SIZE) -> bytes:
    if not 0 <= port <= WORD_MAX:
        raise ValueError(f"port {port} does not fit a 16-bit word")
    if not 0 <= speed <= WORD_MAX:
        raise ValueError(f"speed {speed} does not fit a 16-bit word (at most {WORD_MAX})")
    if not 0 <= length <= RECORD_SIZE:
        raise ValueError(f"length {length} is outside 0..{RECORD_SIZE}")
    record = bytearray(RECORD_SIZE)
    struct.pack_into("<H", record, PORT_OFFSET, port)
    struct.pack_into("<H", record, SPEED_OFFSET, speed)
    return bytes(record[:length])


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description="Write a QVCONFIG.CFG setup file for QVdial.")
    parser.add_argument("--port", type=int, required=True,
                        help="COM port number: 1 = COM1 ... (QVdial uses 1 to 8)")
    parser.add_argument("--speed", type=int, required=True,
                        help="speed in bits per second, e.g. 2400, 9600, 38400, 57600")
    parser.add_argument("--length", type=int, default=RECORD_SIZE,
                        help=f"bytes to write (default {RECORD_SIZE}: the whole record)")
    parser.add_argument("-o", "--output", default="QVCONFIG.CFG",
                        help="file to write (default QVCONFIG.CFG)")
    opts = parser.parse_args(argv)
    try:
        record = setup_record(opts.port, opts.speed, opts.length)
    except ValueError as error:
        print(f"mkcfg: {error}", file=sys.stderr)
        return 2
    try:
        with open(opts.output, "wb") as out:
            out.write(record)
    except OSError as error:
        print(f"mkcfg: cannot write {opts.output}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
