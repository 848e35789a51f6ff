/*
 * Turns the digits of an option into a bounded number and, for a speed, puts fixed values in place
 * of those out of range.
 */
#include "dialer/app/speed_option.h"

#include "rt/string.h"

namespace {

constexpr uint32_t NUMBER_CEILING = 10000000;

} // namespace

uint32_t read_option_digits(const char* text, int16_t max_digits)
{
    uint32_t value = 0;
    for (int16_t i = 0; i < max_digits && rt::isdigit(text[i]); ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Clamped every round, value * 10 + 9 stays within 100000009.
        if (value > NUMBER_CEILING)
            value = NUMBER_CEILING;
    }
    return value;
}

int32_t speed_option(const char* digits)
{
    int32_t baud = static_cast<int32_t>(read_option_digits(digits));
    if (baud < BAUD_LOWEST)
        return BAUD_BELOW_LOWEST;
    if (baud > BAUD_HIGHEST)
        return BAUD_ABOVE_HIGHEST;
    return baud;
}
