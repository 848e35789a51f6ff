/*
 * Models the two interrupt controllers and the wiring between devices, chips and CPU. A device
 * drives a line through set_irq_level, which feeds the right chip; the slave's output is then
 * copied to the master's cascade input, and the master's output decides whether the CPU is asked.
 * pic_acknowledge takes the request and gives the vector, and the handler's end-of-interrupt comes
 * back through the ports. Whatever can change the slave's output must be followed by
 * update_cascade, or the master works from a stale input.
 */
#include "sim/pic8259.h"

#include <algorithm>
#include <memory>
#include <vector>
#include "dialer/serial/pic_registers.h"
#include "sim/interrupts.h"

namespace sim {

namespace {

constexpr uint8_t OCW2_COMMAND_MASK = 0xE0;      // R, SL, EOI
constexpr uint8_t OCW2_ROTATE_AUTO_EOI_SET = 0x80;
constexpr uint8_t OCW2_ROTATE_AUTO_EOI_CLEAR = 0x00;
constexpr uint8_t OCW2_NO_OPERATION = 0x40;
constexpr uint8_t OCW3_SELECT_MASK = 0x18;       // bits 4, 3 of a command write
constexpr uint8_t OCW3_READ_REGISTER = 0x02;     // RR: RIS selects the register
constexpr uint8_t OCW3_READ_IS_ISR = 0x01;       // RIS
constexpr uint8_t OCW3_POLL = 0x04;
constexpr uint8_t OCW3_SPECIAL_MASK_MASK = 0x60; // ESMM, SMM
constexpr uint8_t OCW3_SPECIAL_MASK_SET = 0x60;
constexpr uint8_t OCW3_SPECIAL_MASK_RESET = 0x40;
constexpr uint8_t ICW1_LEVEL_TRIGGERED = 0x08;
constexpr uint8_t ICW2_VECTOR_MASK = 0xF8;
constexpr uint8_t POLL_REQUEST = 0x80;
constexpr int16_t SPURIOUS_LINE = 7;
constexpr int16_t IRQ_COUNT = 16;
// On the AT the ISA bus's IRQ 2 pin is wired to the slave's IRQ 9.
constexpr int16_t ISA_IRQ2_REDIRECT = 9;

} // namespace

pic8259::pic8259(uint16_t command_port, uint8_t vector_base, uint8_t mask)
    : command_port_(command_port), imr_(mask), vector_base_(vector_base) {}

// In edge mode a request needs both the latched edge and a line that is still high; in level mode
// the line alone is enough.
uint8_t pic8259::irr() const {
    return level_triggered_ ? levels_ : uint8_t(levels_ & edge_latched_);
}

int16_t pic8259::rank(int16_t line) const {
    return int16_t((line - lowest_ - 1) & (PIC_LINES - 1));
}

int16_t pic8259::highest_of(uint8_t bits) const {
    int16_t best = -1;
    for (int16_t line = 0; line < PIC_LINES; ++line)
        if ((bits & pic_irq_bit(line)) && (best < 0 || rank(line) < rank(best))) best = line;
    return best;
}

bool pic8259::interrupt_requested() const {
    int16_t request = highest_of(uint8_t(irr() & ~imr_));
    if (request < 0) return false;
    // In special mask mode a masked line in service blocks nobody.
    uint8_t blocking = special_mask_ ? uint8_t(isr_ & ~imr_) : isr_;
    int16_t serving = highest_of(blocking);
    // The comparison is strict, so a line in service also holds back a new request of its own.
    return serving < 0 || rank(request) < rank(serving);
}

int16_t pic8259::acknowledge() {
    if (!interrupt_requested()) return -1;
    int16_t line = highest_of(uint8_t(irr() & ~imr_));
    uint8_t bit = pic_irq_bit(line);
    // Without this a line that stays high would ask again in edge mode before any new rising edge.
    edge_latched_ = uint8_t(edge_latched_ & ~bit);
    if (auto_eoi_) {
        // With auto-EOI no ISR bit is set and no command need follow, so the rotation has to
        // happen here.
        if (rotate_on_auto_eoi_) lowest_ = line;
    } else {
        isr_ = uint8_t(isr_ | bit);
    }
    return line;
}

void pic8259::set_input(int16_t line, bool level) {
    uint8_t bit = pic_irq_bit(line);
    // Only a change from low to high latches. The mask plays no part, so a masked line that stays
    // high asks as soon as it is unmasked.
    if (level && !(levels_ & bit)) edge_latched_ = uint8_t(edge_latched_ | bit);
    levels_ = level ? uint8_t(levels_ | bit) : uint8_t(levels_ & ~bit);
}

void pic8259::end_of_interrupt(int16_t line, bool rotate) {
    // Counts the command even when no line is in service and nothing else changes.
    ++eoi_count_;
    if (line < 0) return;
    isr_ = uint8_t(isr_ & ~pic_irq_bit(line));
    if (rotate) lowest_ = line;
}

void pic8259::write_command(uint8_t value) {
    if (value & PIC_ICW1) {
        // Initialisation resets the edge sense, the mask, the priority, the
        // special mask and the read select; ISR is left alone.
        edge_latched_ = 0;
        imr_ = 0;
        lowest_ = 7;
        special_mask_ = false;
        read_isr_ = false;
        poll_ = false;
        level_triggered_ = (value & ICW1_LEVEL_TRIGGERED) != 0;
        single_ = (value & PIC_ICW1_SINGLE) != 0;
        icw4_needed_ = (value & PIC_ICW1_ICW4_NEEDED) != 0;
        // ICW4 is the only other place that sets this flag, so when none will follow it must be
        // cleared here.
        if (!icw4_needed_) auto_eoi_ = false;
        step_ = init_step::ICW2;
        return;
    }
    // ICW1 has been handled above, so bit 4 is clear and bit 3 alone tells OCW3 from OCW2.
    if ((value & OCW3_SELECT_MASK) == PIC_OCW3) {
        if (value & OCW3_READ_REGISTER) read_isr_ = (value & OCW3_READ_IS_ISR) != 0;
        poll_ = (value & OCW3_POLL) != 0;
        // Only 60h and 40h in these bits change the mode; with ESMM clear, the SMM bit is ignored.
        if ((value & OCW3_SPECIAL_MASK_MASK) == OCW3_SPECIAL_MASK_SET) special_mask_ = true;
        if ((value & OCW3_SPECIAL_MASK_MASK) == OCW3_SPECIAL_MASK_RESET) special_mask_ = false;
        return;
    }
    int16_t level = int16_t(value & PIC_OCW2_LEVEL_MASK);
    switch (value & OCW2_COMMAND_MASK) {
    // Names no line, so it ends the highest-priority one in service, which under plain nesting is
    // the one taken last.
    case PIC_OCW2_EOI: end_of_interrupt(highest_of(isr_), false); break;
    case PIC_OCW2_ROTATE_EOI: end_of_interrupt(highest_of(isr_), true); break;
    case PIC_OCW2_SPECIFIC_EOI: end_of_interrupt(level, false); break;
    case PIC_OCW2_ROTATE_SPECIFIC_EOI: end_of_interrupt(level, true); break;
    case PIC_OCW2_SET_PRIORITY: lowest_ = level; break;
    case OCW2_ROTATE_AUTO_EOI_SET: rotate_on_auto_eoi_ = true; break;
    case OCW2_ROTATE_AUTO_EOI_CLEAR: rotate_on_auto_eoi_ = false; break;
    case OCW2_NO_OPERATION: break;
    }
}

void pic8259::write_data(uint8_t value) {
    switch (step_) {
    case init_step::READY:
        imr_ = value;
        return;
    case init_step::ICW2:
        vector_base_ = uint8_t(value & ICW2_VECTOR_MASK);
        // A single chip gets no ICW3, and ICW4 comes only if ICW1 announced it: ICW1 = 11h leads
        // through ICW2, ICW3 and ICW4 before data writes reach the mask again.
        step_ = !single_ ? init_step::ICW3 : icw4_needed_ ? init_step::ICW4 : init_step::READY;
        return;
    case init_step::ICW3:        // cascade wiring: the PC's is fixed
        // The value is dropped but the step must still be taken, or the next byte would be read as
        // ICW3.
        step_ = icw4_needed_ ? init_step::ICW4 : init_step::READY;
        return;
    case init_step::ICW4:
        auto_eoi_ = (value & PIC_ICW4_AUTO_EOI) != 0;
        step_ = init_step::READY;
        return;
    }
}

uint8_t pic8259::port_read(uint16_t port) {
    if (port != command_port_) return imr_;
    if (poll_) {
        poll_ = false;
        int16_t line = acknowledge();
        return line < 0 ? 0 : uint8_t(POLL_REQUEST | line);
    }
    return read_isr_ ? isr_ : irr();
}

void pic8259::port_write(uint16_t port, uint8_t value) {
    if (port == command_port_) write_command(value);
    else write_data(value);
}

// ---- The machine's pair and its IRQ lines ---------------------------------

namespace {

struct pic_pair : port_device {
    pic8259 master{PIC_MASTER_COMMAND, PIC_MASTER_VECTOR_BASE, BIOS_MASTER_MASK};
    pic8259 slave{PIC_SLAVE_COMMAND, PIC_SLAVE_VECTOR_BASE, BIOS_SLAVE_MASK};
    // The sources now driving each IRQ high. Pointers serve only as identities and are not owned.
    std::vector<const void*> sources[IRQ_COUNT];

