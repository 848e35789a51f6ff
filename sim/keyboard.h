// The simulated keyboard: keys scripted by a test, each with the moment at
// which it is typed. A key stays in the queue until the program reads it.
// Keys are DOS key codes: an ASCII byte, or 0 and then the scan code for an
// extended key (function and cursor keys).
#pragma once
#include <stdint.h>
#include <stddef.h>

namespace sim {

// Every byte of text is typed at at_ms (milliseconds since reset), one
// after the other; interval_ms apart when given.
void type_keys(const char* text, uint64_t at_ms = 0, uint64_t interval_ms = 0);
void type_key(uint8_t code, uint64_t at_ms = 0);
void type_extended_key(uint8_t scan_code, uint64_t at_ms = 0);   // 0, then the scan code
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_DOWN = 0x50;

size_t keys_not_read();            // typed or still to come

// Thrown when the program waits for a key and no key will ever come; the
// program run ends with a test failure instead of hanging.
struct no_more_input {};

// The program's side (DOS functions 0Bh and 08h).
constexpr uint64_t KEY_POLL_COST_US = 50;
bool key_waiting();                // costs KEY_POLL_COST_US
uint8_t read_key();                // waits for the next key, or throws no_more_input

} // namespace sim
