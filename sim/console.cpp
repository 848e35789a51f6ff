// rt::con on the simulated PC: the screen and cursor of the BIOS, the keys
// and line input of DOS. As in the DOS build, whatever waits in standard
// output's buffer is written before each operation, so the screen and the
// key reads come after the text that came before them.
#include "rt/console.h"

#include "rt/stdio.h"
#include "sim/clock.h"
#include "sim/console_io.h"
#include "sim/keyboard.h"
#include "sim/screen.h"

namespace rt {
namespace con {
namespace {

constexpr int16_t DOS_LINE_MAX = 254;    // DOS line input holds 255 bytes with the CR

void written_out() { fflush(out); }

} // namespace

void clear_screen()
{
    written_out();
    sim::clear_screen();
}

int16_t cursor_row()
{
    written_out();
    return int16_t(sim::cursor_row());
}

int16_t cursor_column()
{
    written_out();
    return int16_t(sim::cursor_column());
}

void set_cursor(int16_t row, int16_t column)
{
    written_out();
    sim::set_cursor(row, column);
}

void clear_to_end_of_line()
{
    written_out();
    sim::clear_to_end_of_line();
}

bool key_waiting()
{
    written_out();
    return sim::key_waiting();
}

int16_t read_key()
{
    written_out();
    return sim::read_key();
}

int16_t read_line(char* buffer, int16_t max_chars)
{
    if (!buffer)
        return 0;
    if (max_chars <= 0) {
        buffer[0] = 0;
        return 0;
    }
    written_out();
    const int16_t count = sim::console_read_line(buffer, max_chars > DOS_LINE_MAX ? DOS_LINE_MAX : max_chars);
    // DOS echoes Enter as a bare CR; the next output goes below the line.
    fputc('\n', out);
    written_out();
    return count;
}

// The BIOS teletype's bell: on the console, not in standard output.
void bell()
{
    written_out();
    sim::console_put('\a');
}

void pause_ms(uint32_t ms)
{
    written_out();
    sim::advance_ms(ms);
}

} // namespace con
} // namespace rt
