// The simulated PC's serial adapters. After sim::reset the four standard
// ports are there, each a 16550A:
//   COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4, COM4 2E8h IRQ 3.
// A test may replace or remove any of them, or add a UART at any base
// address and IRQ (or with no IRQ, -1). A removed UART's ports read FFh, as
// an empty slot's do.
#pragma once
#include <stdint.h>
#include "sim/uart8250.h"

namespace sim {

constexpr int16_t STANDARD_COM_PORTS = 4;
constexpr uint16_t COM_BASE[STANDARD_COM_PORTS] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int16_t COM_IRQ[STANDARD_COM_PORTS] = {4, 3, 4, 3};
constexpr uint16_t UART_PORT_COUNT = 8;

// Replaces whatever UART sits at base. Null when the ports belong to some
// other device.
uart8250* install_uart(uint16_t base, int16_t irq, uart_chip chip);
void remove_uart(uint16_t base);
uart8250* uart_at(uint16_t base);      // null when none
// COM1 = index 0; null when that port is not installed.
uart8250* com_port(int16_t index);

namespace parts {
void reset_uarts();
}

} // namespace sim
