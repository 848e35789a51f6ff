// How rara reads its time of day: the target it waits for, the line that
// shows it, and the refusals with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/clock.h"
#include "sim/process.h"
#include "sim/pc.h"
#include "wait/rara.h"

namespace {

// Written with bare LF; dos_text adds the CRs before the comparison. The refusal test wants this
// text as the very tail of standard error, so nothing may be printed there after it.
const std::string EXAMPLES =
    "\nQuorvane/RARA Examples:\n\n"
    "9:00AM <or> 9:00 AM <or> 9AM = Morning\n"
    "7:00PM <or> 7:00 PM <or> 7PM = Afternoon/Evening\n"
    "\n12:00NOON <or> 12:00 NOON <or> NOON = Noon\n"
    "12:00MIDNIGHT <or> 12:00 MID <or> MIDNIGHT = Midnight"
    "\n\nCheck out the RARA.DOC manual for more information.\n\n";
// Only the opening of the banner: the refusal test looks for it at position 0 and leaves open what
// follows.
const std::string BANNER_START =
    "\nQuorvane/RARA for file transfers   Version 2.00   Compiled Feb 28 1994\n";

// Text as it reaches a standard handle: the runtime writes LF as CR LF.
std::string dos_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // A CR goes in before each LF without a look at the character before, so the input must
        // hold bare LFs: "\r\n" would become "\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    // The size test has to come first. With a tail longer than the text the subtraction would wrap
    // around and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A fresh machine whose time runs out after two minutes, so that a wait for
// the wrong minute fails quickly.
void fresh_machine()
{
    sim::reset();
    sim::set_time_limit_us(120ull * 1000000);
    sim::set_dos_time_cost_us(5000);   // fewer passes through the loop
}

class RaraArguments : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }
};

struct accepted_case {
    std::vector<std::string> args;
    // On the 24-hour clock. The start is worked out from it, and the clock must show it at the
    // end.
    int target_hour, target_minute;
    const char* waiting_line;
};

// Each run starts 20 seconds before the expected target, so a run that
// waits for any other minute ends at the wrong time of day.
TEST_F(RaraArguments, AcceptedTimesWaitForTheirTarget)
{
    // Several rows pin readings that surprise: 12:15AM stays at 12:15 while 0:15AM is just after
    // midnight, NOON overrides the 7:45 before it, and in 9AM PM the second argument decides,
    // giving 21:00. The \x01 literal is split because the hex escape would otherwise take in the
    // 7.
    const accepted_case cases[] = {
        {{"9:30PM"}, 21, 30, "Waiting until: 21:30:00  [  9:30 PM ]"},
        {{"9:30", "pm"}, 21, 30, "Waiting until: 21:30:00  [  9:30 PM ]"},
        {{"NOON"}, 12, 0, "Waiting until: 12:00:00  [ 12:00 NOON ]"},
        {{"MID"}, 0, 0, "Waiting until:  0:00:00  [ 12:00 MIDNIGHT ]"},
        {{"12:00MIDNIGHT"}, 0, 0, "Waiting until:  0:00:00  [ 12:00 MIDNIGHT ]"},
        {{"7:45", "NOON"}, 12, 0, "Waiting until: 12:00:00  [ 12:00 NOON ]"},
        {{"12:15AM"}, 12, 15, "Waiting until: 12:15:00  [ 12:15 AM ]"},
        {{"0:15AM"}, 0, 15, "Waiting until:  0:15:00  [  0:15 AM ]"},
        {{"12:40PM"}, 12, 40, "Waiting until: 12:40:00  [ 12:40 PM ]"},
        {{"9AM", "PM"}, 21, 0, "Waiting until: 21:00:00  [  9:00 PM ]"},
        {{"9:30PM", "tonight"}, 21, 30, "Waiting until: 21:30:00  [  9:30 PM ]"},
        {{"9:00XM"}, 0, 0, "Waiting until:  0:00:00  [ 12:00 MIDNIGHT ]"},
        {{"x:30PM"}, 12, 30, "Waiting until: 12:30:00  [  0:30 PM ]"},
        {{"9:30:45AM"}, 9, 30, "Waiting until:  9:30:00  [  9:30 AM ]"},
        {{"9.30AM"}, 9, 0, "Waiting until:  9:00:00  [  9:00 AM ]"},
        {{"\x01" "7:5", "a", "ignored"}, 7, 5, "Waiting until:  7:05:00  [  7:05 AM ]"},
    };
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // SetUp serves only the first case; each later one needs a new machine because the run
        // before it has used up simulated time.
        fresh_machine();
        // Adding a day before taking off the 20 seconds keeps the value positive. For midnight, 0
        // + 86400 - 20 = 86380, which is 23:59:40 the evening before; for 21:30 the remainder is
        // 77380, or 21:29:40.
        const int start = (c.target_hour * 3600 + c.target_minute * 60 + 86400 - 20) % 86400;
        sim::set_time_of_day(uint8_t(start / 3600), uint8_t(start / 60 % 60), uint8_t(start % 60));

        const sim::program_result result = sim::run_program(rara_main, c.args);

        EXPECT_EQ(rara::EXIT_COMPLETED, result.exit_code);
        // The line breaks around the expected line make it match as a whole line, so extra text at
        // either end of it fails.
        EXPECT_NE(std::string::npos, result.out.find(dos_text(std::string("\n") + c.waiting_line + "\n\n")))
            << result.out;
        const sim::clock_reading end = sim::peek_dos_time();
        EXPECT_EQ(c.target_hour, end.hour);
        EXPECT_EQ(c.target_minute, end.minute);
        // Second 0 shows that the wait ended as the target minute began, not somewhere inside it.
        EXPECT_EQ(0, end.second);
    }
}

