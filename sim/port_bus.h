// The simulated PC's I/O bus: the host side of platform::inb / outb.
//
// Devices claim port ranges. A port nobody claims reads FFh (the floating
// ISA data bus) and ignores writes. Every access costs the program
// PORT_ACCESS_US of simulated time and is a point where a pending interrupt
// is delivered (after the access, as after the IN/OUT instruction).
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint64_t PORT_ACCESS_US = 1;

class port_device {
public:
    virtual ~port_device() = default;
    // port is the absolute port number.
    virtual uint8_t port_read(uint16_t port) = 0;
    virtual void port_write(uint16_t port, uint8_t value) = 0;
};

// Claims ports first .. first + count - 1. False (nothing claimed) when any
// of them already belongs to a device.
bool map_ports(uint16_t first, uint16_t count, port_device* device);
void unmap_ports(port_device* device);
port_device* device_at(uint16_t port);

namespace parts {
void reset_port_bus();        // unmaps every device
// The bus, the CPU's interrupt state, the PICs and the standard UARTs at
// power-on. Runs as one of sim::reset's hooks.
void reset_hardware();
}

} // namespace sim
