// HOTKEY ms [shift]
// Stays resident and presses the hot key once, ms milliseconds after its
// installation: the BIOS shift flags (bits 0-3) set to shift (hex, default
// 0A: Alt + left Shift) and a byte written to the keyboard controller,
// which DOSBox answers with FAh and IRQ 1. For a pop-up while DOS waits for
// a key (PAUSE), with nothing running after qvload. Exit code 0 when
// resident, 1 (and a message) for arguments it cannot read.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/memory_layout.h"
#include "tests/dosbox/progs/loader_probe.h"

extern "C" {
void hotkey_timer();
extern uint16_t hotkey_old_vector[2];
extern uint16_t hotkey_wait;
extern uint8_t hotkey_shift;
extern char __resident_end[];
}

namespace {

constexpr uint8_t TIMER_TICK_VECTOR = 0x1C;
constexpr uint8_t DOS_FREE_BLOCK = 0x49;
constexpr long MAX_WAIT_MS = 3600000;

} // namespace

int main(int argc, char** argv)
{
    long ms = argc >= 2 ? rt::atol(argv[1]) : -1;
    long shift = argc >= 3 ? loader_probe::parse_hex(argv[2]) : loader_probe::DEFAULT_HOTKEY_SHIFT;
    if (argc < 2 || argc > 3 || ms < 0 || ms > MAX_WAIT_MS || shift < 0 || shift > 0x0F) {
        rt::fputs("usage: HOTKEY ms [shift], ms up to an hour, shift 0 to F (hex)\n", rt::err);
        return 1;
    }
    hotkey_wait = uint16_t((ms * 182 + 9999) / 10000);   // 18.2 ticks a second
    hotkey_shift = uint8_t(shift);

    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, TIMER_TICK_VECTOR));
    call_int21(&r);
    hotkey_old_vector[0] = r.bx;
    hotkey_old_vector[1] = r.es;
    r = make_regs(dos_ax(DOS_SET_VECTOR, TIMER_TICK_VECTOR));
    r.dx = near_offset(reinterpret_cast<const void*>(&hotkey_timer));
    call_int21(&r);

    r = make_regs(dos_ax(DOS_FREE_BLOCK));
    r.es = far_read16(rt::dos::psp_segment, PSP_ENVIRONMENT);
    if (r.es) call_int21(&r);
    rt::close_all_streams();
    r = make_regs(dos_ax(DOS_KEEP_RESIDENT, 0));
    r.dx = uint16_t((near_offset(__resident_end) + PARAGRAPH - 1) / PARAGRAPH);
    call_int21(&r);
    return 1;
}
