// The PC/AT's two 8259A interrupt controllers: the master at 20h/21h serving
// IRQ 0-7, the slave at A0h/A1h serving IRQ 8-15 through the master's IRQ 2.
//
// Modelled as a real 8259A in the PC's edge-triggered mode: a request is
// latched on the rising edge of its input and stays in IRR only while the
// input is still high (a line that drops before the CPU takes it is gone); a
// line that stays high asks again only after a new rising edge. IMR masks
// without forgetting. ISR blocks the line itself and every lower-priority
// line until its end-of-interrupt; a higher-priority line may nest. Priority
// is rotating-capable: OCW2 set-priority (C0h | L makes L the lowest) and the
// rotate commands are honoured. The init sequence ICW1-ICW4 is honoured too
// (vector base, single/cascade, auto-EOI, level triggering).
//
// BIOS state after reset: vectors 08h and 70h, IR7 lowest on both chips, the
// master mask B8h (IRQ 0 timer, 1 keyboard, 2 cascade, 6 floppy enabled) and
// the slave mask 9Dh (IRQ 9, 13 coprocessor, 14 disk enabled).
#pragma once
#include <stdint.h>
#include "sim/port_bus.h"

namespace sim {

constexpr uint8_t BIOS_MASTER_MASK = 0xB8;
constexpr uint8_t BIOS_SLAVE_MASK = 0x9D;

class pic8259 final : public port_device {
public:
    pic8259(uint16_t command_port, uint8_t vector_base, uint8_t mask);

    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;

    // The level on input line (0-7).
    void set_input(int16_t line, bool level);
    // The INT output: an unmasked request of higher priority than every
    // line in service.
    bool interrupt_requested() const;
    // The CPU's acknowledge: the line taken (ISR set unless auto-EOI, edge
    // latch cleared), or -1 when nothing is there to take (the CPU then gets
    // the chip's spurious IR7 vector with no ISR bit set).
    int16_t acknowledge();

    // Inspection, without the side effects of a port read.
    uint8_t irr() const;
    uint8_t isr() const { return isr_; }
    uint8_t imr() const { return imr_; }
    uint8_t vector_base() const { return vector_base_; }
    int16_t lowest_priority_line() const { return lowest_; }
    uint16_t command_port() const { return command_port_; }
    bool single() const { return single_; }
    bool auto_eoi() const { return auto_eoi_; }
    uint32_t eoi_count() const { return eoi_count_; }

private:
    int16_t rank(int16_t line) const;                    // 0 = highest priority
    int16_t highest_of(uint8_t bits) const;              // -1 when none
    void write_command(uint8_t value);
    void write_data(uint8_t value);
    void end_of_interrupt(int16_t line, bool rotate);

    enum class init_step : uint8_t { READY, ICW2, ICW3, ICW4 };

    uint16_t command_port_;
    uint8_t levels_ = 0;          // input lines as they stand
    uint8_t edge_latched_ = 0;    // rising edges not yet acknowledged
    uint8_t isr_ = 0;
    uint8_t imr_;
    uint8_t vector_base_;
    int16_t lowest_ = 7;
    bool read_isr_ = false;       // OCW3: what a command-port read returns
    bool poll_ = false;           // OCW3 poll: next command-port read acknowledges
    bool special_mask_ = false;
    bool auto_eoi_ = false;
    bool rotate_on_auto_eoi_ = false;
    bool level_triggered_ = false;
    bool icw4_needed_ = false;
    bool single_ = false;
    init_step step_ = init_step::READY;
    uint32_t eoi_count_ = 0;
};

// The machine's pair. Valid after sim::reset.
pic8259& master_pic();
pic8259& slave_pic();

// Drives IRQ line irq (0-15) from one source (a device, identified by any
// pointer of its own). A line is high while any of its sources drives it.
// IRQ 2 means 9, as the AT wires the ISA bus's IRQ 2 pin.
// Delivery happens at the next delivery point, not inside this call.
void set_irq_level(int16_t irq, const void* source, bool level);
// Drops every line the source drives (a device being removed).
void release_irq_source(const void* source);

// What the CPU sees: the master's INT output.
bool pic_interrupt_requested();
// The CPU's acknowledge cycle: the vector to run and the IRQ it came from.
// A spurious request (the line went away) gives IRQ 7 or 15 with no ISR bit.
struct pic_ack { uint8_t vector; int16_t irq; bool spurious; };
pic_ack pic_acknowledge();

namespace parts {
void reset_pics();
}

} // namespace sim
