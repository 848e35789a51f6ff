// DOS and BIOS services the dialer uses beyond the runtime's files and
// console: interrupt vectors, Ctrl-Break checking, the time of day and the
// BIOS configuration query.
#pragma once
#include <stdint.h>

namespace platform {

// A real-mode far address, segment in the high word, offset in the low word.
using far_address = uint32_t;

far_address get_vector(uint8_t vector);                  // INT 21h 35h
void set_vector(uint8_t vector, far_address handler);    // INT 21h 25h

bool get_break_checking();                               // INT 21h 3300h
void set_break_checking(bool on);                        // INT 21h 3301h

struct time_of_day { uint8_t hour, minute, second, hundredths; };
void get_time_of_day(time_of_day* t);                    // INT 21h 2Ch

// INT 15h C0h: feature information byte 1 of the system configuration
// table, or -1 when the BIOS has no such service (carry set).
int16_t system_feature_byte1();

} // namespace platform
