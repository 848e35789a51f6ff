// Port I/O and the interrupt flag on the real CPU, compiled in place: the
// serial interrupt service reads and writes UART registers several times per
// byte, and a call per access costs more than the access itself. Included by
// dialer/platform/port_io.h in the DOS build only.
#pragma once
#include <stdint.h>

namespace platform {

constexpr uint16_t FLAG_INTERRUPT = 0x0200;   // IF in FLAGS

inline uint8_t inb(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void outb(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

inline void disable_interrupts() { asm volatile("cli" : : : "memory"); }
inline void enable_interrupts() { asm volatile("sti" : : : "memory"); }

inline uint16_t save_and_disable_interrupts()
{
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

inline void restore_interrupts(uint16_t saved_flags)
{
    if (saved_flags & FLAG_INTERRUPT)
        asm volatile("sti" : : : "memory");
    else
        asm volatile("cli" : : : "memory");
}

} // namespace platform