struct refused_case {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(RaraArguments, RefusedTimesSayWhyAndEndWithCode1)
{
    // 13:60 also has a bad minute and no AM or PM, yet the hour is what gets reported. 65545 is
    // 65536 + 9 and 65584 is 65536 + 48: cut to 16 bits they would pass as 9 and 48, so these rows
    // show that the range check sees the full number.
    const refused_case cases[] = {
        {{}, "\n\nOops:  Enter a valid TIME OF DAY\n"},
        {{"7"}, "\nOops: Please specify AM, PM, NOON or MIDNIGHT.\n"},
        {{"9:30", "x"}, "\nOops: Please specify AM, PM, NOON or MIDNIGHT.\n"},
        {{"13PM"}, "\nOops: re-enter a valid hour\n"},
        {{"-1AM"}, "\nOops: re-enter a valid hour\n"},
        {{"13:60"}, "\nOops: re-enter a valid hour\n"},
        {{"65545PM"}, "\nOops: re-enter a valid hour\n"},
        {{"9:60AM"}, "\nOops: re-enter a valid minute\n"},
        {{"9:-5AM"}, "\nOops: re-enter a valid minute\n"},
        {{"9:65584AM"}, "\nOops: re-enter a valid minute\n"},
    };
    for (const refused_case& c : cases) {
        // The first row has no arguments, and args[0] on an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        fresh_machine();

        const sim::program_result result = sim::run_program(rara_main, c.args);

        EXPECT_EQ(rara::EXIT_BAD_TIME, result.exit_code);
        // Standard output must hold the message and nothing else; the banner and the examples
        // belong to standard error.
        EXPECT_EQ(dos_text(c.message), result.out);
        EXPECT_EQ(0u, result.err.find(dos_text(BANNER_START))) << result.err;
        EXPECT_TRUE(ends_with(result.err, dos_text(EXAMPLES))) << result.err;
        // On the screen the message comes before the examples.
        const std::vector<std::string> lines = sim::screen_lines();
        // Searching backwards from position 0 can match only at the start of the line. The order
        // is checked on the screen because the two captured streams can't show which text came
        // first.
        const auto oops = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.rfind("Oops:", 0) == 0; });
        const auto examples = std::find(lines.begin(), lines.end(), "Quorvane/RARA Examples:");
        // If no line starts with Oops:, find_if gives the end, whose index is not below that of
        // the examples, so this fails as well.
        EXPECT_LT(oops - lines.begin(), examples - lines.begin());
    }
}

} // namespace
