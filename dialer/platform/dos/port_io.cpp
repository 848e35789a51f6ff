// Port I/O and the interrupt flag on the real CPU.
#include "dialer/platform/port_io.h"

namespace platform {
namespace {
constexpr uint16_t FLAG_INTERRUPT = 0x0200;
}

uint8_t inb(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outb(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// The memory clobber keeps the compiler from moving memory accesses across the switch, out of the
// protected stretch.
void disable_interrupts() { asm volatile("cli" : : : "memory"); }
void enable_interrupts() { asm volatile("sti" : : : "memory"); }

uint16_t save_and_disable_interrupts()
{
    uint16_t flags;
    // The flags are pushed before cli, so they hold the state the caller had.
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

void restore_interrupts(uint16_t saved_flags)
{
    // Just the interrupt flag is put back. In nested use the inner restore finds it clear and
    // leaves interrupts off.
    if (saved_flags & FLAG_INTERRUPT)
        asm volatile("sti" : : : "memory");
    else
        asm volatile("cli" : : : "memory");
}

} // namespace platform
