// Reads and writes of memory outside the program's segment (the PSP of an
// .EXE, the environment, the BIOS data area, video memory), through FS,
// which compiled code never uses. DOS build only.
#pragma once
#include <stdint.h>

inline uint8_t far_read8(uint16_t segment, uint16_t offset)
{
    uint8_t v;
    asm volatile("mov %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}

inline uint16_t far_read16(uint16_t segment, uint16_t offset)
{
    uint16_t v;
    asm volatile("mov %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}

inline void far_write8(uint16_t segment, uint16_t offset, uint8_t v)
{
    asm volatile("mov %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 : : "r"(segment), "r"(uint32_t(offset)), "q"(v) : "memory");
}

inline void far_write16(uint16_t segment, uint16_t offset, uint16_t v)
{
    asm volatile("mov %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 : : "r"(segment), "r"(uint32_t(offset)), "r"(v) : "memory");
}

// Linear address of a segment:offset pair, for comparisons.
inline uint32_t far_linear(uint16_t segment, uint16_t offset)
{
    return uint32_t(segment) * 16 + offset;
}
