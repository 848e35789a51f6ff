#!/usr/bin/env python3
"""Serial benchmark in DOSBox: SERXFER moves 64 KB each way at once over
COM1 (a nullmodem to a loopback peer) at 9600, 38400 and 115200 bit/s and
shows, for each, bytes per second against the line rate (8N1: rate / 10),
bytes lost, the overflow and overrun flags, and receive interrupts per
received byte; then the lowest cycles=fixed setting at which receiving
64 KB at 115200 bit/s still loses nothing. Measures and prints; asserts
nothing.

    python3 tests/dosbox/serial/bench_serial.py [--rates 9600,38400,115200]
        [--cycles 5000] [--no-search] [--count 65536]
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import xfer_peer  # noqa: E402


def percent(part, whole):
    return 100.0 * part / whole if whole else 0.0


def lossless_receive(transfer, count):
    r = transfer.report
    return (transfer.exit_code == 0 and int(r.get("rx_bytes", -1)) == count
            and int(r.get("rx_errors", -1)) == 0 and int(r.get("rx_overflow", 1)) == 0
            and int(r.get("overrun", 1)) == 0)


def show_rate(rate, count, cycles):
    t = xfer_peer.run_serxfer(rate, "DUPLEX", count, cycles=cycles, time_limit=count * 20 / rate + 60)
    r = t.report
    line = rate / 10
    if "rx_bytes" not in r or "tx_bytes" not in r:
        print(f"{rate:>7} bit/s: no report (exit {t.exit_code})\n{t.stdout}")
        return
    rx_rate, tx_rate = int(r["rx_bytes_per_s"]), int(r["tx_bytes_per_s"])
    rx = int(r["rx_bytes"])
    per_byte = int(r["rx_interrupts"]) / rx if rx else 0.0
    sent_ok = t.from_pc == xfer_peer.pattern(xfer_peer.SEED_FROM_PC, count)
    print(f"{rate:>7} bit/s  line {line:>7.0f} B/s | receive {rx_rate:>6} B/s "
          f"({percent(rx_rate, line):5.1f} %) lost {int(r['rx_lost']):>5} errors {int(r['rx_errors']):>5} "
          f"overflow {r['rx_overflow']} overrun {r['overrun']} interrupts/byte {per_byte:.4f} | "
          f"send {tx_rate:>6} B/s ({percent(tx_rate, line):5.1f} %) peer got {len(t.from_pc)} "
          f"{'intact' if sent_ok else 'DIFFERENT'} | {t.wall_time:.1f} s")


def search_cycles(count, high):
    """Bisects cycles=fixed for the lowest setting at which RX at 115200 is lossless."""
    def ok(cycles):
        t = xfer_peer.run_serxfer(115200, "RX", count, cycles=cycles, time_limit=120)
        good = lossless_receive(t, count)
        r = t.report
        print(f"  cycles={cycles:>6}: {'lossless' if good else 'LOSSY'} "
              f"(received {r.get('rx_bytes', '?')}, errors {r.get('rx_errors', '?')}, "
              f"overflow {r.get('rx_overflow', '?')}, overrun {r.get('overrun', '?')}, "
              f"{r.get('rx_bytes_per_s', '?')} B/s)", flush=True)
        return good

    if not ok(high):
        print(f"not lossless even at cycles={high}")
        return
    low = 100
    if ok(low):
        print(f"lowest lossless cycles=fixed: {low} or less")
        return
    while high - low > max(25, high // 50):
        mid = (low + high) // 2
        if ok(mid):
            high = mid
        else:
            low = mid
    print(f"lowest lossless cycles=fixed for 115200 bit/s receive: {high} (lossy at {low})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rates", default="9600,38400,115200")
    parser.add_argument("--cycles", type=int, default=5000, help="cycles=fixed of the rate runs")
    parser.add_argument("--count", type=int, default=xfer_peer.FULL_COUNT)
    parser.add_argument("--no-search", action="store_true", help="skip the cycles search")
    opts = parser.parse_args()
    print(f"SERXFER, {opts.count} bytes each way at once, cycles=fixed {opts.cycles}", flush=True)
    for rate in (int(x) for x in opts.rates.split(",") if x):
        show_rate(rate, opts.count, opts.cycles)
        sys.stdout.flush()
    if not opts.no_search:
        print(f"cycles search, receive only, {opts.count} bytes at 115200 bit/s:", flush=True)
        search_cycles(opts.count, opts.cycles)


if __name__ == "__main__":
    main()
