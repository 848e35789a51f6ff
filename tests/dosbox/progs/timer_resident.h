// The end of a test program that stays resident on the timer tick (KEYFEED,
// HOTKEY): its INT 1Ch handler hooked, the previous vector kept for it,
// the environment freed, and only what lies below __resident_end kept
// (the .resident sections of com.ld). DOS build only; header-only.
#pragma once
#include <stdint.h>
#include "rt/stdio.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/memory_layout.h"

extern "C" char __resident_end[];

namespace timer_resident {

constexpr uint8_t TIMER_TICK_VECTOR = 0x1C;
constexpr uint8_t DOS_FREE_BLOCK = 0x49;

// old_vector: offset, segment. Returns only if DOS refuses to keep it.
inline void stay_resident(void (*handler)(), uint16_t old_vector[2])
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, TIMER_TICK_VECTOR));
    call_int21(&r);
    old_vector[0] = r.bx;
    old_vector[1] = r.es;
    r = make_regs(dos_ax(DOS_SET_VECTOR, TIMER_TICK_VECTOR));
    r.dx = near_offset(reinterpret_cast<const void*>(handler));
    call_int21(&r);

    r = make_regs(dos_ax(DOS_FREE_BLOCK));
    r.es = far_read16(rt::dos::psp_segment, PSP_ENVIRONMENT);
    if (r.es) call_int21(&r);
    rt::close_all_streams();
    r = make_regs(dos_ax(DOS_KEEP_RESIDENT, 0));
    r.dx = uint16_t((near_offset(__resident_end) + PARAGRAPH - 1) / PARAGRAPH);
    call_int21(&r);
}

} // namespace timer_resident
