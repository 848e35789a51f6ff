/*
 * Keeps the PC's memory in one static array and turns segment:offset into an index, so pairs
 * naming one linear address share a byte: 0040:0017 and 0000:0417 both reach 417h. Words are
 * stored low byte first.
 */
#include "sim/memory.h"

#include <string.h>

#include "sim/machine_parts.h"

namespace sim {
namespace {

constexpr uint8_t ROM_FILL = 0x90;                   // NOP: no default handler there
constexpr uint16_t CONVENTIONAL_KB = 640;

uint8_t bytes[MEMORY_BYTES];

} // namespace

uint8_t* memory() { return bytes; }

uint8_t peek8(uint16_t segment, uint16_t offset) { return bytes[linear(segment, offset)]; }

uint16_t peek16(uint16_t segment, uint16_t offset)
{
    // The second byte is the next linear one: a word at offset FFFFh does not wrap to the
    // segment's start.
    const uint32_t a = linear(segment, offset);
    return uint16_t(bytes[a] | bytes[a + 1] << 8);
}

uint32_t peek32(uint16_t segment, uint16_t offset)
{
    // The high word's offset does wrap: at FFFEh it comes from offset 0 of the same segment.
    return peek16(segment, offset) | uint32_t(peek16(segment, uint16_t(offset + 2))) << 16;
}

void poke8(uint16_t segment, uint16_t offset, uint8_t value) { bytes[linear(segment, offset)] = value; }

void poke16(uint16_t segment, uint16_t offset, uint16_t value)
{
    const uint32_t a = linear(segment, offset);
    bytes[a] = uint8_t(value);
    bytes[a + 1] = uint8_t(value >> 8);
}

void poke32(uint16_t segment, uint16_t offset, uint32_t value)
{
    poke16(segment, offset, uint16_t(value));
    poke16(segment, uint16_t(offset + 2), uint16_t(value >> 16));
}

uint8_t keyboard_flags() { return peek8(BIOS_DATA_SEGMENT, BDA_KEYBOARD_FLAGS); }
void set_keyboard_flags(uint8_t flags) { poke8(BIOS_DATA_SEGMENT, BDA_KEYBOARD_FLAGS, flags); }

namespace parts {

// The vector table is written by reset_vectors, which runs next.
void reset_memory()
{
    // The clear comes first, as it would wipe the ROM fill and the memory size word.
    memset(bytes, 0, sizeof bytes);
    memset(bytes + linear(ROM_SEGMENT, 0), ROM_FILL, MEMORY_BYTES - linear(ROM_SEGMENT, 0));
    poke16(BIOS_DATA_SEGMENT, BDA_MEMORY_KB, CONVENTIONAL_KB);
}

} // namespace parts
} // namespace sim
