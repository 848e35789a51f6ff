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

// The string forms take ES:DI / DS:SI; ES = DS here, as GCC's code assumes.
inline void outsb(uint16_t port, const uint8_t* src, uint16_t n)
{
    asm volatile("rep outsb" : "+S"(src), "+c"(n) : "d"(port) : "memory");
}

// Per byte: IN, OR, TEST, JZ, XCHG, IN, XCHG, STOSB, LOOP.
inline uint16_t insb_while_ready(uint16_t status_port, uint8_t ready_bits, uint16_t data_port,
                                 uint8_t* dst, uint16_t max, uint8_t* status_seen, uint8_t* last_status)
{
    if (max == 0) return 0;
    uint32_t left = max;    // LOOP counts in CX or ECX: both hold it
    uint8_t status, seen = *status_seen;
    asm volatile("1:\n\t"
                 "inb %%dx, %%al\n\t"
                 "orb %%al, %[seen]\n\t"
                 "testb %[ready], %%al\n\t"
                 "jz 2f\n\t"
                 "xchgw %%dx, %%si\n\t"
                 "inb %%dx, %%al\n\t"
                 "xchgw %%dx, %%si\n\t"
                 "stosb\n\t"
                 "loop 1b\n"
                 "2:"
                 : "=&a"(status), [seen] "+q"(seen), "+D"(dst), "+c"(left), "+d"(status_port),
                   "+S"(data_port)
                 : [ready] "mi"(ready_bits)
                 : "memory", "cc");
    *status_seen = seen;
    if (left) *last_status = status;    // else AL holds the last byte read
    return uint16_t(max - left);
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
