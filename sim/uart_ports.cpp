/*
 * Keeps the set of installed UARTs, at most one for a base address, and maps each onto the port
 * bus. The list owns the UARTs while the bus is handed a bare pointer, so mapping and unmapping
 * must keep step with each object's lifetime. Lookup is a linear search by base.
 */
#include "sim/uart_ports.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sim {

namespace {

// Never destroyed: a UART's destructor reaches the clock, which may be gone
// by the time static objects are destroyed at exit.
std::vector<std::unique_ptr<uart8250>>& uarts = *new std::vector<std::unique_ptr<uart8250>>;

std::vector<std::unique_ptr<uart8250>>::iterator find_uart(uint16_t base) {
    return std::find_if(uarts.begin(), uarts.end(),
                        [base](const std::unique_ptr<uart8250>& u) { return u->base() == base; });
}

} // namespace

uart8250* install_uart(uint16_t base, int16_t irq, uart_chip chip) {
    remove_uart(base);
    std::unique_ptr<uart8250> u(new uart8250(base, irq, chip));
    // On refusal u destroys the new UART, and the one formerly at base is already gone.
    if (!map_ports(base, UART_PORT_COUNT, u.get())) return nullptr;
    uarts.push_back(std::move(u));
    return uarts.back().get();
}

void remove_uart(uint16_t base) {
    auto it = find_uart(base);
    if (it == uarts.end()) return;
    // Unmapped first, while the pointer is still valid.
    unmap_ports(it->get());
    uarts.erase(it);
}

uart8250* uart_at(uint16_t base) {
    auto it = find_uart(base);
    return it == uarts.end() ? nullptr : it->get();
}

uart8250* com_port(int16_t index) {
    return index >= 0 && index < STANDARD_COM_PORTS ? uart_at(COM_BASE[index]) : nullptr;
}

namespace parts {
void reset_uarts() {
    for (const std::unique_ptr<uart8250>& u : uarts) unmap_ports(u.get());
    uarts.clear();
    for (int16_t i = 0; i < STANDARD_COM_PORTS; ++i)
        install_uart(COM_BASE[i], COM_IRQ[i], uart_chip::NS16550A);
}
} // namespace parts

} // namespace sim
