// The simulated CPU's side of hardware interrupts: the interrupt flag (the
// host side of platform::disable_interrupts and friends) and delivery.
//
// When IF is 1 and the PICs present a request, the CPU takes it: the PIC's
// acknowledge sets the ISR bit, IF is cleared, the handler at the vector runs
// (a host handler registered with sim::register_host_handler), then IF is 1
// again as IRET leaves it. A vector that points at no host handler is the
// BIOS's default handler: it sends the end-of-interrupt(s) and is counted,
// so an unhooked line shows in tests. As on an AT, the default handler of
// IRQ 9 (where the ISA bus's IRQ 2 arrives) sends the slave's EOI and runs
// the vector of IRQ 2.
//
// Delivery points: after every port access, when IF is set by STI or by
// restoring saved flags, when a PIC request appears (at the next advance of
// time, which may be the one in progress), and after each IRET. A line that
// keeps re-asserting must not hang the test: handlers nest at most
// MAX_INTERRUPT_NESTING deep, and one delivery point takes at most
// MAX_DELIVERIES_PER_POINT interrupts, nested ones included; what is left
// waits for the next point, and each cut is counted.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint16_t MAX_INTERRUPT_NESTING = 16;
constexpr uint32_t MAX_DELIVERIES_PER_POINT = 10000;

constexpr uint16_t FLAGS_INTERRUPT_ENABLE = 0x0200;   // IF in the FLAGS register

bool interrupts_enabled();

// Delivers whatever the PICs present, if IF allows.
void deliver_pending_interrupts();
// Asks for a delivery at the next advance of time (from a device whose
// request line just rose).
void request_interrupt_delivery();

// Counts since reset. irq is 0-15.
uint32_t interrupts_taken(int16_t irq);
uint32_t default_handler_calls(int16_t irq);   // by the BIOS default handler
uint32_t spurious_interrupts();
uint32_t refused_for_nesting();
uint32_t bursts_cut_off();
uint16_t interrupt_depth();                    // handlers running now
uint16_t deepest_nesting();

namespace parts {
void reset_interrupts();      // IF = 1, counts 0
void count_default_handler(int16_t irq);   // for the BIOS's own handlers
}

} // namespace sim
