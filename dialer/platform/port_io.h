// Port I/O and the CPU interrupt flag. Real IN/OUT/CLI/STI in the DOS build,
// the simulated PC's bus in the host build (sim/).
//
// The DOS build is the freestanding one; it gets the instructions as inline
// functions (dialer/platform/dos/port_io_inline.h), so that the interrupt
// service pays no call per register access. The host build links the
// simulated bus behind the same declarations.
#pragma once
#include <stdint.h>

#if __STDC_HOSTED__
namespace platform {

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
// n writes of src to one port, in order (REP OUTSB).
void outsb(uint16_t port, const uint8_t* src, uint16_t n);
// Reads status_port, and while it shows any of ready_bits reads one byte of
// data_port into dst, up to max bytes. Returns the bytes read. Every status
// value read is ORed into *status_seen; when fewer than max bytes came, the
// last one read (without ready_bits) is in *last_status.
uint16_t insb_while_ready(uint16_t status_port, uint8_t ready_bits, uint16_t data_port, uint8_t* dst,
                          uint16_t max, uint8_t* status_seen, uint8_t* last_status);

void disable_interrupts();          // CLI
void enable_interrupts();           // STI
// Saves the flags and disables interrupts; restore puts the saved interrupt
// flag back (it does not force interrupts on).
uint16_t save_and_disable_interrupts();
void restore_interrupts(uint16_t saved_flags);

} // namespace platform
#else
#include "dialer/platform/dos/port_io_inline.h"
#endif

namespace platform {

// Disables interrupts for the life of the object and restores the previous
// state, for read-modify-writes of state an interrupt handler also changes.
class interrupt_guard {
public:
    interrupt_guard() : saved_(save_and_disable_interrupts()) {}
    ~interrupt_guard() { restore_interrupts(saved_); }
    interrupt_guard(const interrupt_guard&) = delete;
    interrupt_guard& operator=(const interrupt_guard&) = delete;
private:
    uint16_t saved_;
};

} // namespace platform
