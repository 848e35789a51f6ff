#!/usr/bin/env python3
"""Serial benchmark in DOSBox. Measures and prints; asserts nothing.

1. SERXFER moves 64 KB each way at once over COM1 (a nullmodem to a
   loopback peer) at 9600, 38400 and 115200 bit/s: for each, bytes per
   second against the line rate (8N1: rate / 10), bytes lost, the overflow
   and overrun flags, and interrupts per byte and bytes per interrupt each
   way.
2. The lowest cycles=fixed setting at which
   - SERXFER receiving 64 KB at 115200 bit/s loses nothing;
   - SERXFER at 115200 bit/s in both directions at once loses nothing and
     moves each way at 99 % of the line rate or more;
   - QVDIAL.EXE's terminal, what the user sees, shows a 64 KB stream from
     the modem simulator at 57600 and at 115200 bit/s with every byte.

    python3 tests/dosbox/serial/bench_serial.py [--rates 9600,38400,115200]
        [--cycles 5000] [--count 65536] [--no-search]
        [--searches rx,duplex,terminal]

Rates are measured on the DOS clock, whose 55 ms steps make about 1 % of a
64 KB transfer at 115200 bit/s.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import terminal_stream  # noqa: E402
import xfer_peer  # noqa: E402

FULL_RATE = 0.99


def percent(part, whole):
    return 100.0 * part / whole if whole else 0.0


def lossless_receive(transfer, count):
    r = transfer.report
    return (int(r.get("rx_bytes", -1)) == count and int(r.get("rx_errors", -1)) == 0
            and int(r.get("rx_overflow", 1)) == 0 and int(r.get("overrun", 1)) == 0)


def show_rate(rate, count, cycles):
    t = xfer_peer.run_serxfer(rate, "DUPLEX", count, cycles=cycles, time_limit=count * 20 / rate + 60)
    r = t.report
    line = rate / 10
    if "rx_bytes" not in r or "tx_bytes" not in r:
        print(f"{rate:>7} bit/s: no report (exit {t.exit_code})\n{t.stdout}")
        return
    rx_rate, tx_rate = int(r["rx_bytes_per_s"]), int(r["tx_bytes_per_s"])
    sent_ok = t.from_pc == xfer_peer.pattern(xfer_peer.SEED_FROM_PC, count)
    print(f"{rate:>7} bit/s  line {line:>7.0f} B/s | receive {rx_rate:>6} B/s "
          f"({percent(rx_rate, line):5.1f} %) lost {int(r['rx_lost']):>5} errors {int(r['rx_errors']):>5} "
          f"overflow {r['rx_overflow']} overrun {r['overrun']} {interrupt_ratios(r, 'rx')} | "
          f"send {tx_rate:>6} B/s ({percent(tx_rate, line):5.1f} %) {interrupt_ratios(r, 'tx')} "
          f"peer got {len(t.from_pc)} {'intact' if sent_ok else 'DIFFERENT'} | {t.wall_time:.1f} s")


def interrupt_ratios(report, way):
    """Interrupts per byte and bytes per interrupt of one way ('rx', 'tx')."""
    count, interrupts = int(report.get(f"{way}_bytes", 0)), int(report.get(f"{way}_interrupts", 0))
    per_byte = interrupts / count if count else 0.0
    per_interrupt = count / interrupts if interrupts else 0.0
    return f"interrupts/byte {per_byte:.4f} bytes/interrupt {per_interrupt:5.2f}"


def lowest_cycles(what, ok, high, low=100):
    """Bisects cycles=fixed for the lowest setting at which ok(cycles) holds."""
    print(f"{what}:", flush=True)
    if not ok(high):
        print(f"  not reached even at cycles={high}")
        return
    if ok(low):
        print(f"  lowest cycles=fixed: {low} or less")
        return
    while high - low > max(25, high // 50):
        mid = (low + high) // 2
        if ok(mid):
            high = mid
        else:
            low = mid
    print(f"  lowest cycles=fixed: {high} (not at {low})", flush=True)


def receive_ok(count):
    def ok(cycles):
        t = xfer_peer.run_serxfer(115200, "RX", count, cycles=cycles, time_limit=120)
        good = t.exit_code == 0 and lossless_receive(t, count)
        r = t.report
        print(f"  cycles={cycles:>6}: {'lossless' if good else 'LOSSY'} "
              f"(received {r.get('rx_bytes', '?')}, errors {r.get('rx_errors', '?')}, "
              f"overflow {r.get('rx_overflow', '?')}, overrun {r.get('overrun', '?')}, "
              f"{r.get('rx_bytes_per_s', '?')} B/s, {interrupt_ratios(r, 'rx')})", flush=True)
        return good
    return ok


def duplex_ok(count):
    line = 115200 / 10

    def ok(cycles):
        t = xfer_peer.run_serxfer(115200, "DUPLEX", count, cycles=cycles, time_limit=120)
        r = t.report
        rx_rate, tx_rate = int(r.get("rx_bytes_per_s", 0)), int(r.get("tx_bytes_per_s", 0))
        sent_ok = t.from_pc == xfer_peer.pattern(xfer_peer.SEED_FROM_PC, count)
        good = (t.exit_code == 0 and lossless_receive(t, count) and sent_ok
                and rx_rate >= FULL_RATE * line and tx_rate >= FULL_RATE * line)
        print(f"  cycles={cycles:>6}: {'full' if good else 'SHORT'} "
              f"(received {r.get('rx_bytes', '?')} at {percent(rx_rate, line):5.1f} %, "
              f"sent {r.get('tx_bytes', '?')} at {percent(tx_rate, line):5.1f} %, "
              f"peer got {len(t.from_pc)} {'intact' if sent_ok else 'DIFFERENT'}, "
              f"overflow {r.get('rx_overflow', '?')}, overrun {r.get('overrun', '?')}; "
              f"receive {interrupt_ratios(r, 'rx')}, send {interrupt_ratios(r, 'tx')})", flush=True)
        return good
    return ok


def terminal_ok(rate, count):
    def ok(cycles):
        s = terminal_stream.run(rate, cycles=cycles, count=count)
        total = len(s.sent) // terminal_stream.LINE_LENGTH
        print(f"  cycles={cycles:>6}: {'every byte' if s.intact else 'LOST'} "
              f"({s.lines_intact()} of {total} lines whole, exit {s.exit_code}, {s.wall_time:.1f} s)",
              flush=True)
        return s.exit_code == 0 and s.intact
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rates", default="9600,38400,115200")
    parser.add_argument("--cycles", type=int, default=5000,
                        help="cycles=fixed of the rate runs, and the top of the searches")
    parser.add_argument("--count", type=int, default=xfer_peer.FULL_COUNT)
    parser.add_argument("--no-search", action="store_true", help="skip the cycles searches")
    parser.add_argument("--searches", default="rx,duplex,terminal")
    opts = parser.parse_args()
    print(f"SERXFER, {opts.count} bytes each way at once, cycles=fixed {opts.cycles}", flush=True)
    for rate in (int(x) for x in opts.rates.split(",") if x):
        show_rate(rate, opts.count, opts.cycles)
        sys.stdout.flush()
    if opts.no_search:
        return
    searches = set(opts.searches.split(","))
    if "rx" in searches:
        lowest_cycles(f"SERXFER receiving {opts.count} bytes at 115200 bit/s, nothing lost",
                      receive_ok(opts.count), opts.cycles)
    if "duplex" in searches:
        lowest_cycles(f"SERXFER, {opts.count} bytes each way at once at 115200 bit/s, nothing lost, "
                      f"each way {FULL_RATE:.0%} of the line rate or more", duplex_ok(opts.count), opts.cycles)
    if "terminal" in searches:
        for rate in (57600, 115200):
            lowest_cycles(f"QVDIAL.EXE -T showing {opts.count} bytes from the modem simulator at "
                          f"{rate} bit/s, every byte", terminal_ok(rate, opts.count), opts.cycles)


if __name__ == "__main__":
    main()
