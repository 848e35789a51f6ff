/*
 * One static device holds the last keyboard byte and the system control byte and answers reads and
 * writes of both ports. A send stores the byte before it raises the line, so a handler that runs
 * inside the send reads the new byte. The reset also maps the device onto its two ports.
 */
#include "sim/keyboard_controller.h"

#include "sim/interrupts.h"
#include "sim/pic8259.h"
#include "sim/port_bus.h"

namespace sim {
namespace {

constexpr uint8_t SYSTEM_CONTROL_AT_RESET = 0x30;

class keyboard_controller final : public port_device {
public:
    uint8_t port_read(uint16_t port) override
    {
        if (port == SYSTEM_CONTROL_PORT)
            return system_control;
        set_irq_level(KEYBOARD_IRQ, this, false);
        return data;
    }

    void port_write(uint16_t port, uint8_t value) override
    {
        if (port != SYSTEM_CONTROL_PORT)
            return;
        // Only the fall of bit 7 counts: writing B0h and then 30h adds one, another 30h adds
        // nothing.
        if ((system_control & KEYBOARD_ACKNOWLEDGE_BIT) && !(value & KEYBOARD_ACKNOWLEDGE_BIT))
            ++acknowledges;
        system_control = value;
    }

    void send(uint8_t byte)
    {
        data = byte;
        // Lowering first makes the raise a change of level even when the previous byte was not
        // read.
        set_irq_level(KEYBOARD_IRQ, this, false);
        set_irq_level(KEYBOARD_IRQ, this, true);
        deliver_pending_interrupts();
    }

    uint8_t data = 0;
    uint8_t system_control = SYSTEM_CONTROL_AT_RESET;
    uint32_t acknowledges = 0;
};

keyboard_controller controller;

} // namespace

void keyboard_send(uint8_t byte) { controller.send(byte); }
uint32_t keyboard_acknowledges() { return controller.acknowledges; }

namespace parts {
void reset_keyboard_controller()
{
    controller.data = 0;
    controller.system_control = SYSTEM_CONTROL_AT_RESET;
    controller.acknowledges = 0;
    map_ports(KEYBOARD_DATA_PORT, 2, &controller);
}
} // namespace parts

} // namespace sim
