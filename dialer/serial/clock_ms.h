// The millisecond clock all port and modem timeouts are measured on.
#pragma once
#include <stdint.h>

constexpr int32_t MS_PER_DAY = 86400000;

// Milliseconds since midnight from the DOS time of day, 0 to 86399990, in the
// DOS clock's steps of about 55 ms. Starts again at 0 at midnight, also where
// the DOS clock itself runs on past 24:00:00 (as DOSBox's does).
int32_t clock_ms();

// Milliseconds from start (an earlier clock_ms value) to now, for waits
// shorter than a day; one that spans midnight still counts up.
int32_t clock_elapsed_ms(int32_t start);

// Time spent since construction (or restart), for waits of any length: each
// reading adds the step since the last one, a step back across midnight
// counting as the rest of the day. Read it at least once a day.
class ms_stopwatch {
public:
    ms_stopwatch() { restart(); }
    void restart() { last_ = clock_ms(); total_ = 0; }
    int32_t elapsed();
private:
    int32_t last_;
    int32_t total_;
};
