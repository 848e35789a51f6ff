// The DOS time of day as the timed waits and the log header read it.
#pragma once
#include <stdint.h>

constexpr int16_t MINUTES_PER_HOUR = 60;
constexpr int16_t HOURS_PER_DAY = 24;
constexpr int16_t MINUTES_PER_DAY = MINUTES_PER_HOUR * HOURS_PER_DAY;

struct clock_time {
    int16_t hour;     // 0 to 23
    int16_t minute;
    int16_t second;
};

// Now, by DOS. A clock that counts on past 24:00:00 instead of starting
// again at midnight (DOSBox's does) is read as the hour of the new day.
clock_time time_now();

inline int16_t minute_of_day(const clock_time& t)
{
    return int16_t(t.hour * MINUTES_PER_HOUR + t.minute);
}
