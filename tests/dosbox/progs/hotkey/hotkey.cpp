// HOTKEY ms [shift]
// Stays resident and presses the hot key once, ms milliseconds after its
// installation: the BIOS shift flags (bits 0-3) set to shift (hex, default
// 0A: Alt + left Shift) and a byte written to the keyboard controller,
// which DOSBox answers with FAh and IRQ 1. For a pop-up while DOS waits for
// a key (PAUSE), with nothing running after qvload. Exit code 0 when
// resident, 1 (and a message) for arguments it cannot read.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "tests/dosbox/progs/loader_probe.h"
#include "tests/dosbox/progs/timer_resident.h"

extern "C" {
void hotkey_timer();
extern uint16_t hotkey_old_vector[2];
extern uint16_t hotkey_wait;
extern uint8_t hotkey_shift;
}

namespace {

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

    timer_resident::stay_resident(&hotkey_timer, hotkey_old_vector);
    return 1;
}
