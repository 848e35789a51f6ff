#include "sim/port_bus.h"

#include <algorithm>
#include <vector>
#include "dialer/platform/port_io.h"
#include "sim/clock.h"
#include "sim/interrupts.h"
#include "sim/keyboard_controller.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/uart_ports.h"

namespace sim {

namespace {

constexpr uint8_t FLOATING_BUS = 0xFF;

struct port_range {
    uint16_t first;
    uint16_t count;
    port_device* device;
    bool holds(uint16_t port) const { return port >= first && port - first < count; }
};

std::vector<port_range> ranges;

// After an IN or OUT: the instruction boundary at which an interrupt the
// access raised comes in, then the time the bus cycle took (devices' events
// run), and the boundary again for what those raised.
void finish_access() {
    deliver_pending_interrupts();
    advance_us(PORT_ACCESS_US);
    deliver_pending_interrupts();
}

} // namespace

bool map_ports(uint16_t first, uint16_t count, port_device* device) {
    for (const port_range& r : ranges)
        if (first < r.first + r.count && r.first < first + count) return false;
    ranges.push_back({first, count, device});
    return true;
}

void unmap_ports(port_device* device) {
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [device](const port_range& r) { return r.device == device; }),
                 ranges.end());
}

port_device* device_at(uint16_t port) {
    for (const port_range& r : ranges)
        if (r.holds(port)) return r.device;
    return nullptr;
}

namespace parts {
void reset_port_bus() {
    ranges.clear();
}

void reset_hardware() {
    reset_port_bus();
    reset_interrupts();
    reset_pics();
    reset_uarts();
    reset_keyboard_controller();
}
} // namespace parts

namespace {
// Registered from this file because every program that reaches the
// hardware links it.
const bool hardware_hooked = (add_reset_hook(&parts::reset_hardware), true);
} // namespace

} // namespace sim

namespace platform {

uint8_t inb(uint16_t port) {
    sim::port_device* device = sim::device_at(port);
    uint8_t value = device ? device->port_read(port) : sim::FLOATING_BUS;
    sim::finish_access();
    return value;
}

void outb(uint16_t port, uint8_t value) {
    if (sim::port_device* device = sim::device_at(port)) device->port_write(port, value);
    sim::finish_access();
}

void outsb(uint16_t port, const uint8_t* src, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) outb(port, src[i]);
}

uint16_t insb_while_ready(uint16_t status_port, uint8_t ready_bits, uint16_t data_port, uint8_t* dst,
                          uint16_t max, uint8_t* status_seen, uint8_t* last_status) {
    uint16_t n = 0;
    while (n < max) {
        uint8_t status = inb(status_port);
        *status_seen = uint8_t(*status_seen | status);
        if (!(status & ready_bits)) {
            *last_status = status;
            break;
        }
        dst[n++] = inb(data_port);
    }
    return n;
}

} // namespace platform