    // The slave's INT output is the master's IRQ 2 input.
    void update_cascade() { master.set_input(PIC_CASCADE_IRQ, slave.interrupt_requested()); }

    uint8_t port_read(uint16_t port) override {
        // Clearing bit 0 makes A0h and A1h both select the slave.
        bool to_slave = (port & ~1) == PIC_SLAVE_COMMAND;
        uint8_t value = to_slave ? slave.port_read(port) : master.port_read(port);
        update_cascade();        // a poll read acknowledges
        return value;
    }
    void port_write(uint16_t port, uint8_t value) override {
        if ((port & ~1) == PIC_SLAVE_COMMAND) slave.port_write(port, value);
        else master.port_write(port, value);
        // A mask, end-of-interrupt or priority written to the slave can raise or drop its output.
        update_cascade();
    }
};

std::unique_ptr<pic_pair> machine_pics;

pic_pair& pics() {
    // Builds the pair on first use, so a device may drive a line before any explicit reset of the
    // controllers.
    if (!machine_pics) parts::reset_pics();
    return *machine_pics;
}

void drive_line(pic_pair& p, int16_t irq) {
    bool level = !p.sources[irq].empty();
    if (irq < PIC_LINES) p.master.set_input(irq, level);
    else p.slave.set_input(int16_t(irq - PIC_LINES), level);
    p.update_cascade();
}

} // namespace

pic8259& master_pic() { return pics().master; }
pic8259& slave_pic() { return pics().slave; }

void set_irq_level(int16_t irq, const void* source, bool level) {
    if (irq == PIC_CASCADE_IRQ) irq = ISA_IRQ2_REDIRECT;
    if (irq < 0 || irq >= IRQ_COUNT) return;
    pic_pair& p = pics();
    std::vector<const void*>& drivers = p.sources[irq];
    auto it = std::find(drivers.begin(), drivers.end(), source);
    // Nothing to do if the source is already in the wanted state; this keeps each source in the
    // list at most once and makes erase valid below.
    if (level == (it != drivers.end())) return;
    if (level) drivers.push_back(source);
    else drivers.erase(it);
    drive_line(p, irq);
    // Only asks for delivery; the acknowledge comes later, and the line may have dropped by then.
    if (p.master.interrupt_requested()) request_interrupt_delivery();
}

void release_irq_source(const void* source) {
    // Returns early so that removing a device does not create the pair.
    if (!machine_pics) return;
    for (int16_t irq = 0; irq < IRQ_COUNT; ++irq) set_irq_level(irq, source, false);
}

bool pic_interrupt_requested() { return pics().master.interrupt_requested(); }

pic_ack pic_acknowledge() {
    pic_pair& p = pics();
    int16_t line = p.master.acknowledge();
    pic_ack ack;
    if (line < 0) {
        // The request went away before the acknowledge: with base 08h the CPU runs vector 0Fh, and
        // no ISR bit is set.
        ack = {uint8_t(p.master.vector_base() + SPURIOUS_LINE), SPURIOUS_LINE, true};
    } else if (line == PIC_CASCADE_IRQ && !p.master.single()) {
        int16_t slave_line = p.slave.acknowledge();
        bool spurious = slave_line < 0;
        if (spurious) slave_line = SPURIOUS_LINE;
        ack = {uint8_t(p.slave.vector_base() + slave_line), int16_t(PIC_LINES + slave_line),
               spurious};
    } else {
        ack = {uint8_t(p.master.vector_base() + line), line, false};
    }
    // Once the slave's request is taken its output can fall, which lets a later, higher slave
    // request make a new rising edge on the master.
    p.update_cascade();
    return ack;
}

namespace parts {
void reset_pics() {
    // The port map holds the old pair's address, so it must be unmapped before the next line
    // deletes it. The new pair starts with no sources, so devices must drive their lines again.
    if (machine_pics) unmap_ports(machine_pics.get());
    machine_pics.reset(new pic_pair);
    map_ports(PIC_MASTER_COMMAND, 2, machine_pics.get());
    map_ports(PIC_SLAVE_COMMAND, 2, machine_pics.get());
}
} // namespace parts

} // namespace sim
