// Software interrupts with a register frame, for DOS (INT 21h) and BIOS
// services. DOS build only. The frame's DS and ES are loaded before the
// interrupt; every register is stored back afterwards.
#pragma once
#include <stdint.h>

struct x86_regs {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
    uint16_t flags;           // after the interrupt

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
};

constexpr uint16_t X86_FLAG_CARRY = 0x0001;
constexpr uint16_t X86_FLAG_ZERO = 0x0040;
constexpr uint16_t X86_FLAG_INTERRUPT = 0x0200;

// The program's data segment (DS = SS = ES; CS only where code and data
// share one segment).
inline uint16_t program_segment()
{
    uint16_t s;
    asm volatile("mov %%ds, %0" : "=r"(s));
    return s;
}

// A frame with AX set, DS and ES at the program's segment, the rest zero.
inline x86_regs make_regs(uint16_t ax)
{
    x86_regs r = {};
    r.ax = ax;
    r.ds = r.es = program_segment();
    return r;
}

inline uint16_t near_offset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

// Each returns true when the service set the carry flag (DOS: failure).
extern "C" bool call_int21(x86_regs* r);
extern "C" bool call_int10(x86_regs* r);
extern "C" bool call_int15(x86_regs* r);
extern "C" bool call_int16(x86_regs* r);
extern "C" bool call_int1a(x86_regs* r);
