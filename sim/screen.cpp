/*
 * Models the text screen as bytes in video memory plus a cursor, all held in one static
 * screen_state. Console bytes go from console_put through show and line_feed into the cells, and a
 * line feed on the last row becomes a scroll of the whole window. Programs that fetch the memory
 * pointer write the same cells, so the reading functions see both kinds of output. Positions count
 * from 1 at the public functions and from 0 in the state and the private helpers.
 */
#include "sim/screen.h"

#include <algorithm>
#include <string.h>

#include "sim/machine_parts.h"

namespace sim {
namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t BS = 8;
constexpr uint8_t BEL = 7;
constexpr uint8_t TAB = 9;
constexpr int TAB_WIDTH = 8;

struct screen_state {
    uint8_t shown[VIDEO_MEMORY_BYTES];
    uint8_t unshown[VIDEO_MEMORY_BYTES];   // the other adapter's segment, which nothing displays
    uint8_t mode = VIDEO_MODE_COLOUR_TEXT;
    int row = 0;                           // counted from 0 inside
    int column = 0;
    unsigned bells = 0;
};

screen_state& state()
{
    static screen_state s;
    return s;
}

// Two bytes per cell, row after row: row 1, column 2 (from 0) lies at (80 + 2) * 2 = 164. The
// caller keeps both within the screen, as nothing is checked here.
uint8_t* cell(int row0, int column0) { return state().shown + (row0 * SCREEN_COLUMNS + column0) * 2; }

void fill_blank(int row0, int first_column0, int last_column0, uint8_t attribute)
{
    for (int c = first_column0; c <= last_column0; ++c) {
        cell(row0, c)[0] = ' ';
        cell(row0, c)[1] = attribute;
    }
}

void line_feed()
{
    screen_state& s = state();
    if (s.row < SCREEN_ROWS - 1)
        ++s.row;
    else
        scroll_window_up(1, 1, SCREEN_ROWS, SCREEN_COLUMNS, 1, NORMAL_ATTRIBUTE);
}

void show(uint8_t byte)
{
    screen_state& s = state();
    cell(s.row, s.column)[0] = byte;
    // The wrap comes as soon as column 80 is written, not with the next character, so the cursor
    // stays on a real cell.
    if (++s.column == SCREEN_COLUMNS) {
        s.column = 0;
        line_feed();
    }
}

} // namespace

uint8_t video_mode() { return state().mode; }

void set_video_mode(uint8_t mode)
{
    state().mode = mode;
    if ((mode & VIDEO_MODE_KEEP_MEMORY) == 0)
        clear_screen();
}

uint16_t video_segment()
{
    // The keep-memory bit is masked off first, so 87h counts as mode 7.
    const uint8_t mode = uint8_t(state().mode & ~VIDEO_MODE_KEEP_MEMORY);
    return mode == VIDEO_MODE_MONO_TEXT ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
}

uint8_t* video_memory() { return state().shown; }

uint8_t* video_memory_at(uint16_t segment)
{
    // The shown block follows the mode: after a change to mode 7 the same bytes answer at B000h,
    // and B800h leads to the unshown block.
    if (segment == video_segment())
        return state().shown;
    if (segment == MONO_TEXT_SEGMENT || segment == COLOUR_TEXT_SEGMENT)
        return state().unshown;
    return nullptr;
}

int cursor_row() { return state().row + 1; }
int cursor_column() { return state().column + 1; }

void set_cursor(int row, int column)
{
    state().row = std::clamp(row, 1, SCREEN_ROWS) - 1;
    state().column = std::clamp(column, 1, SCREEN_COLUMNS) - 1;
}

void console_put(uint8_t byte)
{
    screen_state& s = state();
    switch (byte) {
    case CR:
        s.column = 0;
        break;
    case LF:
        line_feed();
        break;
    case BS:
        if (s.column > 0)
            --s.column;
        break;
    case BEL:
        ++s.bells;
        break;
    case TAB:
        // At least one blank is written, so a tab at column 8 (from 0) goes on to 16 and one at 5
        // goes to 8. From 79 the wrap to column 0 ends the loop.
        do
            show(' ');
        while (s.column % TAB_WIDTH != 0);
        break;
    default:
        show(byte);
        break;
    }
}

void clear_screen()
{
    scroll_window_up(1, 1, SCREEN_ROWS, SCREEN_COLUMNS, 0, NORMAL_ATTRIBUTE);
    set_cursor(1, 1);
}

void clear_to_end_of_line()
{
    fill_blank(state().row, state().column, SCREEN_COLUMNS - 1, NORMAL_ATTRIBUTE);
}

void scroll_window_up(int top_row, int left_column, int bottom_row, int right_column, int lines,
                      uint8_t attribute)
{
    const int top = std::clamp(top_row, 1, SCREEN_ROWS) - 1;
    const int bottom = std::clamp(bottom_row, 1, SCREEN_ROWS) - 1;
    const int left = std::clamp(left_column, 1, SCREEN_COLUMNS) - 1;
    const int right = std::clamp(right_column, 1, SCREEN_COLUMNS) - 1;
    if (top > bottom || left > right)
        return;
    const int height = bottom - top + 1;
    // Clearing is a scroll by the full height: the copy loop below then finds no row to move and
    // the fill loop blanks the whole window.
    if (lines <= 0 || lines > height)
        lines = height;
    const size_t width_bytes = size_t(right - left + 1) * 2;
    // Goes from the top down, so a row is copied upwards before it is itself overwritten.
    for (int r = top; r + lines <= bottom; ++r)
        memmove(cell(r, left), cell(r + lines, left), width_bytes);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
        fill_blank(r, left, right, attribute);
}

unsigned bell_count() { return state().bells; }

std::string screen_row(int row)
{
    std::string text;
    if (row < 1 || row > SCREEN_ROWS)
        return text;
    for (int c = 0; c < SCREEN_COLUMNS; ++c)
        text += char(cell(row - 1, c)[0]);
    return text;
}

std::vector<std::string> screen_lines()
{
    std::vector<std::string> lines;
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        std::string text = screen_row(r);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the
        // whole text.
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    return lines;
}

uint8_t attribute_at(int row, int column)
{
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS)
        return 0;
    return cell(row - 1, column - 1)[1];
}

namespace parts {

void reset_screen()
{
    screen_state& s = state();
    s.mode = VIDEO_MODE_COLOUR_TEXT;
    s.bells = 0;
    clear_screen();
    memset(s.unshown, 0, sizeof s.unshown);
}

} // namespace parts
} // namespace sim
