// The dispatch from an IRQ slot's entry in the host build, where the
// simulated PC calls it when it delivers the interrupt.
#include "dialer/platform/port_io.h"
#include "dialer/serial/irq_dispatch.h"
#include "dialer/serial/pic_registers.h"

// Interrupt context, interrupts disabled: runs the slot's routine, then
// sends the end-of-interrupts (slave first) and returns with interrupts
// still disabled.
extern "C" void irq_slot_dispatch(int16_t slot_index)
{
    if (uint16_t(slot_index) >= uint16_t(platform::IRQ_SLOT_COUNT)) return;
    const irq_dispatch_slot& slot = irq_dispatch_slots[slot_index];
    if (isr_routine routine = slot.routine) routine(slot.data);
    platform::disable_interrupts();
    if (slot_index >= IRQ_FIRST_SLAVE_SLOT) platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}
