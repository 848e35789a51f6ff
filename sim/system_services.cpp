// The host side of dialer/platform/dos_services.h.
#include "sim/system_services.h"

#include "dialer/platform/dos_services.h"
#include "sim/clock.h"
#include "sim/machine_parts.h"
#include "sim/vectors.h"

namespace sim {
namespace {

// Stored for the program to set and read back through the platform functions; tests see the same
// flag.
bool break_flag = false;
// Wider than a byte so that NO_CONFIGURATION_SERVICE (-1) stays distinct from the byte values 0 to
// 255.
int16_t feature_byte1 = DEFAULT_FEATURE_BYTE1;

} // namespace

bool break_checking() { return break_flag; }
void set_break_checking(bool on) { break_flag = on; }
void set_system_feature_byte1(int16_t value) { feature_byte1 = value; }

namespace parts {

void reset_system_services()
{
    break_flag = false;
    feature_byte1 = DEFAULT_FEATURE_BYTE1;
}

} // namespace parts
} // namespace sim

namespace platform {

far_address get_vector(uint8_t vector) { return sim::vector(vector); }
void set_vector(uint8_t vector, far_address handler) { sim::set_vector(vector, handler); }

bool get_break_checking() { return sim::break_checking(); }
void set_break_checking(bool on) { sim::set_break_checking(on); }

void get_time_of_day(time_of_day* t)
{
    // One reading supplies the four fields, so they belong to the same moment even if the clock
    // moves on afterwards.
    const sim::clock_reading now = sim::dos_time();
    *t = time_of_day{uint8_t(now.hour), now.minute, now.second, now.hundredths};
}

int16_t system_feature_byte1() { return sim::feature_byte1; }

} // namespace platform
