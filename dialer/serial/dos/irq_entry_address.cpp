// Far addresses of the IRQ slots' entries (irq_entries.S).
#include "dialer/platform/irq_entries.h"

extern "C" {
extern const uint16_t irq_entry_offsets[platform::IRQ_SLOT_COUNT];   // in the data segment
void irq_null_handler();
}

namespace {

uint16_t code_segment()
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

platform::far_address far_address_of(uint16_t offset)
{
    return (platform::far_address(code_segment()) << 16) | offset;
}

} // namespace

namespace platform {

far_address irq_entry_address(int16_t slot)
{
    return far_address_of(irq_entry_offsets[slot]);
}

far_address null_interrupt_handler_address()
{
    return far_address_of(uint16_t(reinterpret_cast<uintptr_t>(&irq_null_handler)));
}

} // namespace platform
