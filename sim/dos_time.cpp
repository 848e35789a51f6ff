// rt::sys's time and date calls on the simulated DOS clock.
#include "rt/sys.h"
#include "sim/clock.h"

namespace rt {
namespace sys {

void get_time(dos_time* t)
{
    const sim::clock_reading now = sim::dos_time();
    *t = dos_time{uint8_t(now.hour), now.minute, now.second, now.hundredths};
}

void get_date(dos_date* d)
{
    const sim::date_reading today = sim::dos_date();
    *d = dos_date{today.year, today.month, today.day, today.weekday};
}

} // namespace sys
} // namespace rt
