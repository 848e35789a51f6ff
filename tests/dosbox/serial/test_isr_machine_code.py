#!/usr/bin/env python3
"""The DOS build's own machine code of QVdial's serial interrupt entries and
service (irq_entries.o, uart_isr_front.o, uart_isr.o from $QV_DOS_BUILD),
run on an emulated 386 in real mode against models of a 16550A and the
8259's command port: what DOSBox cannot show, since its UART always raises
the received-data cause at the trigger level QVdial programs and latches
every error.

- Receive: the FIFO's trigger set to 1, 4, 8 or 14 (as another program may
  leave it; FCR cannot be read back), on a chip that shows a byte's parity
  error only while it is the byte at the FIFO's top (TI TL16C750E,
  TL16C752B), with the error on byte 1, 5 or 13: the ring holds exactly
  the bytes sent and line_status shows the error.
- Nesting: a slot's routine that lets the same slot in again (as a handler
  chained ahead that sends its end-of-interrupt early does) nests as deep
  as it can: the entries hand out the eight stack pieces, the next one
  sends only its end-of-interrupt and counts itself in irq_levels_refused,
  nothing below the stack area is written, and every level returns with
  the interrupted registers.

    python3 tests/dosbox/serial/test_isr_machine_code.py
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

try:
    import unicorn
except ImportError:     # the Debian package (python3-unicorn) under another Python
    sys.path.append("/usr/lib/python3/dist-packages")
    import unicorn
from unicorn import x86_const as X

REPO = Path(__file__).resolve().parents[3]
DOS_BUILD = Path(os.environ.get("QV_DOS_BUILD", REPO / "build" / "dos"))
OBJECTS = ["dialer/serial/dos/irq_entries.o", "dialer/serial/dos/uart_isr_front.o",
           "dialer/serial/uart_isr.o"]

# One segment for code, data and stack (CS = DS = SS = ES, __code_paragraphs 0).
SEGMENT = 0x1000
LINKER_SCRIPT = """
OUTPUT_FORMAT(elf32-i386)
SECTIONS
{
    .text 0x100 : { *(.text .text.*) }
    .data : { *(.rodata .rodata.*) *(.data .data.*) . = ALIGN(4);
              irq_dispatch_slots = .; . += 64; }
    .bss : { *(.bss .bss.*) *(.noinit .noinit.*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame) }
}
__code_paragraphs = 0;
"""
BLOCK = 0x6000              # the isr_data_block
STACK_TOP = 0xF000          # the interrupted program's stack
RETURN_TO = 0xFF00          # where the emulated interrupt returns: the run stops
IRQ_VECTOR = 0x50           # the vector through which the test's own code re-enters

# isr_data_block (isr_data_block.h)
RING_SIZE = 1024
OFF_BASE, OFF_UART_TYPE, OFF_RX_INTERRUPTS, OFF_LINE_STATUS, OFF_HANDSHAKE_CHAR = 0, 2, 8, 16, 24
OFF_TX, OFF_RX = 28, 28 + 4 + RING_SIZE
UART_BASE = 0x3F8
PIC_MASTER_COMMAND, PIC_SLAVE_COMMAND = 0x20, 0xA0

LSR_DR, LSR_OE, LSR_PE, LSR_FE, LSR_BI, LSR_THRE, LSR_TEMT, LSR_FIFO_ERROR = (
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80)
CHAR_ERRORS = LSR_PE | LSR_FE | LSR_BI


class Uart16550A:
    """A 16550A with its FIFOs on, as far as the service reads it: IIR in the
    chip's priority order, RBR and LSR; in FIFO mode the errors LSR shows
    are the top byte's own, until LSR is read or the byte taken. Reading an
    empty FIFO gives the last byte again."""

    def __init__(self, trigger):
        self.trigger = trigger
        self.ier = 0x0F
        self.fifo = []              # [byte, errors not yet shown by an LSR read]
        self.timeout = False        # four character times passed without a byte
        self.last = 0
        self.overrun = 0

    def receive(self, byte, errors=0):
        if len(self.fifo) < 16:
            self.fifo.append([byte, errors])
        else:
            self.overrun = LSR_OE
        self.timeout = False

    def iir(self):
        if self.fifo and self.fifo[0][1] or self.overrun:
            return 0xC6
        if self.timeout and self.fifo:
            return 0xCC
        if len(self.fifo) >= self.trigger:
            return 0xC4
        return 0xC1

    def read(self, register):
        if register == 0:
            self.timeout = False
            if self.fifo:
                self.last = self.fifo.pop(0)[0]
            return self.last
        if register == 1:
            return self.ier
        if register == 2:
            return self.iir()
        if register == 5:
            value = LSR_THRE | LSR_TEMT | self.overrun
            self.overrun = 0
            if self.fifo:
                value |= LSR_DR | self.fifo[0][1]
                if any(e for _, e in self.fifo):
                    value |= LSR_FIFO_ERROR
                self.fifo[0][1] = 0
            return value
        return 0

    def write(self, register, value):
        if register == 1:
            self.ier = value


class Machine:
    """The linked objects in one real-mode segment, with the UART and the
    8259 command ports on the I/O bus."""

    def __init__(self, dos_build=DOS_BUILD):
        self.image, self.symbols = link(dos_build)
        self.uc = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
        self.uc.mem_map(0, 0x20000)
        self.uc.mem_write(SEGMENT * 16, self.image)
        self.uc.hook_add(unicorn.UC_HOOK_INSN, self._in, None, 1, 0, X.UC_X86_INS_IN)
        self.uc.hook_add(unicorn.UC_HOOK_INSN, self._out, None, 1, 0, X.UC_X86_INS_OUT)
        self.uc.hook_add(unicorn.UC_HOOK_INTR, self._int)
        self.uc.mem_write(SEGMENT * 16 + RETURN_TO, b"\xF4")      # HLT ends the run
        self.uart = None
        self.eois = []

    def _in(self, uc, port, size, _):
        if self.uart and UART_BASE <= port < UART_BASE + 8:
            return self.uart.read(port - UART_BASE)
        return 0xFF

    def _out(self, uc, port, size, value, _):
        if port in (PIC_MASTER_COMMAND, PIC_SLAVE_COMMAND):
            self.eois.append((port, value))
        elif self.uart and UART_BASE <= port < UART_BASE + 8:
            self.uart.write(port - UART_BASE, value)

    def _int(self, uc, number, _):
        """INT n as a real-mode CPU does it: FLAGS, CS, IP pushed, IF and TF
        cleared, CS:IP from the vector table."""
        sp = uc.reg_read(X.UC_X86_REG_SP) - 6
        ss = uc.reg_read(X.UC_X86_REG_SS)
        flags = uc.reg_read(X.UC_X86_REG_EFLAGS)
        uc.mem_write(ss * 16 + sp, struct.pack("<HHH", uc.reg_read(X.UC_X86_REG_IP),
                                               uc.reg_read(X.UC_X86_REG_CS), flags & 0xFFFF))
        uc.reg_write(X.UC_X86_REG_SP, sp)
        uc.reg_write(X.UC_X86_REG_EFLAGS, flags & ~0x0300)
        offset, segment = struct.unpack("<HH", uc.mem_read(4 * number, 4))
        uc.reg_write(X.UC_X86_REG_CS, segment)
        uc.reg_write(X.UC_X86_REG_IP, offset)

    def address(self, name):
        return self.symbols[name]

    def write(self, offset, data):
        self.uc.mem_write(SEGMENT * 16 + offset, bytes(data))

    def read(self, offset, n):
        return bytes(self.uc.mem_read(SEGMENT * 16 + offset, n))

    def word(self, offset):
        return struct.unpack("<H", self.read(offset, 2))[0]

    def set_slot(self, slot, routine, data):
        self.write(self.address("irq_dispatch_slots") + 8 * slot, struct.pack("<II", routine, data))

    def interrupt(self, entry, registers=None):
        """Enters entry as the CPU does for an interrupt of the program at
        RETURN_TO, on SS:SP = the segment:STACK_TOP, and runs until the
        IRET comes back. Returns the registers then."""
        uc = self.uc
        for reg in (X.UC_X86_REG_CS, X.UC_X86_REG_DS, X.UC_X86_REG_SS, X.UC_X86_REG_ES):
            uc.reg_write(reg, SEGMENT)
        for reg, value in (registers or {}).items():
            uc.reg_write(reg, value)
        sp = STACK_TOP - 6
        self.write(sp, struct.pack("<HHH", RETURN_TO, SEGMENT, 0x0002))
        uc.reg_write(X.UC_X86_REG_ESP, sp)
        uc.reg_write(X.UC_X86_REG_EFLAGS, 0x0002)
        uc.emu_start(SEGMENT * 16 + entry, SEGMENT * 16 + RETURN_TO, count=2_000_000)
        names = ("EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP", "DS", "ES", "SS", "CS", "IP")
        return {n: uc.reg_read(getattr(X, "UC_X86_REG_" + n)) for n in names}


def link(dos_build):
    objects = [Path(dos_build) / "obj" / o for o in OBJECTS]
    missing = [str(o) for o in objects if not o.exists()]
    if missing:
        raise FileNotFoundError(f"DOS build objects missing (make dos): {missing}")
    with tempfile.TemporaryDirectory() as tmp:
        script, elf, flat = (Path(tmp) / n for n in ("model.ld", "model.elf", "model.bin"))
        script.write_text(LINKER_SCRIPT)
        subprocess.run(["ld", "-m", "elf_i386", "-z", "noexecstack", "--no-warn-rwx-segments",
                        "-T", str(script), "-o", str(elf)] + [str(o) for o in objects], check=True)
        subprocess.run(["objcopy", "-O", "binary", str(elf), str(flat)], check=True)
        image = b"\0" * 0x100 + flat.read_bytes()
        symbols = {}
        for line in subprocess.run(["nm", str(elf)], check=True, capture_output=True,
                                   text=True).stdout.splitlines():
            parts = line.split()
            if len(parts) == 3:
                symbols[parts[2]] = int(parts[0], 16)
    if len(image) > BLOCK:
        raise AssertionError(f"linked image of {len(image)} bytes runs into the block at {BLOCK:#x}")
    return image, symbols


class ReceiveTest(unittest.TestCase):
    SENT = b"ABCDEFGHIJKLMN"

    def receive(self, trigger, errored, head=0, tail=0):
        m = Machine()
        block = bytearray(28 + 2 * (4 + RING_SIZE))
        struct.pack_into("<HH", block, OFF_BASE, UART_BASE, 1)       # a 16550
        struct.pack_into("<h", block, OFF_HANDSHAKE_CHAR, -1)
        struct.pack_into("<HH", block, OFF_RX, head, tail)
        m.write(BLOCK, block)
        m.set_slot(1, m.address("uart_isr"), BLOCK)
        m.uart = Uart16550A(trigger)
        pending = [(b, LSR_PE if i + 1 == errored else 0) for i, b in enumerate(self.SENT)]
        for _ in range(64):
            while pending and len(m.uart.fifo) < trigger:
                m.uart.receive(*pending.pop(0))
            if not pending and len(m.uart.fifo) < trigger:
                m.uart.timeout = True
            if m.uart.iir() == 0xC1:
                break
            m.interrupt(m.address("irq_entry_1"))
        ring = m.read(BLOCK + OFF_RX + 4, RING_SIZE)
        end = m.word(BLOCK + OFF_RX)
        stored = ring[head:end] if end >= head else ring[head:] + ring[:end]
        return stored, m.word(BLOCK + OFF_LINE_STATUS), m

    def test_every_byte_and_error_at_any_trigger_level(self):
        for trigger in (1, 4, 8, 14):
            for errored in (1, 5, 13):
                with self.subTest(trigger=trigger, errored=errored):
                    ring, line_status, m = self.receive(trigger, errored)
                    self.assertEqual(ring, self.SENT)
                    self.assertEqual(line_status & CHAR_ERRORS, LSR_PE)
                    self.assertEqual(m.uart.fifo, [])
                    self.assertEqual(m.eois[-1], (PIC_MASTER_COMMAND, 0x20))


    def test_the_ring_wraps_and_a_full_ring_drops(self):
        # (head, tail): the run wraps at the ring's end; room for 13 bytes, for 4.
        for head, tail, kept in ((1020, 1020, 14), (1010, 0, 13), (1000, 1005, 4)):
            with self.subTest(head=head, tail=tail):
                ring, _, m = self.receive(14, 0, head, tail)
                self.assertEqual(ring, self.SENT[:kept])
                self.assertEqual(m.word(BLOCK + 4), 1 if kept < len(self.SENT) else 0, "overflow")


class NestingTest(unittest.TestCase):
    PIECE = 384
    PIECES = 8

    def test_the_level_past_the_last_stack_piece_only_sends_its_eoi(self):
        m = Machine()
        area, area_end = m.address("irq_stack_area"), m.address("irq_stack_area_end")
        self.assertEqual(area_end - area, self.PIECES * self.PIECE)
        # The slot's routine lets the slot in again: INT IRQ_VECTOR; RETL.
        routine = 0xE000
        m.write(routine, bytes([0xCD, IRQ_VECTOR, 0x66, 0xC3]))
        m.uc.mem_write(4 * IRQ_VECTOR, struct.pack("<HH", m.address("irq_entry_6"), SEGMENT))
        m.set_slot(6, routine, BLOCK)
        # What lies below the stack area (code, data) must stay as it is,
        # but for the two words the entries keep.
        changing = {m.address("irq_stack_next"), m.address("irq_levels_refused")}

        def below_area():
            image = bytearray(m.read(0, area))
            for at in changing:
                image[at:at + 2] = b"--"
            return bytes(image)
        image_before = below_area()
        before = {X.UC_X86_REG_EAX: 0x11112222, X.UC_X86_REG_EBX: 0x33334444,
                  X.UC_X86_REG_EBP: 0x5555AAAA, X.UC_X86_REG_EDI: 0x12345678}
        after = m.interrupt(m.address("irq_entry_6"), before)

        self.assertEqual(m.word(m.address("irq_levels_refused")), 1)
        # Slot 6 is a slave line: slave, then master, at every level.
        self.assertEqual(m.eois, [(PIC_SLAVE_COMMAND, 0x20), (PIC_MASTER_COMMAND, 0x20)] * (self.PIECES + 1))
        self.assertTrue(below_area() == image_before, "written below the stack area")
        self.assertEqual(m.word(m.address("irq_stack_next")), area_end)
        self.assertEqual(after["ESP"], STACK_TOP)
        self.assertEqual((after["SS"], after["DS"], after["ES"]), (SEGMENT, SEGMENT, SEGMENT))
        self.assertEqual(after["EAX"], 0x11112222)
        self.assertEqual(after["EBX"], 0x33334444)
        self.assertEqual(after["EBP"], 0x5555AAAA)
        self.assertEqual(after["EDI"], 0x12345678)


if __name__ == "__main__":
    unittest.main()
