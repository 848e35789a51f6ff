// rt::con on the simulated PC: the screen and cursor of the BIOS, the keys
// and line input of DOS.
#include "rt/console.h"

#include "sim/clock.h"
#include "sim/console_io.h"
#include "sim/keyboard.h"
#include "sim/screen.h"

namespace rt {
namespace con {

void clear_screen() { sim::clear_screen(); }
int16_t cursor_row() { return int16_t(sim::cursor_row()); }
int16_t cursor_column() { return int16_t(sim::cursor_column()); }
void set_cursor(int16_t row, int16_t column) { sim::set_cursor(row, column); }
void clear_to_end_of_line() { sim::clear_to_end_of_line(); }
bool key_waiting() { return sim::key_waiting(); }
int16_t read_key() { return sim::read_key(); }
int16_t read_line(char* buffer, int16_t max_chars) { return sim::console_read_line(buffer, max_chars); }

void bell()
{
    const char bel = 7;
    sim::console_write(1, &bel, 1);
}

void pause_ms(uint32_t ms) { sim::advance_ms(ms); }

} // namespace con
} // namespace rt
