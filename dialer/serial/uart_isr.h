// The UART interrupt service and the transmitter start shared with the
// foreground.
#pragma once
#include "dialer/serial/isr_data_block.h"

using isr_routine = void (*)(isr_data_block* data);

// Interrupt context: called from an IRQ slot's entry with interrupts
// disabled; enables them, serves every cause the UART has pending and
// returns. The caller sends the end-of-interrupts afterwards. Its front is
// platform code (dialer/serial/dos/uart_isr_front.S, host/uart_isr_front.cpp):
// it reads IIR once, may take the common case itself, and hands the rest to
// the two below. The DOS front keeps fewer registers than a C function must:
// install it only as an IRQ slot's routine, whose entry puts back every one.
extern "C" void uart_isr(isr_data_block* data);

// Interrupt context, interrupts enabled. Serves the cause of iir, the IIR
// value the front read (reading IIR clears a transmitter-empty cause, so it
// is passed on, not read again), then every cause still pending.
extern "C" void uart_isr_serve(isr_data_block* data, uint8_t iir);
// For a front that took bytes of a received-data cause itself (16550, no
// flow control on) and counted the interrupt, but found no room for all
// that wait: takes the bytes that wait besides, then serves every cause
// still pending.
extern "C" void uart_isr_take_rest(isr_data_block* data);

// Starts the transmitter if no transmitter-empty interrupt is due: writes the
// waiting flow-control character, else the next queued byte unless the
// remote holds this side. Called from both sides; leaves interrupts enabled.
void kick_tx(isr_data_block* data);
