/*
 * Sets up the text screen through the BIOS and redraws the clock directly in video memory. The
 * segment from find_video_segment is handed to show_clock by the caller, so the BIOS is not asked
 * on each redraw.
 */
#include "wait/screen.h"
#include "rt/stdio.h"
#include "wait/rara_texts.h"
#include "wait/video.h"

namespace rara {

uint16_t find_video_segment()
{
    const uint8_t mode = uint8_t(platform::video_mode() & ~VIDEO_MODE_KEEP_MEMORY);
    return mode == VIDEO_MODE_MONOCHROME ? VIDEO_SEGMENT_MONOCHROME : VIDEO_SEGMENT_COLOUR;
}

void clear_screen()
{
    platform::clear_window(0, 0, SCREEN_ROWS - 1, SCREEN_COLUMNS - 1, ATTRIBUTE_NORMAL);
}

void put_cursor(uint16_t row, uint16_t column)
{
    // The BIOS counts from 0, so row and column must be at least 1; 0 would wrap to 255.
    platform::set_cursor(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

void show_clock(uint16_t video_segment, const platform::clock_time& now)
{
    constexpr int CLOCK_CHARS = 8;
    char text[CLOCK_CHARS + 1];
    rt::snprintf(text, sizeof text, CLOCK_FORMAT, now.hour, now.minute, now.second);

    uint8_t cells[CLOCK_CHARS * BYTES_PER_CELL];
    for (int i = 0; i < CLOCK_CHARS; ++i) {
        cells[i * BYTES_PER_CELL] = static_cast<uint8_t>(text[i]);
        cells[i * BYTES_PER_CELL + 1] = ATTRIBUTE_NORMAL;
    }
    // Row 7, column 16 gives 6 * 160 + 15 * 2 = 990.
    const uint16_t offset = (CLOCK_ROW - 1) * BYTES_PER_ROW + (CLOCK_COLUMN - 1) * BYTES_PER_CELL;
    platform::write_far(video_segment, offset, cells, sizeof cells);
}

} // namespace rara
