// The simulated text screen: an 80 x 25 video memory (a character byte and
// an attribute byte per cell, row after row) and the BIOS cursor. The
// console output of DOS lands here through console_put, and programs that
// write video memory directly write the same bytes.
//
// Rows and columns count from 1 here, as in rt::con.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr size_t VIDEO_MEMORY_BYTES = SCREEN_COLUMNS * SCREEN_ROWS * 2;
constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;     // light grey on black

constexpr uint8_t VIDEO_MODE_COLOUR_TEXT = 3;
constexpr uint8_t VIDEO_MODE_MONO_TEXT = 7;
// Set with a mode, this bit keeps the video memory; EGA and VGA BIOSes
// report it back in the mode byte (mode 7 kept reads 87h).
constexpr uint8_t VIDEO_MODE_KEEP_MEMORY = 0x80;
constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;

// The BIOS video mode (INT 10h 0Fh); 3 after reset. Setting a mode clears
// the screen, as the BIOS does, unless the keep-memory bit is set. Mode 7
// (with that bit or without) is the monochrome adapter at B000h, every other
// mode shows the memory at B800h.
uint8_t video_mode();
void set_video_mode(uint8_t mode);
uint16_t video_segment();

// The memory the adapter shows.
uint8_t* video_memory();
// The text memory at B000h or B800h as a program addresses it: the shown
// memory for the adapter's own segment, a block that nothing shows for the
// other one. Null for any other segment.
uint8_t* video_memory_at(uint16_t segment);

int cursor_row();
int cursor_column();
void set_cursor(int row, int column);        // kept on the screen

// One byte of console output, as DOS's console shows it through the BIOS
// teletype: CR to column 1, LF one row down (same column), BS one column
// back (not past column 1, nothing erased), BEL rings and shows nothing,
// TAB blanks to the next multiple of 8 columns; any other byte is shown at
// the cursor with the cell's attribute kept. The cursor wraps after column
// 80 and the screen scrolls up at the bottom.
void console_put(uint8_t byte);

void clear_screen();                         // blanks with NORMAL_ATTRIBUTE, cursor home
void clear_to_end_of_line();                 // from the cursor; the cursor stays
// INT 10h 06h: scroll the window up by `lines` (0 blanks it), filling with
// blanks of `attribute`.
void scroll_window_up(int top_row, int left_column, int bottom_row, int right_column, int lines,
                      uint8_t attribute);

unsigned bell_count();

// For tests.
std::string screen_row(int row);             // the 80 characters of a row
std::vector<std::string> screen_lines();     // all 25 rows, trailing blanks removed
uint8_t attribute_at(int row, int column);

} // namespace sim
