// rara's services on the simulated PC: the sim's video BIOS, video memory,
// DOS clock, keyboard and interrupt vectors, with DOS's Ctrl-C check in the
// key poll.
#include "wait/rara_platform.h"

#include <stdexcept>

#include "sim/clock.h"
#include "sim/keyboard.h"
#include "sim/process.h"
#include "sim/screen.h"
#include "sim/vectors.h"

namespace rara {
namespace platform {
namespace {

constexpr uint8_t KEY_CTRL_C = 3;
constexpr uint8_t DOS_BREAK_VECTOR = 0x23;
constexpr int16_t NO_KEY = -1;

// The key DOS's poll has taken from the keyboard to look at, until the
// program reads it.
int16_t key_looked_at = NO_KEY;

bool break_caught;
sim::far_address saved_break_vector;
bool break_flag;

// Runs as INT 23h, inside the DOS call that found the break.
void break_handler(int16_t) { break_flag = true; }

// What DOS does on a Ctrl-C it finds: it echoes ^C and a new line on the
// console, then issues INT 23h. A handler that returns lets the interrupted
// call go on; DOS's own handler (any vector with no code of the program
// behind it) ends the program with exit code 0, running none of its exit
// handlers.
void dos_break()
{
    for (const char* c = "^C\r\n"; *c != '\0'; ++c)
        sim::console_put(uint8_t(*c));
    if (!sim::run_host_handler(sim::vector(DOS_BREAK_VECTOR)))
        throw sim::program_exit{0};
}

} // namespace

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

// INT 21h 0Bh: a Ctrl-C at the head of the keys is taken out and breaks;
// the poll then goes on with the keys behind it.
bool key_waiting()
{
    if (key_looked_at != NO_KEY)
        return true;
    while (sim::key_waiting()) {
        const uint8_t key = sim::read_key();
        if (key != KEY_CTRL_C) {
            key_looked_at = key;
            return true;
        }
        dos_break();
    }
    return false;
}

uint8_t read_key()
{
    if (key_looked_at == NO_KEY)
        return sim::read_key();
    const uint8_t key = uint8_t(key_looked_at);
    key_looked_at = NO_KEY;
    return key;
}

void catch_break()
{
    break_flag = false;
    saved_break_vector = sim::vector(DOS_BREAK_VECTOR);
    sim::set_vector(DOS_BREAK_VECTOR, sim::register_host_handler(break_handler, 0));
    break_caught = true;
}

void release_break()
{
    if (!break_caught)
        return;
    sim::set_vector(DOS_BREAK_VECTOR, saved_break_vector);
    break_caught = false;
}

bool break_requested() { return break_flag; }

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
