// The keyboard, timer and idle decisions. Interrupt context, interrupts
// disabled, on the pop-up stack; the entries chain to the previous handlers.
#include "loader/resident_hooks.h"
#include "loader/resident_state.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint16_t BIOS_KEYBOARD_FLAGS = 0x17;
constexpr uint8_t SHIFT_KEY_BITS = 0x0F;        // right Shift, left Shift, Ctrl, Alt

constexpr uint16_t KEYBOARD_CONTROL_PORT = 0x61;
constexpr uint8_t KEYBOARD_ACKNOWLEDGE = 0x80;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;

bool is_hot_key(uint8_t scan)
{
    uint8_t shift = registration.hotkey_shift;
    if (shift == 0) return false;
    if ((peek8(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_FLAGS) & SHIFT_KEY_BITS) != shift) return false;
    return registration.hotkey_scan == 0 || registration.hotkey_scan == scan;
}

} // namespace

bool keyboard_hook(uint8_t scan)
{
    if (!is_hot_key(scan)) return false;
    hotkey_pending = 1;
    // Swallow the event: the PC/XT keyboard acknowledge, then end of interrupt.
    uint8_t control = port_in(KEYBOARD_CONTROL_PORT);
    port_out(KEYBOARD_CONTROL_PORT, uint8_t(control | KEYBOARD_ACKNOWLEDGE));
    port_out(KEYBOARD_CONTROL_PORT, control);
    port_out(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    return true;
}

void timer_hook()
{
    if (peek8_through(&indos_flag) != 0) return;
    if (disk_busy != 0 || video_busy != 0) return;
    popup();
}

} // namespace loader
