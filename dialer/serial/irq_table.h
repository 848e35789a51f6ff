// The table of hookable IRQ lines (2, 3, 4, 5, 7, 10, 11, 15): each has its
// own interrupt entry that calls the slot's service routine with the slot's
// isr_data_block. Hooking the first line also suppresses Ctrl-Break (INT 1Bh,
// INT 23h and DOS's break checking) until the last one is unhooked.
#pragma once
#include <stdint.h>
#include "dialer/serial/isr_data_block.h"
#include "dialer/serial/uart_isr.h"

// 0, RS_ILLEGAL_IRQ or RS_IRQ_IN_USE; nothing is changed on failure.
int16_t install_isr(int16_t irq, isr_data_block* data, isr_routine routine);
// 1 when a hooked line was unhooked, 0 when it was not hooked.
int16_t remove_isr(int16_t irq);

// Marks every slot free without touching the hardware: the start values,
// for a program's start when several runs share one process.
void reset_irq_table();

// Interrupt vector of an IRQ line (08h-0Fh, 70h-77h).
uint8_t irq_vector(int16_t irq);
