// The timed waits: targets from minutes and from RARA lines, the wait loop
// with its walking status line, ESC, WAITFORCALL and -W.
#include "tests/host/script/script_fixture.h"

#include "dialer/script/timed_waits.h"

namespace {

using script_test::contains;
using script_test::count_of;
using script_test::dos_text;
using script_test::ends_with;
using script_test::ScriptTest;

constexpr uint64_t MS = 1000;

class TimedWaits : public ScriptTest {};

TEST_F(TimedWaits, TimeAfterMinutes)
{
    const struct { uint8_t hour, minute; int16_t minutes; const char* target; } cases[] = {
        {23, 58, 5, "00:03"},
        {10, 30, 61, "11:31"},
        {10, 0, 1, "10:01"},
        {0, 0, 99, "01:39"},
        {23, 59, 1, "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        sim::set_time_of_day(c.hour, c.minute, 30);
        EXPECT_STREQ(c.target, time_after_minutes(c.minutes));
    }
    // A DOS clock that counts on past midnight reads as the new day.
    sim::set_midnight_behaviour(sim::midnight::RUNS_ON);
    sim::set_time_of_day(23, 59, 0);
    sim::advance_ms(11 * 60 * MS);
    EXPECT_STREQ("00:15", time_after_minutes(5));
}

TEST_F(TimedWaits, TargetsOfRaraLines)
{
    const struct { const char* line; bool complete; const char* target; } cases[] = {
        {"RARA", true, "you tap ESC"},
        {"RARA 1", true, "you tap ESC"},        // shorter than 7
        {"RARANOW", true, "you tap ESC"},       // no blank: no time named
        {"RARA 23:30", true, "23:30 "},         // short form: five characters and a blank
        {"RARA  9:30", false, ""},
        {"RARA 9:30", false, ""},               // too short for the short form
        {"RARA  23:30", true, "23:30"},         // long form: one blank skipped
        {"RARA 09:30:00", true, "09:30:00"},
        {"RARA 9:30 pm", true, "09:30 pm"},
        {"WAITFORCALL 9:30", true, "09:30"},
        {"WAITFORCALL 06:00", true, "06:00"},
        {"WAITFORCALL    9", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char target[RARA_TARGET_SIZE];
        EXPECT_EQ(c.complete, rara_target(c.line, target));
        if (c.complete) {
            EXPECT_STREQ(c.target, target);
        }
    }
}

// RARA in a script: the status line, the end at the target minute, the
// cleared screen, and the default for a time too short.
TEST_F(TimedWaits, RaraWaitsUntilTheTargetMinute)
{
    const struct {
        const char* line;
        uint8_t hour, minute, second;
        const char* status;          // the status line of the first pass, behind its newline
        uint64_t lasts_ms;           // from the start of the run to its end, about
    } cases[] = {
        {"RARA 23:30", 23, 29, 50, "  Quorvane/DIAL   WAITing until 23:30  at 23:29:5", 10000},
        {"RARA 09:30:00", 9, 29, 55, "  Quorvane/DIAL   WAITing until 09:30:00 at 09:29:5", 5000},
        {"RARA 09:30 and then some", 9, 29, 55, "09:29:5", 5000},
        {"RARA 9:30", 23, 29, 50, "  Quorvane/DIAL   WAITing until 23:30 at 23:29:5", 10000},
    };
    std::string all_out, all_err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        sim::set_time_of_day(c.hour, c.minute, c.second);
        attach_modem();
        sim::program_result result = run_script(std::string(c.line) + "\nECHO after\n");
        EXPECT_EQ(0, result.exit_code);
        EXPECT_TRUE(contains(result.out, "\r\n" + std::string(c.status))) << result.out;
        EXPECT_GE(now_ms(), c.lasts_ms);
        EXPECT_LE(now_ms(), c.lasts_ms + 2500);
        // The screen was cleared when the wait ended.
        EXPECT_EQ(dos_text(" after\n"), result.out.substr(result.out.size() - 8));
        EXPECT_EQ(" after", sim::screen_lines()[0]);
        all_out += result.out;
        all_err += result.err;
    }
    EXPECT_EQ(dos_text("\n\t\a\aIncorrect time value.\t"), all_err);
    EXPECT_EQ(1u, count_of(all_out, "Using 23:30 as a default value."));
    EXPECT_TRUE(contains(all_out, "\r\n09:29:59  09:30 and then some\r\n")) << "a long target, no header";
    EXPECT_FALSE(contains(all_out, "WAITing until 09:30 and"));
}

// -W without minutes waits for the start of the hour, which comes round
// only after about a day; ESC ends it.
TEST_F(TimedWaits, OpenEndedTargets)
{
    const struct { uint8_t hour, minute; bool runs_on; const char* target; } cases[] = {
        {10, 30, false, "10:00"},
        {23, 15, false, "23:00"},
        {0, 30, false, "00:00"},
        {10, 0, false, "09:59"},   // 10:00 would match at once
        {0, 0, false, "23:59"},
        {0, 30, true, "00:00"},    // DOSBox's clock reading 24:30
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        TearDown();
        SetUp();
        if (c.runs_on) {
            sim::set_time_limit_us(uint64_t(3600) * 1000 * MS);
            sim::set_midnight_behaviour(sim::midnight::RUNS_ON);
            sim::set_time_of_day(23, 59, 59);
            sim::advance_ms((uint64_t(c.minute) * 60 + 1) * MS);
        } else {
            sim::set_time_of_day(c.hour, c.minute, 0);
        }
        attach_modem();
        sim::type_key(sim::KEY_ESC, now_ms() + 6000);
        sim::program_result result = sim::run_program(qvdial_main, {"-W"});
        EXPECT_EQ(0, result.exit_code);
        EXPECT_TRUE(contains(result.out, "WAITing until " + std::string(c.target) + " at ")) << result.out;
        EXPECT_EQ(0u, sim::keys_not_read());
    }
}

TEST_F(TimedWaits, MinutesOptionEndsAtItsMinute)
{
    sim::set_time_of_day(23, 58, 0);
    sim::set_dos_time_cost_us(500);
    attach_modem();
    sim::program_result result = sim::run_program(qvdial_main, {"-W5"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, "WAITing until 00:03  at 23:58:0")) << result.out;
    EXPECT_TRUE(contains(result.out, "WAITing until 00:03  at 00:03:0")) << "the last pass";
    EXPECT_GE(now_ms(), 5 * 60 * MS);
    EXPECT_LE(now_ms(), 5 * 60 * MS + 3000);
}

// One status line walks down the screen, a row per pass: the header on
// rows 3 to 23, the ESC hint on rows 24 and 25, then on row 2 of a cleared
// screen.
struct status_row { int row; bool hint; };

void snapshot(void* context)
{
    auto* seen = static_cast<std::vector<std::vector<status_row>>*>(context);
    std::vector<status_row> rows;
    const std::vector<std::string> lines = sim::screen_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (contains(lines[i], "WAITing until 10:00 at 10:30:"))
            rows.push_back({int(i) + 1, false});
        else if (lines[i] == "        ESCape cancels the wait, and Control-Break kills QVdial")
            rows.push_back({int(i) + 1, true});
    }
    seen->push_back(rows);
}

TEST_F(TimedWaits, StatusLineWalksDownTheScreen)
{
    sim::set_time_of_day(10, 30, 0);
    attach_modem();
    std::vector<std::vector<status_row>> seen;
    for (uint64_t at = 5000; at < 40000; at += 200)
        sim::schedule_event_at_us(at * MS, snapshot, &seen);
    sim::type_key(sim::KEY_ESC, 40000);
    EXPECT_EQ(0, sim::run_program(qvdial_main, {"-W"}).exit_code);

    std::vector<status_row> walk;
    for (const auto& rows : seen) {
        ASSERT_LE(rows.size(), 1u) << "one status line at a time";
        if (!rows.empty() && (walk.empty() || walk.back().row != rows[0].row))
            walk.push_back(rows[0]);
    }
    ASSERT_GE(walk.size(), 26u);
    for (size_t i = 1; i < walk.size(); ++i) {
        SCOPED_TRACE(walk[i].row);
        EXPECT_EQ(walk[i - 1].row == 25 ? 2 : walk[i - 1].row + 1, walk[i].row);
        EXPECT_EQ(walk[i].row < 3 || walk[i].row > 23, walk[i].hint);
    }
}

TEST_F(TimedWaits, WaitForCallWithATimeEndsThenOrAtACall)
{
    // No call: each pass is a call wait of a minute; the target minute that
    // went by during a pass ends the wait.
    sim::set_time_of_day(9, 29, 30);
    sim::set_dos_time_cost_us(1000);
    attach_modem();
    sim::program_result result = run_script("WAITFORCALL 9:30\nECHO after\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, "WAITing until a call or 09:30 at 09:29:3")) << result.out;
    EXPECT_EQ(1u, count_of(sent(), "ATS0=1\r"));
    EXPECT_LE(now_ms(), 65 * MS);
    EXPECT_EQ(0, call_watch);
    // The modem no longer answers by itself once the wait is over.
    EXPECT_TRUE(ends_with(sent(), "ATS0=1\rATS0=0\r")) << testing::PrintToString(sent());
    EXPECT_EQ(0, line->modem().settings().reg[modemsim::S_RINGS_TO_ANSWER]);

    // A call rings in and is answered; the script goes on.
    TearDown();
    SetUp();
    sim::set_time_of_day(6, 0, 30);
    attach_modem("ring-in after 70 rings 5 every 6\n");
    result = run_script("WAITFORCALL 06:30\nECHO answered\nHANGUP\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, "WAITing until a call or 06:30 at 06:00:3"));
    EXPECT_EQ(2u, count_of(sent(), "ATS0=1\r"));
    EXPECT_TRUE(contains(result.out, "answered"));
    EXPECT_LE(now_ms(), 95 * MS);
    // During the call no command goes to the modem; its hang-up sets S0 back.
    EXPECT_TRUE(ends_with(sent(), "ATS0=1\rATA\rAT\rATS0=0\r")) << testing::PrintToString(sent());
    EXPECT_EQ(0, line->modem().settings().reg[modemsim::S_RINGS_TO_ANSWER]);
}

// WAITFORCALL alone waits for a call without a time; a key gives up.
TEST_F(TimedWaits, WaitForCallAloneEndsByAKey)
{
    sim::set_time_of_day(14, 20, 0);
    sim::set_dos_time_cost_us(1000);
    attach_modem();
    sim::type_keys("x", 100 * MS);
    sim::program_result result = run_script("WAITFORCALL\nECHO after\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, "WAITing until a call or 14:00 at 14:20:0"));
    EXPECT_TRUE(contains(result.out, "after"));
    EXPECT_LE(now_ms(), 102 * MS);
    EXPECT_EQ(0, line->modem().settings().reg[modemsim::S_RINGS_TO_ANSWER]);
}

} // namespace
