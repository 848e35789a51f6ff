// rara's wait: when it ends, the keys it takes, and its screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/clock.h"
#include "sim/keyboard.h"
#include "sim/process.h"
#include "sim/screen.h"
#include "sim/pc.h"
#include "sim/vectors.h"
#include "wait/rara.h"

namespace {

constexpr uint64_t US_PER_SECOND = 1000000;
constexpr uint64_t TICK_US = 54925;
constexpr uint8_t KEY_CTRL_C = 3;
constexpr uint8_t CTRL_C_VECTOR = 0x23;
const std::string COMPLETED = "Quorvane/RARA completed successfully...\r\n";
const std::string CANCELLED = "Quorvane/RARA cancelled with ESCape...\r\n";

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The eight characters of the clock cell by cell, from video memory.
std::string clock_in(uint16_t segment, std::string* attributes)
{
    const uint8_t* memory = sim::video_memory_at(segment);
    const size_t offset = 6 * 160 + 15 * 2;   // row 7, column 16
    std::string text;
    for (size_t i = 0; i < 8; ++i) {
        text += char(memory[offset + 2 * i]);
        *attributes += char(memory[offset + 2 * i + 1]);
    }
    return text;
}

// A fresh machine whose time runs out after two minutes, so that a wait that
// misses its end fails quickly.
void fresh_machine()
{
    sim::reset();
    sim::set_time_limit_us(120 * US_PER_SECOND);
}

class RaraWait : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }

    sim::program_result run(std::vector<std::string> args)
    {
        const uint64_t start = sim::now_us();
        sim::program_result result = sim::run_program(rara_main, std::move(args));
        waited_us = sim::now_us() - start;
        return result;
    }

    uint64_t waited_us = 0;
};

TEST_F(RaraWait, StartWithinTheTargetMinuteEndsAtOnce)
{
    sim::set_time_of_day(10, 5, 59, 50);
    const sim::program_result result = run({"10:05AM"});

    EXPECT_EQ(rara::EXIT_COMPLETED, result.exit_code);
    EXPECT_TRUE(ends_with(result.err, COMPLETED)) << result.err;
    EXPECT_LT(waited_us, TICK_US);
}

// The day has no date in it: a minute late is nearly a day early.
TEST_F(RaraWait, StartAMinuteAfterTheTargetWaitsUntilTheNextDay)
{
    sim::set_time_limit_us(25ull * 3600 * US_PER_SECOND);
    sim::set_dos_time_cost_us(500000);   // fewer passes through the loop
    sim::set_time_of_day(10, 6, 0);
    const sim::program_result result = run({"10:05", "AM"});

    EXPECT_EQ(rara::EXIT_COMPLETED, result.exit_code);
    const uint64_t day_less_a_minute = (24 * 60 - 1) * 60 * US_PER_SECOND;
    EXPECT_GE(waited_us, day_less_a_minute - TICK_US);
    EXPECT_LT(waited_us, day_less_a_minute + US_PER_SECOND);
    EXPECT_EQ(10, sim::peek_dos_time().hour);
    EXPECT_EQ(5, sim::peek_dos_time().minute);
}

// A DOS clock that counts on past midnight (24:00:00 and later) still ends
// a wait for midnight, and the clock shows the hour within the day.
TEST_F(RaraWait, MidnightIsReachedWhenTheDosClockRunsOnPast24)
{
    sim::set_midnight_behaviour(sim::midnight::RUNS_ON);
    sim::set_time_of_day(23, 59, 50);
    const sim::program_result result = run({"MIDNIGHT"});

    EXPECT_EQ(rara::EXIT_COMPLETED, result.exit_code);
    EXPECT_EQ(24, sim::peek_dos_time().hour);
    EXPECT_EQ(" 0:00:00", sim::screen_row(7).substr(15, 8));
}

struct key_case {
    const char* what;
    void (*type)();
    int exit_code;
    const std::string* message;
    uint64_t ends_after_us;       // the wait ends this long after the start
};

