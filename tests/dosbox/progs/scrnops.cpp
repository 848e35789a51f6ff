// SCRNOPS
// Uses the console's screen operations so that a dump of the screen shows
// their effect: clear, cursor placement and query, clear to end of line,
// and output that was still buffered when each of them ran.
#include "rt/console.h"
#include "rt/stdio.h"

int main()
{
    rt::printf("before the clear");
    rt::con::clear_screen();
    rt::printf("top line");
    rt::con::set_cursor(3, 1);
    rt::printf("0123456789abcdefghijklmnopqrstuvwxyz");
    rt::con::set_cursor(3, 11);
    rt::con::clear_to_end_of_line();
    rt::con::set_cursor(10, 30);
    rt::printf("here");
    int16_t row = rt::con::cursor_row();
    int16_t column = rt::con::cursor_column();
    rt::con::set_cursor(12, 1);
    rt::printf("cursor %d %d\n", row, column);
    rt::con::set_cursor(30, 70);   // held to the screen: row 25
    rt::printf("%d %d", rt::con::cursor_row(), rt::con::cursor_column());
    return 0;
}
