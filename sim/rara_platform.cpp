// rara's services on the simulated PC: the sim's video BIOS, video memory,
// DOS clock and keyboard.
#include "wait/rara_platform.h"

#include <stdexcept>

#include "sim/clock.h"
#include "sim/keyboard.h"
#include "sim/screen.h"

namespace rara {
namespace platform {

// The BIOS counts rows and columns from 0, the simulated screen from 1.

uint8_t video_mode() { return sim::video_mode(); }

void clear_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute)
{
    sim::scroll_window_up(top + 1, left + 1, bottom + 1, right + 1, 0, attribute);
}

void set_cursor(uint8_t row, uint8_t column) { sim::set_cursor(row + 1, column + 1); }

void get_time(clock_time* now)
{
    const sim::clock_reading reading = sim::dos_time();
    // CH is one byte on a real PC too.
    now->hour = static_cast<uint8_t>(reading.hour);
    now->minute = reading.minute;
    now->second = reading.second;
    now->hundredths = reading.hundredths;
}

bool key_waiting() { return sim::key_waiting(); }

uint8_t read_key() { return sim::read_key(); }

void write_far(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count)
{
    uint8_t* memory = sim::video_memory_at(segment);
    if (memory == nullptr || offset + static_cast<size_t>(count) > sim::VIDEO_MEMORY_BYTES)
        throw std::out_of_range("rara wrote outside the text video memory");
    for (uint16_t i = 0; i < count; ++i)
        memory[offset + i] = bytes[i];
}

} // namespace platform
} // namespace rara
