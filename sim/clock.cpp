/*
 * Keeps simulated time in microseconds and derives the DOS time of day and date from it.
 * advance_to_us is the way time moves: it hands over to run_until, which runs the due events and
 * tells the listeners on the way. The tick count is not stored but computed from now_us and an
 * origin, so setting the clock shifts the origin and leaves simulated time alone. The date is a
 * base day plus the midnights passed since, and has to be anchored again whenever the origin or
 * the midnight mode changes. All of this shares one clock_state, which gets its starting date and
 * time from reset_clock.
 */
#include "sim/clock.h"

#include <algorithm>
#include <vector>

#include "sim/machine_parts.h"

namespace sim {
namespace {

// The PIT's input clock and the BIOS tick it divides down to.
constexpr uint64_t PIT_HZ = 1193180;
constexpr uint64_t TICK_DIVISOR = 65536;
constexpr uint64_t US_PER_SECOND = 1000000;

constexpr uint64_t DEFAULT_TIME_LIMIT_US = 3ull * 3600 * US_PER_SECOND;

struct listener { time_listener fn; void* context; };
// order counts up with each scheduling and decides between events of the same moment.
struct event { uint64_t at_us; uint64_t order; uint32_t id; time_event fn; void* context; };

struct clock_state {
    uint64_t now_us = 0;
    // The tick counter at simulated time t is
    // (tick_origin_us + t) * PIT_HZ / (65536 s).
    int64_t tick_origin_us = 0;
    midnight mode = midnight::WRAPS;
    int64_t date_base_days = 0;     // the date on day index date_base_index
    uint64_t date_base_index = 0;
    uint64_t limit_us = DEFAULT_TIME_LIMIT_US;
    uint64_t dos_time_cost_us = DEFAULT_DOS_TIME_COST_US;
    uint64_t listener_step_us = 0;
    bool advancing = false;
    std::vector<listener> listeners;
    bool notifying = false;
    bool listener_removed = false;         // while notifying: compact afterwards
    std::vector<event> events;
    uint64_t event_order = 0;
    uint32_t last_event_id = 0;
};

clock_state& state()
{
    static clock_state s;
    return s;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_date(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = unsigned(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m, with March as 0: 0, 31, 61 and so
    // on.
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and the day of the era 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(day_of_era) - 719468;
}

date_reading date_from_days(int64_t days)
{
    days += 719468;
    // Division truncates towards zero, so negative days are shifted first to round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned day_of_era = unsigned(days - era * 146097);
    // Leap days are taken out before dividing by 365, so that the last day of a leap year stays in
    // its year: day 146096 becomes 145999 and gives year 399, not 400.
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned mp = (5 * day_of_year + 2) / 153;
    const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = int64_t(year_of_era) + era * 400 + (month <= 2);
    // 1970-01-01 was a Thursday.
    const int64_t weekday = ((days - 719468) % 7 + 7 + 4) % 7;
    return date_reading{uint16_t(year), uint8_t(month), uint8_t(day), uint8_t(weekday)};
}

uint64_t ticks_since_start()
{
    const clock_state& s = state();
    // The sum is not negative: set_time_of_day places the origin so that it starts at a tick of
    // the wanted day, and time only grows from there. In 64 bits the product below would overflow
    // after some 179 days.
    const unsigned __int128 us = (unsigned __int128)(s.tick_origin_us + int64_t(s.now_us));
    return uint64_t(us * PIT_HZ / (TICK_DIVISOR * US_PER_SECOND));
}

uint64_t day_index() { return ticks_since_start() / BIOS_TICKS_PER_DAY; }

uint64_t tick_counter()
{
    const uint64_t ticks = ticks_since_start();
    return state().mode == midnight::WRAPS ? ticks % BIOS_TICKS_PER_DAY : ticks;
}

int64_t current_date_days()
{
    const clock_state& s = state();
    // When the count runs on past midnight, the date stands still.
    if (s.mode == midnight::RUNS_ON)
        return s.date_base_days;
    return s.date_base_days + int64_t(day_index() - s.date_base_index);
}

// Makes days the date of the present day index. Callers that change the origin or the mode read
// the date before the change and call this after it.
void keep_date_from_here(int64_t days)
{
    state().date_base_days = days;
    state().date_base_index = day_index();
}

void notify_listeners()
{
    clock_state& s = state();
    if (s.listeners.empty())
        return;
    s.notifying = true;
    // Index loop: a listener may add another one.
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        // A copy, because a listener that adds another can move the vector's storage during the
        // call.
        const listener l = s.listeners[i];
        if (l.fn)
            l.fn(l.context, s.now_us);
    }
    s.notifying = false;
    // Listeners removed during the loop were only set to null, which kept the indexes steady; they
    // are dropped now.
    if (s.listener_removed) {
        s.listener_removed = false;
        s.listeners.erase(std::remove_if(s.listeners.begin(), s.listeners.end(),
                                         [](const listener& l) { return l.fn == nullptr; }),
                          s.listeners.end());
    }
}

bool has_listeners() { return !state().listeners.empty(); }

// The earliest event due by `by_us`, or events.end().
std::vector<event>::iterator next_event(uint64_t by_us)
{
    auto& events = state().events;
    auto best = events.end();
    for (auto it = events.begin(); it != events.end(); ++it) {
        if (it->at_us > by_us)
            continue;
        if (best == events.end() || it->at_us < best->at_us ||
            (it->at_us == best->at_us && it->order < best->order))
            best = it;
    }
    return best;
}

// The destructor clears the flag even when an event or listener throws; otherwise every later
// advance would be taken for a nested one.
struct advancing_flag {
    advancing_flag() { state().advancing = true; }
    ~advancing_flag() { state().advancing = false; }
};

// Each pass runs one due event or moves time to the end of a step. From 0 to 100 with a step of 30
// and an event at 45, the listeners are called at 30, 45, 75 and 100.
void run_until(uint64_t target_us)
{
    clock_state& s = state();
    advancing_flag flag;
    for (;;) {
        uint64_t step_end = target_us;
        if (s.listener_step_us != 0 && has_listeners())
            step_end = std::min(target_us, s.now_us + s.listener_step_us);
        auto due = s.events.empty() ? s.events.end() : next_event(step_end);
        if (due != s.events.end()) {
            // Copied and erased before the call, since the event may schedule or cancel others and
            // so change the vector.
            const event e = *due;
            s.events.erase(due);
            // An overdue event runs at the present time; the clock is not set back.
            if (e.at_us > s.now_us)
                s.now_us = e.at_us;
            e.fn(e.context);
            notify_listeners();
            continue;
        }
        // A nested advance may already have carried time past this step.
        if (step_end > s.now_us)
            s.now_us = step_end;
        notify_listeners();
        if (s.now_us >= target_us)
            return;
    }
}

} // namespace

uint64_t now_us() { return state().now_us; }

void advance_to_us(uint64_t at_us)
{
    clock_state& s = state();
    if (s.advancing) {
        if (at_us > s.now_us)
            s.now_us = at_us;
        return;
    }
    // A moment in the past counts as now: time stays, but overdue events still run and the
    // listeners are told.
    if (at_us < s.now_us)
        at_us = s.now_us;
    // Everything up to the limit still happens before the throw. The maximum covers a limit set
    // below the present time.
    if (at_us > s.limit_us) {
        run_until(std::max(s.limit_us, s.now_us));
        throw time_limit_exceeded{s.limit_us};
    }
    run_until(at_us);
}

void advance_us(uint64_t us) { advance_to_us(state().now_us + us); }

void set_time_limit_us(uint64_t limit_us) { state().limit_us = limit_us; }

void set_time_of_day(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths)
{
    clock_state& s = state();
    const int64_t today = current_date_days();
    const uint64_t wanted = (uint64_t(hour) * 3600 + minute * 60 + second) * 100 + hundredths;
    // The first tick whose DOS reading is at least the wanted time, and the
    // first microsecond of that tick.
    const uint64_t tick = (wanted * PIT_HZ + 100 * TICK_DIVISOR - 1) / (100 * TICK_DIVISOR);
    // Both divisions round up. Noon is 4320000 hundredths, just after tick 786520, so tick 786521
    // is taken and the clock reads 12:00:00.05.
    const uint64_t tick_start_us = (tick * TICK_DIVISOR * US_PER_SECOND + PIT_HZ - 1) / PIT_HZ;
    // The origin may lie before the simulation start: only readings from now
    // on count, and they are never earlier than the wanted time.
    s.tick_origin_us = int64_t(tick_start_us) - int64_t(s.now_us);
    keep_date_from_here(today);
}

void set_midnight_behaviour(midnight m)
{
    const int64_t today = current_date_days();
    state().mode = m;
    keep_date_from_here(today);
}

void set_date(uint16_t year, uint8_t month, uint8_t day)
{
    keep_date_from_here(days_from_date(year, month, day));
}

clock_reading peek_dos_time()
{
    // A tick is about 5.49 hundredths, so ticks 1, 2 and 3 read as .05, .10 and .16.
    const uint64_t hundredths = tick_counter() * 100 * TICK_DIVISOR / PIT_HZ;
    return clock_reading{uint16_t(hundredths / 360000), uint8_t(hundredths / 6000 % 60),
                         uint8_t(hundredths / 100 % 60), uint8_t(hundredths % 100)};
}

clock_reading dos_time()
{
    // The cost is spent before the reading, so a loop that only polls the time still moves it on
    // and can meet the time limit.
    advance_us(state().dos_time_cost_us);
    return peek_dos_time();
}

date_reading dos_date() { return date_from_days(current_date_days()); }

uint32_t bios_ticks() { return uint32_t(tick_counter()); }

void set_dos_time_cost_us(uint64_t us) { state().dos_time_cost_us = us; }
uint64_t dos_time_cost_us() { return state().dos_time_cost_us; }

void add_time_listener(time_listener fn, void* context)
{
    state().listeners.push_back(listener{fn, context});
}

void remove_time_listener(time_listener fn, void* context)
{
    clock_state& s = state();
    for (listener& l : s.listeners) {
        // Removes the first matching pair only; one added twice has to be removed twice.
        if (l.fn == fn && l.context == context) {
            if (s.notifying) {
                l.fn = nullptr;
                s.listener_removed = true;
            } else {
                s.listeners.erase(s.listeners.begin() + (&l - s.listeners.data()));
            }
            return;
        }
    }
}

void set_listener_step_us(uint64_t us) { state().listener_step_us = us; }

uint32_t schedule_event_at_us(uint64_t at_us, time_event fn, void* context)
{
    clock_state& s = state();
    // Skips 0 when the counter wraps round.
    if (++s.last_event_id == 0)
        ++s.last_event_id;
    s.events.push_back(event{at_us, s.event_order++, s.last_event_id, fn, context});
    return s.last_event_id;
}

// An id that is unknown or whose event has begun to run matches nothing, and the call has no
// effect.
void cancel_event(uint32_t id)
{
    auto& events = state().events;
    events.erase(std::remove_if(events.begin(), events.end(), [id](const event& e) { return e.id == id; }),
                 events.end());
}

namespace parts {

// event_order and last_event_id are left running, so an id kept from before the reset does not
// match a new event.
void reset_clock()
{
    clock_state& s = state();
    s.now_us = 0;
    s.mode = midnight::WRAPS;
    s.limit_us = DEFAULT_TIME_LIMIT_US;
    s.dos_time_cost_us = DEFAULT_DOS_TIME_COST_US;
    s.listener_step_us = 0;
    s.listeners.clear();
    s.listener_removed = false;
    s.events.clear();
    s.tick_origin_us = 0;
    s.date_base_index = 0;
    s.date_base_days = days_from_date(1994, 2, 28);
    // Comes last because it reads the date through the base and origin set above and anchors it
    // again.
    set_time_of_day(12, 0, 0, 0);
}

} // namespace parts
} // namespace sim
