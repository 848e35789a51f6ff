// rara's screen: clearing it, the cursor, and the running clock written
// straight into video memory.
#pragma once
#include <stdint.h>
#include "wait/rara_platform.h"

namespace rara {

// Where the running clock stands, counted from 1: row 7, columns 16-23, over
// the value of the "Current time:" line.
constexpr uint16_t CLOCK_ROW = 7;
constexpr uint16_t CLOCK_COLUMN = 16;

// B000h in monochrome mode 7 (with the keep-memory bit or without), else
// B800h. Asks the BIOS.
uint16_t find_video_segment();

void clear_screen();                               // attribute 7, cursor not moved
void put_cursor(uint16_t row, uint16_t column);    // counted from 1

// Writes "hh:mm:ss" at the clock's place, each character with attribute 7.
// The cursor does not move.
void show_clock(uint16_t video_segment, const platform::clock_time& now);

} // namespace rara