// Target 10 seconds after the start: a cancel ends the wait at the ESC or
// Ctrl-C, a swallowed key leaves it to run its course. However it ends, the
// Ctrl-C vector is back as it was.
TEST_F(RaraWait, CancelKeysEndTheWaitAndOtherKeysAreSwallowed)
{
    const key_case cases[] = {
        {"ESC", [] { sim::type_key(sim::KEY_ESC, 3000); }, rara::EXIT_CANCELLED, &CANCELLED, 3 * US_PER_SECOND},
        {"letter, then ESC", [] { sim::type_keys("x", 1000); sim::type_key(sim::KEY_ESC, 4000); },
         rara::EXIT_CANCELLED, &CANCELLED, 4 * US_PER_SECOND},
        // DOS takes Ctrl-C out in its key poll and issues INT 23h.
        {"Ctrl-C", [] { sim::type_key(KEY_CTRL_C, 3000); }, rara::EXIT_CANCELLED, &CANCELLED, 3 * US_PER_SECOND},
        {"letter, then Ctrl-C", [] { sim::type_keys("x", 1000); sim::type_key(KEY_CTRL_C, 4000); },
         rara::EXIT_CANCELLED, &CANCELLED, 4 * US_PER_SECOND},
        {"letters and Enter", [] { sim::type_keys("ab\r", 1000, 500); }, rara::EXIT_COMPLETED, &COMPLETED,
         10 * US_PER_SECOND},
        // Alt+] arrives as 0 then 1Bh, which is no ESC; Ctrl-2 as 0 then 03h,
        // which is no Ctrl-C.
        {"extended key with scan code 27", [] { sim::type_extended_key(0x1B, 1000); }, rara::EXIT_COMPLETED,
         &COMPLETED, 10 * US_PER_SECOND},
        {"extended key with scan code 3", [] { sim::type_extended_key(KEY_CTRL_C, 1000); },
         rara::EXIT_COMPLETED, &COMPLETED, 10 * US_PER_SECOND},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        sim::set_time_of_day(8, 59, 50);
        c.type();

        const sim::program_result result = run({"9:00AM"});

        EXPECT_EQ(c.exit_code, result.exit_code);
        EXPECT_TRUE(ends_with(result.err, *c.message)) << result.err;
        EXPECT_EQ(0u, sim::keys_not_read());
        EXPECT_GE(waited_us, c.ends_after_us - TICK_US);
        EXPECT_LT(waited_us, c.ends_after_us + TICK_US);
        EXPECT_EQ(c.message->substr(0, c.message->size() - 2), sim::screen_lines()[15]);
        EXPECT_EQ(18, sim::cursor_row());
        EXPECT_EQ(1, sim::cursor_column());
        EXPECT_EQ(sim::bios_vector(CTRL_C_VECTOR), sim::vector(CTRL_C_VECTOR));
    }
}

// Standard output and standard error both on the screen: the banner on the
// cleared screen, the time lines, the running clock over the start value.
TEST_F(RaraWait, ScreenShowsBannerTimesAndRunningClock)
{
    uint8_t* shown = sim::video_memory();
    for (size_t i = 0; i < sim::VIDEO_MEMORY_BYTES; i += 2) {
        shown[i] = '#';
        shown[i + 1] = 0x1E;
    }
    sim::set_time_of_day(21, 29, 57, 50);
    const sim::program_result result = run({"9:30", "PM"});
    ASSERT_EQ(rara::EXIT_COMPLETED, result.exit_code);

    const std::vector<std::string> lines = sim::screen_lines();
    const std::vector<std::string> expected = {
        "",
        "Quorvane/RARA for file transfers   Version 2.00   Compiled Feb 28 1994",
        lines[2],   // the maker's notice
        "",
        "",
        " Time started: 21:29:57",
        " Current time: 21:30:00",
        "",
        "Waiting until: 21:30:00  [  9:30 PM ]",
        "",
        "Press ESCape to cancel Quorvane/RARA...",
        "", "", "", "",
        "Quorvane/RARA completed successfully...",
        "", "", "", "", "", "", "", "", "",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_FALSE(lines[2].empty());
    for (int row = 1; row <= sim::SCREEN_ROWS; ++row)
        for (int column = 1; column <= sim::SCREEN_COLUMNS; ++column)
            ASSERT_EQ(sim::NORMAL_ATTRIBUTE, sim::attribute_at(row, column)) << row << "," << column;
    EXPECT_EQ(18, sim::cursor_row());
    EXPECT_EQ(1, sim::cursor_column());
}

struct adapter_case {
    uint8_t mode;
    uint16_t clock_segment, other_segment;
};

TEST_F(RaraWait, ClockGoesToTheAdaptersVideoMemory)
{
    const adapter_case cases[] = {
        {sim::VIDEO_MODE_MONO_TEXT, sim::MONO_TEXT_SEGMENT, sim::COLOUR_TEXT_SEGMENT},
        {sim::VIDEO_MODE_MONO_TEXT | sim::VIDEO_MODE_KEEP_MEMORY, sim::MONO_TEXT_SEGMENT,
         sim::COLOUR_TEXT_SEGMENT},
        {sim::VIDEO_MODE_COLOUR_TEXT, sim::COLOUR_TEXT_SEGMENT, sim::MONO_TEXT_SEGMENT},
        {sim::VIDEO_MODE_COLOUR_TEXT | sim::VIDEO_MODE_KEEP_MEMORY, sim::COLOUR_TEXT_SEGMENT,
         sim::MONO_TEXT_SEGMENT},
    };
    for (const adapter_case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        fresh_machine();
        sim::set_video_mode(c.mode);
        sim::set_time_of_day(6, 59, 58);

        const sim::program_result result = run({"7AM"});

        ASSERT_EQ(rara::EXIT_COMPLETED, result.exit_code);
        std::string attributes;
        EXPECT_EQ(" 7:00:00", clock_in(c.clock_segment, &attributes));
        EXPECT_EQ(std::string(8, '\x07'), attributes);
        std::string other_attributes;
        EXPECT_EQ(std::string::npos, clock_in(c.other_segment, &other_attributes).find(':'));
    }
}

} // namespace
