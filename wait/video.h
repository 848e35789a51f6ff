// The PC text screen as rara uses it: the video memory segments, the mode that
// selects the monochrome one, and the layout of a character cell.
#pragma once
#include <stdint.h>

namespace rara {

constexpr uint8_t VIDEO_MODE_MONOCHROME = 7;        // MDA/Hercules text, memory at B000h
// A mode set with this bit keeps the video memory, and EGA and VGA BIOSes
// report the bit back with the mode: mode 7 then reads 87h.
constexpr uint8_t VIDEO_MODE_KEEP_MEMORY = 0x80;
constexpr uint16_t VIDEO_SEGMENT_MONOCHROME = 0xB000;
constexpr uint16_t VIDEO_SEGMENT_COLOUR = 0xB800;   // every other text mode

constexpr uint8_t ATTRIBUTE_NORMAL = 7;             // light grey on black

constexpr uint16_t SCREEN_COLUMNS = 80;
constexpr uint16_t SCREEN_ROWS = 25;
constexpr uint16_t BYTES_PER_CELL = 2;              // character, then attribute
constexpr uint16_t BYTES_PER_ROW = SCREEN_COLUMNS * BYTES_PER_CELL;

} // namespace rara
