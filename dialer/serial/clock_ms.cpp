#include "dialer/serial/clock_ms.h"
#include "dialer/platform/dos_services.h"

int32_t clock_ms()
{
    platform::time_of_day t;
    platform::get_time_of_day(&t);
    int32_t ms = int32_t(t.hundredths) * 10 + int32_t(t.second) * 1000 +
                 int32_t(t.minute) * 60000 + int32_t(t.hour) * 3600000;
    // DOSBox's clock goes on to 24:00:00 and beyond instead of starting again.
    if (ms >= MS_PER_DAY) ms %= MS_PER_DAY;
    return ms;
}

static int32_t ms_between(int32_t from, int32_t to)
{
    int32_t d = to - from;
    return d < 0 ? d + MS_PER_DAY : d;
}

int32_t clock_elapsed_ms(int32_t start)
{
    return ms_between(start, clock_ms());
}

int32_t ms_stopwatch::elapsed()
{
    int32_t now = clock_ms();
    int32_t step = ms_between(last_, now);
    last_ = now;
    // Saturates instead of wrapping after 24 days.
    total_ = step > INT32_MAX - total_ ? INT32_MAX : total_ + step;
    return total_;
}
