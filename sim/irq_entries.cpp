// The serial IRQ slots' interrupt entries on the simulated PC: host handlers
// at far addresses of their own, which the CPU model runs when it delivers an
// interrupt through a vector pointing at them. The registers, data segment
// and stack that the DOS entry takes care of do not exist here; what is left
// is the call, with interrupts disabled as the CPU left them.
#include "dialer/platform/irq_entries.h"

#include "sim/vectors.h"

namespace {

// Interrupt context: IF = 0 on entry.
void irq_slot_entry(int16_t slot) { irq_slot_dispatch(slot); }

// IRET and nothing else.
void null_handler(int16_t) {}

} // namespace

namespace platform {

far_address irq_entry_address(int16_t slot) {
    if (slot < 0 || slot >= IRQ_SLOT_COUNT) return 0;
    return sim::register_host_handler(&irq_slot_entry, slot);
}

far_address null_interrupt_handler_address() {
    return sim::register_host_handler(&null_handler, 0);
}

} // namespace platform
