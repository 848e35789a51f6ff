// The keyboard controller as the keyboard interrupt sees it. A byte from
// the keyboard lands in the data port 60h and raises IRQ 1 (taken at once
// when interrupts are enabled); reading port 60h lowers the line again, as
// on an AT, and the byte stays readable. Port 61h keeps what is written to
// it; bit 7 set and then cleared is the PC/XT keyboard acknowledge, counted.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint8_t KEYBOARD_ACKNOWLEDGE_BIT = 0x80;
constexpr int16_t KEYBOARD_IRQ = 1;

void keyboard_send(uint8_t byte);
uint32_t keyboard_acknowledges();

namespace parts {
void reset_keyboard_controller();
}

} // namespace sim
