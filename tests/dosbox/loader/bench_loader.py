#!/usr/bin/env python3
"""qvload's figures in DOSBox (measured, not asserted):

- the resident cost: the largest free block before qvload minus after it,
  and the loader's memory blocks (its PSP block and its environment);
- the size of QVLOAD.COM;
- the cycles (about the instructions, in DOSBox's normal core) that the
  video, disk, timer and keyboard hooks add to each interrupt when no
  pop-up is due: each measured with and without qvload;
- per medium, a registration with a 64 KB main program image;
- per medium, the deepest use of the pop-up stack over the registration and
  the pop-ups (the stack is filled with a pattern at start-up; the stand-in's
  entry runs on it too);
- per medium, with a 256 KB foreground and the 64 KB image: the cycles from
  the hot key to the entry being called and from the entry's return to the
  foreground running again, each as a ratio to a plain memory copy of the
  same number of bytes in the same run.

Times are emulated cycles from RDTSC, which in DOSBox counts the cycles of
the fixed cycles setting (CYCLES a millisecond). DOSBox does the XMS moves
and the DOS file transfers in its own code, in few emulated cycles.

    python3 tests/dosbox/loader/bench_loader.py [--popups N]
"""

import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402

CYCLES = 5000
IMAGE_KB = 64
FOREGROUND_KB = 256
TIMING = ["SET QVMKB=64", "SET QVMTIME=1"]


def run(switches, setup, after):
    result = q.harness.run(q.LOADER, *switches, files=q.loader_files(),
                           setup=[q.SWAP_DIRECTORY] + setup, after=after, capture_screen=True,
                           cycles=CYCLES, time_limit=120)
    if result.exit_code != 0:
        raise SystemExit(f"qvload {' '.join(switches)}: {result.describe()}\n{q.screen_text(result)}")
    return result


def resident_cost():
    result = run([], [q.probe("STATE", "BEFORE.TXT"), q.probe("HOOKS 1000", "HOOKS0.TXT")],
                 [q.probe("STATE", "AFTER.TXT"), q.probe("MCB", "MCB.TXT"),
                  q.probe("HOOKS 1000", "HOOKS1.TXT")])
    before = int(q.fields(q.report(result, "BEFORE.TXT"), "state")["largest"], 16)
    after = int(q.fields(q.report(result, "AFTER.TXT"), "state")["largest"], 16)
    print(f"resident cost: {(before - after) * 16} bytes "
          f"(largest free block {before * 16} before qvload, {after * 16} after)")
    blocks = [dict(w.split("=", 1) for w in line.split()[1:])
              for line in q.report(result, "MCB.TXT").splitlines()]
    loader = next((b for b in blocks if b["name"] == "QVLOAD"), None)
    if loader:
        for b in blocks:
            if b["owner"] == loader["owner"]:
                kind = "PSP block" if b["segment"] == b["owner"] else "environment"
                print(f"  qvload's {kind}: {int(b['paragraphs'], 16) * 16} bytes + 16 (its header)")
    without = q.fields(q.report(result, "HOOKS0.TXT"), "hooks")
    with_loader = q.fields(q.report(result, "HOOKS1.TXT"), "hooks")
    added = ", ".join(f"{name} {int(with_loader[key]) - int(without[key])}"
                      for name, key in (("INT 10h", "video"), ("INT 13h", "disk"),
                                        ("timer tick", "tick"), ("keyboard event", "key")))
    print(f"cycles the hooks add, no pop-up due: {added}")


def popup_stack_probe():
    """The probe's STACK words for the pop-up stack, from QVLOAD.COM's symbols."""
    elf = q.harness.find_program(q.LOADER).parent / "obj" / "QVLOAD.COM.elf"
    symbols = {line.split()[2]: int(line.split()[0], 16)
               for line in subprocess.run(["nm", str(elf)], capture_output=True, text=True,
                                          check=True).stdout.splitlines() if len(line.split()) == 3}
    area, top = symbols["popup_stack_area"], symbols["popup_stack_top"]
    return f"STACK {area:X} {top - area:X} {symbols['popup_stack_fill']:X}"


def medium_figures(medium, popups):
    switches, setup, _ = q.MEDIA[medium]
    result = run(switches, setup + TIMING,
                 [q.probe(f"FILL {FOREGROUND_KB} TIME {popups} {popup_stack_probe()}", "TIME.TXT")])
    text = q.report(result, "TIME.TXT")
    stack = q.fields(text, "stack")
    timing = q.fields(text, "time")
    registration = [line for line in result.stdout.decode("latin-1").splitlines() if "took" in line]
    cycles = int(registration[0].split()[3]) if registration else 0
    foreground = int(timing["foreground_kb"])
    # The plain copies, in a second run of the same layout.
    copies = run(switches, setup + TIMING,
                 [q.probe(f"FILL {FOREGROUND_KB} COPY {foreground + IMAGE_KB} COPY {foreground}",
                          "COPY.TXT")])
    copy = {int(line.split()[1].split("=")[1]): int(line.split()[2].split("=")[1])
            for line in q.report(copies, "COPY.TXT").splitlines() if line.startswith("copy kb=")}
    to_entry, back = int(timing["to_entry"]), int(timing["back"])
    out_copy, in_copy = copy[foreground + IMAGE_KB], copy[foreground]
    print(f"{medium:4}: registration {cycles} cycles ({cycles / CYCLES:.1f} ms); "
          f"{timing['popups']} pop-ups over {foreground} KB (memory intact: {timing['memory_bad'] == '0'}):")
    print(f"      hot key to entry {to_entry} cycles ({to_entry / CYCLES:.1f} ms) = "
          f"{to_entry / out_copy:.2f} x a copy of {foreground + IMAGE_KB} KB ({out_copy} cycles)")
    print(f"      entry return to foreground {back} cycles ({back / CYCLES:.1f} ms) = "
          f"{back / in_copy:.2f} x a copy of {foreground} KB ({in_copy} cycles)")
    print(f"      pop-up stack: deepest use {stack['used']} of {stack['bytes']} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--popups", type=int, default=10)
    opts = parser.parse_args()
    print(f"QVLOAD.COM: {q.harness.find_program(q.LOADER).stat().st_size} bytes; "
          f"DOSBox cycles=fixed {CYCLES}")
    resident_cost()
    for medium in q.MEDIA:
        medium_figures(medium, opts.popups)


if __name__ == "__main__":
    main()
