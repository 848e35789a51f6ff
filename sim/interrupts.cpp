#include "sim/interrupts.h"

#include <gtest/gtest.h>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "sim/bios.h"
#include "sim/clock.h"
#include "sim/cpu.h"
#include "sim/pic8259.h"
#include "sim/vectors.h"

namespace sim {

namespace {

constexpr int16_t IRQ_COUNT = 16;
constexpr int16_t AT_REDIRECTED_IRQ = 9;   // where the ISA bus's IRQ 2 arrives

struct cpu_state {
    bool interrupt_flag = true;
    uint16_t depth = 0;
    uint16_t deepest = 0;
    uint32_t taken[IRQ_COUNT] = {};
    uint32_t by_default[IRQ_COUNT] = {};
    uint32_t spurious = 0;
    uint32_t refused = 0;
    uint32_t burst = 0;
    uint32_t cut_off = 0;
    uint32_t delivery_event = 0;
};

cpu_state cpu;

// A handler's run, as the CPU frames it: IF cleared on entry, and IRET
// puts back the flags pushed on entry, which had IF set.
struct handler_frame {
    handler_frame() {
        ++cpu.depth;
        if (cpu.depth > cpu.deepest) cpu.deepest = cpu.depth;
        cpu.interrupt_flag = false;
    }
    ~handler_frame() {
        --cpu.depth;
        cpu.interrupt_flag = true;
    }
};

// What the BIOS's handler for a hardware interrupt does when nobody has
// hooked the vector: end-of-interrupt to the controllers involved. A
// spurious IR7 of the master needs none; one of the slave needs the
// master's, for the cascade line the master did mark in service. IRQ 9 is
// handed on to IRQ 2's vector, so a driver hooked there is served.
void bios_default_handler(const pic_ack& ack) {
    bool from_slave = ack.irq >= PIC_LINES;
    if (ack.irq == AT_REDIRECTED_IRQ && !ack.spurious) {
        // The AT BIOS passes IRQ 9 on to the vector of IRQ 2, whose
        // handler ends the master's part.
        ++cpu.by_default[ack.irq];
        platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
        uint8_t irq2_vector = uint8_t(master_pic().vector_base() + PIC_CASCADE_IRQ);
        if (!run_host_handler(vector(irq2_vector)))
            platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
        return;
    }
    if (!ack.spurious) {
        ++cpu.by_default[ack.irq];
        if (from_slave) platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    }
    if (!ack.spurious || from_slave) platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

// The BIOS's own timer and keyboard handlers do more than the EOI.
bool has_bios_routine(const pic_ack& ack, far_address handler) {
    return !ack.spurious && handler == bios_vector(ack.vector) &&
           (ack.vector == BIOS_TIMER || ack.vector == BIOS_KEYBOARD);
}

// An interrupted program gets every register back as it was.
void take_interrupt(const pic_ack& ack) {
    if (ack.spurious) ++cpu.spurious;
    else ++cpu.taken[ack.irq];
    handler_frame frame;
    const registers interrupted = regs();
    const far_address handler = vector(ack.vector);
    if (!run_host_handler(handler)) {
        if (has_bios_routine(ack, handler)) run_bios_default(handler);
        else bios_default_handler(ack);
    }
    if (regs() != interrupted)
        ADD_FAILURE() << "the handler of IRQ " << ack.irq << " changed the interrupted program's registers";
}

void on_delivery_event(void*) {
    cpu.delivery_event = 0;
    deliver_pending_interrupts();
}

} // namespace

bool interrupts_enabled() { return cpu.interrupt_flag; }

void deliver_pending_interrupts() {
    // The burst counts every interrupt taken since the outermost delivery
    // point began, nested ones included.
    if (cpu.depth == 0) cpu.burst = 0;
    while (cpu.interrupt_flag && pic_interrupt_requested()) {
        if (cpu.depth >= MAX_INTERRUPT_NESTING) {
            ++cpu.refused;
            return;
        }
        if (cpu.burst >= MAX_DELIVERIES_PER_POINT) {
            ++cpu.cut_off;
            return;
        }
        ++cpu.burst;
        take_interrupt(pic_acknowledge());
    }
}

void request_interrupt_delivery() {
    if (cpu.delivery_event == 0)
        cpu.delivery_event = schedule_event_at_us(now_us(), &on_delivery_event, nullptr);
}

uint32_t interrupts_taken(int16_t irq) {
    return irq >= 0 && irq < IRQ_COUNT ? cpu.taken[irq] : 0;
}
uint32_t default_handler_calls(int16_t irq) {
    return irq >= 0 && irq < IRQ_COUNT ? cpu.by_default[irq] : 0;
}
uint32_t spurious_interrupts() { return cpu.spurious; }
uint32_t refused_for_nesting() { return cpu.refused; }
uint32_t bursts_cut_off() { return cpu.cut_off; }
uint16_t interrupt_depth() { return cpu.depth; }
uint16_t deepest_nesting() { return cpu.deepest; }

namespace parts {
void count_default_handler(int16_t irq) {
    if (irq >= 0 && irq < IRQ_COUNT) ++cpu.by_default[irq];
}

void reset_interrupts() {
    // The clock's reset has dropped any delivery event already.
    cpu = cpu_state{};
}
} // namespace parts

} // namespace sim

namespace platform {

void disable_interrupts() { sim::cpu.interrupt_flag = false; }

void enable_interrupts() {
    sim::cpu.interrupt_flag = true;
    sim::deliver_pending_interrupts();
}

uint16_t save_and_disable_interrupts() {
    uint16_t flags = sim::cpu.interrupt_flag ? sim::FLAGS_INTERRUPT_ENABLE : 0;
    sim::cpu.interrupt_flag = false;
    return flags;
}

void restore_interrupts(uint16_t saved_flags) {
    sim::cpu.interrupt_flag = (saved_flags & sim::FLAGS_INTERRUPT_ENABLE) != 0;
    if (sim::cpu.interrupt_flag) sim::deliver_pending_interrupts();
}

} // namespace platform
