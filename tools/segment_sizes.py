#!/usr/bin/env python3
"""Prints how a DOS .EXE of the build fills its segments, from the linker's
map (build/dos/obj/NAME.map): code, constants, data, .noinit (stacks), .bss,
the room kept for the environment copy, the smallest heap, the stack, and
the room left in the code and the data segment.

    python3 tools/segment_sizes.py build/dos/obj/QVDIAL.EXE.map [...]

Standard library only."""

import re
import sys
from pathlib import Path

SEGMENT = 0x10000

# Input section name prefixes, by what they hold.
KINDS = (
    ("code", (".text",)),
    ("constants", (".rodata",)),
    ("data", (".data", ".init_array")),
    ("noinit", (".noinit",)),
    ("bss", (".bss", "COMMON")),
)

SECTION = re.compile(r"^ (\S+)\s*(?:\s(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+\S.*)?$")
ADDRESS_SIZE = re.compile(r"^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+\S")
SYMBOL = re.compile(r"^\s+(0x[0-9a-f]+)\s+(__\w+) = ")


def kind_of(name):
    for kind, prefixes in KINDS:
        if any(name == p or name.startswith(p + ".") for p in prefixes):
            return kind
    return None


def read_map(path):
    sizes = {kind: 0 for kind, _ in KINDS}
    symbols = {}
    pending = None
    in_memory_map = False
    for line in Path(path).read_text().splitlines():
        if line.startswith("Linker script and memory map"):
            in_memory_map = True
            continue
        if not in_memory_map:
            continue
        m = SYMBOL.match(line)
        if m:
            symbols.setdefault(m.group(2), int(m.group(1), 16))
            continue
        if pending:
            m = ADDRESS_SIZE.match(line)
            if m:
                sizes[pending] += int(m.group(2), 16)
            pending = None
            continue
        m = SECTION.match(line)
        if not m or m.group(1).startswith("*"):
            continue
        kind = kind_of(m.group(1))
        if kind is None:
            continue
        if m.group(3):
            sizes[kind] += int(m.group(3), 16)
        else:
            pending = kind
    return sizes, symbols


def report(path):
    sizes, sym = read_map(path)
    name = Path(path).name.replace(".map", "")
    stack = sym["__stack_top"] - sym["__stack_limit"]
    free = sym["__stack_limit"] - sym["__bss_end"]
    print(f"{name}: code {sizes['code']:,}, constants {sizes['constants']:,}, "
          f"data {sizes['data']:,}, noinit {sizes['noinit']:,}, bss {sizes['bss']:,}, "
          f"stack {stack:,}")
    if "__code_paragraphs" not in sym:
        print(f"  one segment: {free:,} free between .bss and the stack "
              f"(environment copy and heap)")
        return
    environment = sym.get("__environment_room", 0)
    heap = sym["__heap_minimum"]
    if sym["__code_paragraphs"] == 0:
        print(f"  one segment: {free:,} free between .bss and the stack: environment room "
              f"{environment:,}, smallest heap {heap:,}, room {free - environment - heap:,}")
        return
    code_room = SEGMENT - sym["__code_size"]
    print(f"  code segment: {sym['__code_size']:,} used, room {code_room:,}")
    print(f"  data segment: {sym['__bss_end']:,} used up to the end of .bss; "
          f"environment room {environment:,}, smallest heap {heap:,}, stack {stack:,}; "
          f"room {free - environment - heap:,} (heap as far as it goes: {free - environment:,})")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    for path in argv[1:]:
        report(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
