// The DOS and BIOS services rara uses, and nothing else. The real ones are in
// wait/dos (INT 10h, INT 21h, an INT 23h handler, far writes); the host build
// links the simulated PC's (sim/rara_platform.cpp).
#pragma once
#include <stdint.h>

namespace rara {
namespace platform {

// BIOS video, INT 10h AH=0Fh: the current video mode (AL).
uint8_t video_mode();

// BIOS video, INT 10h AH=06h with AL=0: blanks the window from (top, left) to
// (bottom, right) with the attribute. Rows and columns count from 0.
void clear_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute);

// BIOS video, INT 10h AH=02h on page 0. Row and column count from 0.
void set_cursor(uint8_t row, uint8_t column);

// DOS get system time, INT 21h AH=2Ch.
struct clock_time { uint8_t hour, minute, second, hundredths; };
void get_time(clock_time* now);

// DOS check input status, INT 21h AH=0Bh.
bool key_waiting();
// Reads the key that key_waiting found, without echo: DOS direct console
// input, INT 21h AH=06h with DL=FFh. An extended key arrives as 0 followed
// by its scan code. A waiting key that DOS took for a break on the way
// (Ctrl-C) reads as Ctrl-C (3).
uint8_t read_key();

// Ctrl-C and Ctrl-Break. When DOS sees either during one of its calls (the
// key poll above, console output), it issues INT 23h, whose default handler
// ends the program with exit code 0. catch_break saves the INT 23h vector
// (INT 21h 35h) and puts rara's own handler there (INT 21h 25h); that
// handler only notes the break, and DOS carries on with the call it was in.
// release_break puts the saved vector back; it does nothing when the break
// is not caught.
void catch_break();
void release_break();
// True once a Ctrl-C or Ctrl-Break has come since catch_break.
bool break_requested();

// Copies count bytes to segment:offset, outside the program's own memory.
void write_far(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count);

} // namespace platform
} // namespace rara
