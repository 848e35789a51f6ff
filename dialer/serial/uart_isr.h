// The UART interrupt service and the transmitter start shared with the
// foreground.
#pragma once
#include "dialer/serial/isr_data_block.h"

using isr_routine = void (*)(isr_data_block* data);

// Interrupt context: called from an IRQ slot's entry with interrupts
// disabled; enables them, serves every cause the UART has pending and
// returns. The caller sends the end-of-interrupts afterwards.
void uart_isr(isr_data_block* data);

// Starts the transmitter if no transmitter-empty interrupt is due: writes the
// waiting flow-control character, else the next queued byte unless the
// remote holds this side. Called from both sides; leaves interrupts enabled.
void kick_tx(isr_data_block* data);
