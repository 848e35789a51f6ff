/*
 * Asks DOS for the time and wraps the hour: 25 becomes 1.
 */
#include "dialer/script/time_of_day.h"

#include "dialer/platform/dos_services.h"

clock_time time_now()
{
    platform::time_of_day t;
    platform::get_time_of_day(&t);
    return clock_time{int16_t(t.hour % HOURS_PER_DAY), int16_t(t.minute), int16_t(t.second)};
}
