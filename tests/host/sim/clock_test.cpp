// The simulated clock: the DOS time in BIOS ticks, midnight, events and
// listeners, the time limit.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sim/pc.h"

namespace {

// Checks a simulated clock whose DOS time of day moves in BIOS ticks, while elapsed time since the
// reset is counted in microseconds. The tests set a time of day, push the clock on with the
// advance calls, then compare the DOS reading, the tick count and the elapsed time. Callbacks
// append to a log passed as an untyped pointer, so the order and moment of events and listeners
// can be compared as one list. The simulator's state is global, and the fixture resets it before
// each test.
constexpr uint64_t TICK_US = 54925;   // 65536 / 1193180 s, rounded down

class clock_test : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

uint32_t hundredths_of(const sim::clock_reading& r)
{
    // Gives one number that can be subtracted and compared: 23:59:59.94 is 86399 * 100 + 94 =
    // 8639994. An hour of 24 simply counts on past that.
    return ((r.hour * 60u + r.minute) * 60u + r.second) * 100u + r.hundredths;
}

TEST_F(clock_test, reads_the_time_that_was_set)
{
    struct { uint8_t h, m, s, hs; } cases[] = {{12, 0, 0, 0}, {0, 0, 0, 0}, {13, 45, 30, 50}, {23, 59, 59, 90}, {9, 4, 7, 3}};
    for (const auto& c : cases) {
        sim::set_time_of_day(c.h, c.m, c.s, c.hs);
        const uint32_t wanted = ((c.h * 60u + c.m) * 60u + c.s) * 100u + c.hs;
        const uint32_t got = hundredths_of(sim::peek_dos_time());
        EXPECT_GE(got, wanted) << int(c.h) << ":" << int(c.m);
        // A set time lands on a tick at or after it, never before. A tick is 5.49 hundredths,
        // hence the margin of 6.
        EXPECT_LT(got, wanted + 6) << int(c.h) << ":" << int(c.m);   // within one tick
    }
}

TEST_F(clock_test, moves_in_bios_ticks)
{
    sim::set_time_of_day(10, 0, 0);
    const uint32_t first_tick = sim::bios_ticks();
    std::vector<uint32_t> steps;
    uint32_t last = hundredths_of(sim::peek_dos_time());
    uint64_t last_change_us = sim::now_us();
    while (sim::now_us() < 10 * 1000000ull) {
        sim::advance_us(1000);
        const uint32_t now = hundredths_of(sim::peek_dos_time());
        if (now != last) {
            // The loop looks once per 1000 us, so a change may be noticed that much late. The
            // first interval counts from the moment the time was set, so setting it must also
            // start a new tick.
            EXPECT_NEAR(double(sim::now_us() - last_change_us), double(TICK_US), 1000.0);
            steps.push_back(now - last);
            last = now;
            last_change_us = sim::now_us();
        }
    }
    // 182 ticks in ten seconds, each 5 or 6 hundredths.
    EXPECT_NEAR(double(steps.size()), 182.0, 1.0);
    for (uint32_t step : steps)
        EXPECT_TRUE(step == 5 || step == 6) << step;
    // The tick counter must agree with the visible changes: a reading may neither skip a tick nor
    // change between two.
    EXPECT_EQ(sim::bios_ticks() - first_tick, steps.size());
}

TEST_F(clock_test, a_time_query_costs_a_little_and_a_peek_nothing)
{
    const uint64_t start = sim::now_us();
    sim::peek_dos_time();
    EXPECT_EQ(sim::now_us(), start);
    sim::dos_time();
    EXPECT_EQ(sim::now_us(), start + sim::DEFAULT_DOS_TIME_COST_US);
    sim::set_dos_time_cost_us(10000);
    sim::dos_time();
    // The new cost replaces the default for later calls only; the first query's cost stays in the
    // sum.
    EXPECT_EQ(sim::now_us(), start + sim::DEFAULT_DOS_TIME_COST_US + 10000);
}

TEST_F(clock_test, midnight_wraps_or_runs_on)
{
    struct {
        sim::midnight mode;
        uint16_t hour_after;
        uint8_t day_after;
        uint8_t weekday_after;
    } cases[] = {{sim::midnight::WRAPS, 0, 1, 2}, {sim::midnight::RUNS_ON, 24, 28, 1}};
    for (const auto& c : cases) {
        // The first case moves the date on to 1 March, so the second needs a fresh machine.
        sim::reset();
        sim::set_midnight_behaviour(c.mode);
        sim::set_time_of_day(23, 59, 59, 0);
        const sim::date_reading before = sim::dos_date();
        EXPECT_EQ(before.month, 2);
        EXPECT_EQ(before.day, 28);
        EXPECT_EQ(before.weekday, 1);    // 28 Feb 1994 was a Monday
        // Two seconds hold 36 whole ticks. 18 of them reach midnight and the other 18 make about
        // 0.99 s, so the second still reads 0.
        sim::advance_ms(2000);
        const sim::clock_reading t = sim::peek_dos_time();
        EXPECT_EQ(t.hour, c.hour_after);
        EXPECT_EQ(t.minute, 0);
        EXPECT_EQ(t.second, 0);
        const sim::date_reading after = sim::dos_date();
        EXPECT_EQ(after.day, c.day_after);
        EXPECT_EQ(after.month, c.day_after == 1 ? 3 : 2);
        EXPECT_EQ(after.weekday, c.weekday_after);
        EXPECT_EQ(after.year, 1994);
    }
}

TEST_F(clock_test, the_last_tick_of_the_day_reads_just_before_midnight)
{
    sim::set_time_of_day(23, 59, 59, 94);
    EXPECT_EQ(sim::bios_ticks(), sim::BIOS_TICKS_PER_DAY - 1);
    EXPECT_EQ(hundredths_of(sim::peek_dos_time()), 8639994u);
    // TICK_US is rounded down, so the extra microsecond makes sure that the tick is complete.
    sim::advance_us(TICK_US + 1);
    EXPECT_EQ(sim::bios_ticks(), 0u);
}

struct event_log {
    std::vector<std::pair<char, uint64_t>> seen;
};

// Event callbacks receive only their context and must ask the clock for the time; listeners are
// handed it.
void note_a(void* log) { static_cast<event_log*>(log)->seen.push_back({'a', sim::now_us()}); }
void note_b(void* log) { static_cast<event_log*>(log)->seen.push_back({'b', sim::now_us()}); }
void note_time(void* log, uint64_t now) { static_cast<event_log*>(log)->seen.push_back({'l', now}); }
void nested_advance(void*, uint64_t) { sim::advance_us(7); }

TEST_F(clock_test, events_run_in_time_order_at_their_moment)
{
    event_log log;
    // Scheduled out of order on purpose: the times decide, not the order of the calls.
    sim::schedule_event_at_us(3000, note_b, &log);
    sim::schedule_event_at_us(1000, note_a, &log);
    const uint32_t cancelled = sim::schedule_event_at_us(2000, note_a, &log);
    sim::cancel_event(cancelled);
    sim::add_time_listener(note_time, &log);
    sim::advance_us(5000);
    // The advance stops at 1000 and 3000, runs the event, then tells the listener. The cancelled
    // event leaves no stop at 2000, and the end of the advance is reported too.
    const std::vector<std::pair<char, uint64_t>> expected = {
        {'a', 1000}, {'l', 1000}, {'b', 3000}, {'l', 3000}, {'l', 5000}};
    EXPECT_EQ(log.seen, expected);
}

TEST_F(clock_test, listeners_hear_each_step_and_may_spend_time_themselves)
{
    event_log log;
    sim::add_time_listener(note_time, &log);
    sim::add_time_listener(nested_advance, nullptr);
    sim::set_listener_step_us(400);
    sim::advance_us(1000);
    // Each call of the second listener moves the time on by 7 us without
    // calling the listeners again.
    const std::vector<std::pair<char, uint64_t>> expected = {{'l', 400}, {'l', 807}, {'l', 1000}};
    EXPECT_EQ(log.seen, expected);
    EXPECT_EQ(sim::now_us(), 1007u);
    // A listener is identified by its function and context together, so both must match those it
    // was added with.
    sim::remove_time_listener(note_time, &log);
    sim::advance_us(1000);
    EXPECT_EQ(log.seen.size(), 3u);
}

TEST_F(clock_test, time_stops_at_the_limit)
{
    sim::set_time_limit_us(1000000);
    sim::advance_us(600000);
    // 600000 + 600000 would pass the limit, so the clock goes as far as 1000000 and then throws.
    EXPECT_THROW(sim::advance_us(600000), sim::time_limit_exceeded);
    EXPECT_EQ(sim::now_us(), 1000000u);
}

} // namespace
