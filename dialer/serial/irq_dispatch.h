// What the dispatch from an IRQ slot's interrupt entry reads: the slot's
// service routine and its isr_data_block. Kept apart from the rest of the
// slot (irq_table.cpp) so that the DOS build's dispatch, in line in each
// slot's assembly entry (dos/irq_entries.S), finds it by fixed offsets; the
// host build's is C++ (host/irq_dispatch.cpp).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "dialer/platform/irq_entries.h"
#include "dialer/serial/uart_isr.h"

struct irq_dispatch_slot {
    volatile isr_routine routine;       // null when free
    isr_data_block* volatile data;      // null when free
};

// install_isr stores the data before the routine and remove_isr clears the
// routine first: a routine found has its data.
extern "C" irq_dispatch_slot irq_dispatch_slots[platform::IRQ_SLOT_COUNT];

// Slots from this one on are lines of the slave 8259 (IRQ 10, 11, 15).
constexpr int16_t IRQ_FIRST_SLAVE_SLOT = 5;

// The assembly dispatch's view of the table, where pointers have 32 bits.
static_assert(sizeof(void*) != 4 || sizeof(irq_dispatch_slot) == 8, "dispatch slot layout");
static_assert(offsetof(irq_dispatch_slot, routine) == 0, "dispatch slot layout");
