// The numbers of QVdial's options as the command line gives them, and the
// speed of -B: shared by the option reader and by QVSETUP, which takes a
// speed as -B does.
#pragma once
#include <stdint.h>

// Limits applied to the speed of -B.
constexpr int32_t BAUD_LOWEST = 300;
constexpr int32_t BAUD_BELOW_LOWEST = 2400;
constexpr int32_t BAUD_HIGHEST = 110000;
constexpr int32_t BAUD_ABOVE_HIGHEST = 115200;

// The run of decimal digits at text (at most max_digits of them), read with
// saturation: an absurdly long run reads as a large number instead of
// wrapping round. No digits: 0.
uint32_t read_option_digits(const char* text, int16_t max_digits = INT16_MAX);

// The speed of -B from the characters after "-B": the run of digits; below
// 300 (no digits among it) it becomes 2400, above 110000 115200.
int32_t speed_option(const char* digits);
