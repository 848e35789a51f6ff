// Simulated time. It moves only when the program waits or polls: every
// platform call that a real program would spend time in advances it a little,
// and pauses advance it by their length. Devices hear of every advance.
//
// The DOS clock is derived the way a PC derives it: a BIOS tick counter runs
// at 1193180 / 65536 Hz (one tick every 54.925 ms), and DOS turns the count
// into hours, minutes, seconds and hundredths. So the time of day moves in
// steps of a tick, and the hundredths are not every value from 0 to 99.
#pragma once
#include <stdint.h>

namespace sim {

uint64_t now_us();
// Runs the events that fall due, in time order (time stands at each event's
// moment while it runs), and tells the listeners after each event and at the
// end. A call made while an advance is already running (from a listener, an
// event or an interrupt handler run by one) only moves the time on.
// Throws time_limit_exceeded when the run's time limit is passed.
void advance_us(uint64_t us);
inline void advance_ms(uint64_t ms) { advance_us(ms * 1000); }
void advance_to_us(uint64_t at_us);     // does nothing when at_us is past

// Thrown by advance_us when simulated time passes the limit: a program that
// polls forever ends its run instead of hanging the test.
struct time_limit_exceeded { uint64_t limit_us; };
// Simulated microseconds since reset after which time stops; default 3 hours.
void set_time_limit_us(uint64_t limit_us);

// Time of day at simulation start; default 12:00:00.00. Takes effect at once:
// the DOS clock reads this time (to within one tick) from now on. The date
// stays as it is.
void set_time_of_day(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths = 0);
// How the DOS clock behaves past midnight: a real PC starts again at
// 00:00:00, DOSBox goes on counting to 24:00:00 and beyond. Default WRAPS.
enum class midnight { WRAPS, RUNS_ON };
void set_midnight_behaviour(midnight m);
// Default 1994-02-28. With WRAPS the date moves on at each midnight.
void set_date(uint16_t year, uint8_t month, uint8_t day);

// The DOS clock as INT 21h 2Ch and 2Ah report it. dos_time() costs the
// program the time of a DOS call (see set_dos_time_cost_us); the date and
// tick queries cost nothing. With RUNS_ON the hour goes past 23.
struct clock_reading { uint16_t hour; uint8_t minute, second, hundredths; };
struct date_reading { uint16_t year; uint8_t month, day, weekday; };   // weekday 0 = Sunday
clock_reading dos_time();
clock_reading peek_dos_time();          // same reading, no time spent
date_reading dos_date();
uint32_t bios_ticks();                  // the tick counter (0040:006Ch)

constexpr uint32_t BIOS_TICKS_PER_DAY = 0x1800B0;
constexpr uint64_t DEFAULT_DOS_TIME_COST_US = 50;
// Time spent by each DOS time query. A test of a long wait raises it so that
// the program's polling loop runs fewer passes.
void set_dos_time_cost_us(uint64_t us);
uint64_t dos_time_cost_us();

// Listeners are told after each advance (devices, the UART model, peers).
using time_listener = void (*)(void* context, uint64_t now_us);
void add_time_listener(time_listener fn, void* context);
void remove_time_listener(time_listener fn, void* context);
// Largest gap between two calls of the listeners within one advance; 0 (the
// default) means once per advance and after each event.
void set_listener_step_us(uint64_t us);

// One-off events at an exact moment. An event whose moment has already come
// runs at the next advance. Returns an id for cancel_event (never 0).
using time_event = void (*)(void* context);
uint32_t schedule_event_at_us(uint64_t at_us, time_event fn, void* context);
void cancel_event(uint32_t id);

} // namespace sim
