// The simulated PC's memory: the first megabyte as a real byte array (plus
// the 64 KB above it that segment FFFFh reaches with A20 on), addressed by
// segment:offset. The interrupt vector table lives at 0000:0000, the BIOS
// data area at 0040:0000, conventional memory up to A000h, the EMS page
// frame at E000h, the BIOS ROM from F000h.
//
// After reset: all zero except the vector table (the BIOS's defaults), the
// BIOS data area and the ROM, which holds an IRET at each default handler.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint32_t MEMORY_BYTES = 0x10FFF0;          // FFFF:FFFF + 1
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BDA_KEYBOARD_FLAGS = 0x0017;      // right Shift, left Shift, Ctrl, Alt, locks
constexpr uint16_t BDA_MEMORY_KB = 0x0013;
constexpr uint16_t BDA_TICK_COUNT = 0x006C;
constexpr uint16_t CONVENTIONAL_TOP_SEGMENT = 0xA000;
constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint8_t IRET_OPCODE = 0xCF;

inline constexpr uint32_t linear(uint16_t segment, uint16_t offset)
{
    return uint32_t(segment) * 16 + offset;
}

// The memory itself, MEMORY_BYTES long.
uint8_t* memory();
inline uint8_t* memory_at(uint16_t segment, uint16_t offset) { return memory() + linear(segment, offset); }

uint8_t peek8(uint16_t segment, uint16_t offset);
uint16_t peek16(uint16_t segment, uint16_t offset);
uint32_t peek32(uint16_t segment, uint16_t offset);
void poke8(uint16_t segment, uint16_t offset, uint8_t value);
void poke16(uint16_t segment, uint16_t offset, uint16_t value);
void poke32(uint16_t segment, uint16_t offset, uint32_t value);

// The BIOS keyboard flag byte (0040:0017h).
uint8_t keyboard_flags();
void set_keyboard_flags(uint8_t flags);

} // namespace sim
