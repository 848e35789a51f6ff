// The time of day rara waits for, as the user types it: "9:30PM", "9:30 pm",
// "7", "NOON", "12:00 MID". Reading, checking and the 24-hour target.
#pragma once
#include <stdint.h>

namespace rara {

enum part_of_day : int16_t {
    PART_NONE = 0,
    PART_AM = 1,
    PART_PM = 2,
    PART_NOON = 3,
    PART_MIDNIGHT = 4,
};

// Hour and minute as typed (12-hour form) and the part of day.
struct entered_time {
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t part = PART_NONE;
};

// The hour (0..23) and minute the wait ends at.
struct target_time {
    int16_t hour = 0;
    int16_t minute = 0;
};

enum time_check : uint8_t {
    TIME_VALID,
    TIME_BAD_HOUR,        // below 0 or above 12
    TIME_BAD_MINUTE,      // below 0 or above 59
    TIME_NO_PART_OF_DAY,
};

// A/a AM, P/p PM, N/n NOON, M/m MIDNIGHT; any other character PART_NONE.
int16_t part_from_letter(char letter);

// The first argument. The first of the letters A P N M (either case) gives
// the part of day and ends the text; then the hour runs up to ':', a blank or
// a control character, the minute follows after any blanks and ':'. A number
// is an optional sign and the digits up to the first non-digit, 0 when there
// are none.
entered_time read_time_argument(const char* text);

// The optional second argument: its first letter, when it names a part of
// day, overrides the one of the first argument.
void apply_part_argument(entered_time& time, const char* text);

time_check check_entered_time(const entered_time& time);

// 12 with AM stays 12 (after noon), like 12 with PM; 0 with AM is the hour
// after midnight. NOON is 12:00, MIDNIGHT 0:00.
target_time target_of(const entered_time& time);

// "AM", "PM", "NOON", "MIDNIGHT", or "" for no part of day.
const char* part_label(int16_t part);

} // namespace rara
