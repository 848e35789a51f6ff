// Interrupt entries for the serial port's hookable IRQ lines.
//
// Each of the eight slots of the interrupt-line table has its own hardware
// interrupt entry. The entry is platform code: under DOS an assembly stub that
// saves every register, switches to the program's data segment and a stack of
// its own, and does the slot's dispatch itself; in the host build the
// simulated PC calls irq_slot_dispatch when it delivers the interrupt through
// the vector.
#pragma once
#include <stdint.h>
#include "dialer/platform/dos_services.h"

namespace platform {

constexpr int16_t IRQ_SLOT_COUNT = 8;

// Far address of slot's interrupt entry, to be installed as a vector.
far_address irq_entry_address(int16_t slot);

// Far address of a handler that returns at once (IRET), for INT 1Bh and 23h.
far_address null_interrupt_handler_address();

} // namespace platform

// Host build only. Interrupt context, interrupts disabled on entry. Defined by
// the serial subsystem: runs the slot's service routine and sends the
// end-of-interrupts.
extern "C" void irq_slot_dispatch(int16_t slot);
