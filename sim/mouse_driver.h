// A mouse driver, installed by a test: INT 33h into the driver's segment
// (whose first code byte is no IRET), its IRQ handler on the IRQ's vector.
//   24h  BX = version, CH = type, CL = the IRQ (0 for a PS/2 mouse)
//   15h  BX = the size of the driver's state in bytes
//   16h  writes the state to ES:DX;  17h reads it back from ES:DX
// The state is a block of bytes a test can change (the mouse moved).
#pragma once
#include <stdint.h>
#include <vector>

namespace sim {

constexpr uint8_t MOUSE_VECTOR = 0x33;
constexpr uint16_t MOUSE_DRIVER_SEGMENT = 0x0140;
constexpr uint16_t DEFAULT_MOUSE_STATE_BYTES = 496;

void install_mouse(uint8_t irq = 0, uint16_t state_bytes = DEFAULT_MOUSE_STATE_BYTES,
                   uint16_t segment = MOUSE_DRIVER_SEGMENT);
std::vector<uint8_t>& mouse_driver_state();
// Function numbers (AX) of every INT 33h call, in order.
const std::vector<uint16_t>& mouse_calls();
// Interrupts the driver's IRQ handler took.
uint32_t mouse_irqs_taken();

} // namespace sim
