// What the stand-in main program (QVM.EXE) and the foreground probe
// (FGPROBE.COM) share: qvload's multiplex interface as a main program sees
// it, and where the stand-in leaves its pop-up record for the probe. DOS
// build only; header-only, included by both programs.
#pragma once
#include <stdint.h>
#include "runtime/dos/far_memory.h"

namespace loader_probe {

// INT 2Fh, AH = F2h.
constexpr uint16_t LOADER_INSTALLED_CHECK = 0xF200;   // answers 00FFh
constexpr uint16_t LOADER_REGISTER = 0xF201;          // ES:BX = registration block
constexpr uint16_t LOADER_UNLOAD = 0xF202;
constexpr uint16_t LOADER_INSTALLED = 0x00FF;
constexpr uint16_t LOADER_REFUSED = 0xFFFF;

// The block handed over with F201h.
struct __attribute__((packed)) registration_block {
    uint16_t unused;
    uint16_t entry_offset;
    uint16_t entry_segment;
    uint8_t hotkey_shift;        // BIOS flag byte bits 0-3
    uint8_t hotkey_scan;         // 0: the shift keys alone
};
static_assert(sizeof(registration_block) == 8, "interface layout");

// BIOS data area.
constexpr uint16_t BIOS_DATA = 0x0040;
constexpr uint16_t BIOS_KEYBOARD_FLAGS = 0x0017;
constexpr uint16_t BIOS_TICKS = 0x006C;               // low word of the tick count
// The intra-application area (0040:00F0h): the stand-in's pop-up record.
// Its image is loaded afresh at every pop-up, so the record lives here.
constexpr uint16_t POPUP_COUNT = 0x00F0;              // pop-ups since registration
constexpr uint16_t POPUP_F200_ANSWER = 0x00F2;        // F200h as the last pop-up saw it
// With QVMTIME set: the time stamp counter's low dword when the last
// pop-up's entry began and when it was about to return.
constexpr uint16_t POPUP_ENTERED_AT = 0x00F4;
constexpr uint16_t POPUP_RETURNED_AT = 0x00F8;
// The current PSP and DOS's Ctrl-Break checking (0 off) as the last pop-up
// found them.
constexpr uint16_t POPUP_PSP = 0x00FC;
constexpr uint16_t POPUP_BREAK = 0x00FE;
// 1 while in every pop-up the current PSP's default FCBs and DTA (5Ch to
// FFh), filled by the entry, still held its bytes when it returned.
constexpr uint16_t POPUP_PSP_AREA_KEPT = 0x00FF;

// The stand-in's hot key unless QVMKEY says otherwise: Alt + left Shift,
// any key event (scan 0), as the probe presses it.
constexpr uint8_t DEFAULT_HOTKEY_SHIFT = 0x0A;
constexpr uint8_t DEFAULT_HOTKEY_SCAN = 0x00;

// INT 2Fh with AX, ES:BX in; AX out.
inline uint16_t multiplex(uint16_t ax, uint16_t es = 0, uint16_t bx = 0)
{
    asm volatile("pushw %%es\n\t"
                 "mov %%cx, %%es\n\t"
                 "int $0x2f\n\t"
                 "popw %%es"
                 : "+a"(ax), "+b"(bx), "+c"(es) : : "dx", "si", "di", "memory", "cc");
    return ax;
}

// The time stamp counter's low dword (RDTSC: a Pentium's, and DOSBox's,
// where it counts emulated cycles). Only for the timing runs.
inline uint32_t time_stamp()
{
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return low;
}

inline void far_write32(uint16_t segment, uint16_t offset, uint32_t v)
{
    far_write16(segment, offset, uint16_t(v));
    far_write16(segment, uint16_t(offset + 2), uint16_t(v >> 16));
}

inline uint32_t far_read32(uint16_t segment, uint16_t offset)
{
    return far_read16(segment, offset) | uint32_t(far_read16(segment, uint16_t(offset + 2))) << 16;
}

// INT 21h 51h and 3300h.
inline uint16_t current_psp()
{
    uint16_t ax = 0x5100, bx;
    asm volatile("int $0x21" : "+a"(ax), "=b"(bx) : : "memory", "cc");
    return bx;
}

inline uint8_t break_checking()
{
    uint16_t ax = 0x3300, dx = 0;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "memory", "cc");
    return uint8_t(dx);
}

inline uint16_t popup_count() { return far_read16(BIOS_DATA, POPUP_COUNT); }
inline uint16_t bios_ticks() { return far_read16(BIOS_DATA, BIOS_TICKS); }

// A hex number of at most 8 digits; -1 when s is empty or holds another character.
inline long parse_hex(const char* s)
{
    if (!*s) return -1;
    long v = 0;
    for (int n = 0; *s; ++s, ++n) {
        char c = *s;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0 || n == 8) return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace loader_probe
