// The text console, 80 x 25. Rows and columns count from 1, as the programs'
// texts do. Output goes through standard output (handle 1) so that it follows
// redirection, except the bell, which the BIOS sounds; the cursor queries ask
// the BIOS (INT 10h) where it stands.
// Keys come from the BIOS keyboard service (INT 16h) when standard input is
// the console, otherwise from DOS (functions 0Bh and 08h). Either way an
// extended key arrives as 0 followed by its scan code, and Ctrl-C is a key
// like any other (3) where the BIOS gives it.
#pragma once
#include <stdint.h>

namespace rt {
namespace con {

constexpr int16_t COLUMNS = 80;
constexpr int16_t ROWS = 25;

void clear_screen();                      // blank screen, cursor to row 1, column 1
int16_t cursor_row();
int16_t cursor_column();
void set_cursor(int16_t row, int16_t column);
void clear_to_end_of_line();              // from the cursor; the cursor stays
bool key_waiting();
int16_t read_key();                       // no echo; waits
// Reads a line from standard input up to Enter (not kept) with echo, at most
// max_chars characters, NUL-terminated into buffer (max_chars + 1 bytes).
// Returns the number of characters kept.
int16_t read_line(char* buffer, int16_t max_chars);
void bell();                              // the console's bell, also when output is redirected
void pause_ms(uint32_t ms);

} // namespace con
} // namespace rt
