// Reading scenario files: a full one, and the messages for bad ones.
#include "scenario.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace modemsim;

TEST(scenario_file, reads_every_setting) {
    const char text[] =
        "# a comment\n"
        "\n"
        "product 14400FX\n"
        "defaults &C1 &D2 x4\n"
        "number 555-0142\n"
        "  attempt BUSY\n"
        "  attempt after 1.25 no carrier\n"
        "  attempt after 0 CONNECT 14400/LAPM\n"
        "  progress RINGING\n"
        "  protocol LAP-M\n"
        "  compression V.42BIS\n"
        "  greeting after 2 \"Welcome\\r\\n\\\"BBS\\\"\\x07\"\n"
        "  echo on\n"
        "  hangup after 30\n"
        "number *\n"
        "  attempt SILENCE\n"
        "ring-in after 5 rings 2\n"
        "  answer CONNECT 2400\n"
        "  greeting Hi there\n";
    scenario s;
    std::string error;
    ASSERT_TRUE(parse_scenario(text, "x.scn", s, error)) << error;
    EXPECT_EQ(s.product_code, "14400FX");
    EXPECT_EQ(s.defaults, "&C1 &D2 x4");
    ASSERT_EQ(s.numbers.size(), 2u);
    // A reference into the vector, valid while s.numbers does not grow.
    const number_block& b = s.numbers[0];
    // Stored as digits alone, so a dialled number can match whatever its punctuation.
    EXPECT_EQ(b.number, "5550142");
    ASSERT_EQ(b.attempts.size(), 3u);
    EXPECT_EQ(b.attempts[0].result, call_result::BUSY);
    // This attempt has no "after", which gives 2000 ms, whereas a written 0 stays 0, as the third
    // attempt shows.
    EXPECT_EQ(b.attempts[0].delay_ms, 2000u);
    // Results are recognised in lower case as well.
    EXPECT_EQ(b.attempts[1].result, call_result::NO_CARRIER);
    EXPECT_EQ(b.attempts[1].delay_ms, 1250u);
    // Holds the text after the word CONNECT, without the word itself.
    EXPECT_EQ(b.attempts[2].connect_text, "14400/LAPM");
    EXPECT_EQ(b.attempts[2].delay_ms, 0u);
    EXPECT_EQ(b.remote.progress, std::vector<std::string>{"RINGING"});
    EXPECT_EQ(b.remote.protocol, "LAP-M");
    EXPECT_EQ(b.remote.compression, "V.42BIS");
    // \x07 in the file and \a here are the same byte. The inner quotes need a backslash there so
    // as not to end the text.
    EXPECT_EQ(b.remote.greeting, "Welcome\r\n\"BBS\"\a");
    EXPECT_EQ(b.remote.greeting_delay_ms, 2000u);
    EXPECT_TRUE(b.remote.echo);
    EXPECT_EQ(b.remote.hangup_after_ms, 30000u);
    // The lookup goes by digits, so this string comes down to 5550142. The result points into
    // s.numbers and must not be kept across a change to that vector.
    EXPECT_EQ(s.block_for("ATDT (555) 0142"), &s.numbers[0]);
    // No block has the number 123, so the * block takes it.
    EXPECT_EQ(s.block_for("123"), &s.numbers[1]);
    ASSERT_EQ(s.ring_ins.size(), 1u);
    EXPECT_EQ(s.ring_ins[0].after_ms, 5000u);
    EXPECT_EQ(s.ring_ins[0].rings, 2u);
    // The ring-in line has no "every", which gives 6 s.
    EXPECT_EQ(s.ring_ins[0].every_ms, 6000u);
    EXPECT_EQ(s.ring_ins[0].remote.greeting, "Hi there");
}

// Every text takes quotes (which keep blanks at its ends) and escapes, as
// the greeting does; unquoted, the escapes work too.
TEST(scenario_file, texts_take_quotes_and_escapes) {
    // Backslashes are doubled for C++: the four in the compression line are two in the file and
    // one in the parsed value. \\x21 reaches the parser as an escape and becomes an exclamation
    // mark.
    const char text[] =
        "product \"  2400 \\\"Z\\\" \"\n"
        "number 1\n"
        "  attempt CONNECT\n"
        "  progress \"RINGING \"\n"
        "  progress DIAL\\tTONE\\x21\n"
        "  protocol \" LAP-M\\r\"\n"
        "  compression V.42\\\\BIS\n"
        "ring-in after 5 rings 1\n"
        "  protocol \"\"\n"
        "  compression \"MNP 5 \"\n";
    scenario s;
    std::string error;
    ASSERT_TRUE(parse_scenario(text, "x.scn", s, error)) << error;
    EXPECT_EQ(s.product_code, "  2400 \"Z\" ");
    const remote_end& r = s.numbers[0].remote;
    // Repeated progress lines add up to a list in file order.
    EXPECT_EQ(r.progress, (std::vector<std::string>{"RINGING ", "DIAL\tTONE!"}));
    EXPECT_EQ(r.protocol, " LAP-M\r");
    EXPECT_EQ(r.compression, "V.42\\BIS");
    // Empty quotes are accepted and give an empty text, not an error.
    EXPECT_EQ(s.ring_ins[0].remote.protocol, "");
    EXPECT_EQ(s.ring_ins[0].remote.compression, "MNP 5 ");
}

struct bad_case {
    const char* text;
    const char* error;
};

class bad_scenario : public ::testing::TestWithParam<bad_case> {};

// The whole message is compared, so a change of wording in the parser has to be made in the table
// too.
TEST_P(bad_scenario, is_refused_with_the_line_number) {
    scenario s;
    std::string error;
    EXPECT_FALSE(parse_scenario(GetParam().text, "calls.scn", s, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    table, bad_scenario,
    ::testing::Values(
        bad_case{"product 2400\nfrobnicate 3\n", "calls.scn:2: unknown keyword 'frobnicate'"},
        bad_case{"attempt BUSY\n", "calls.scn:1: attempt outside a number block"},
        bad_case{"number 1\n attempt BUZY\n",
                 "calls.scn:2: unknown result 'BUZY' (CONNECT, BUSY, NO CARRIER, NO DIALTONE, "
                 "NO ANSWER, SILENCE)"},
        bad_case{"number 1\n attempt after -1 BUSY\n",
                 "calls.scn:2: bad delay '-1' (seconds, 0 to 86400)"},
        bad_case{"number 1\n attempt after\n", "calls.scn:2: bad delay '' (seconds, 0 to 86400)"},
        bad_case{"number 1\n attempt after 2\n", "calls.scn:2: missing result"},
        bad_case{"number 1\n attempt BUSY\n greeting \"open\n", "calls.scn:3: missing closing quote"},
        bad_case{"number 1\n attempt BUSY\n greeting a\\qb\n", "calls.scn:3: unknown escape \\q"},
        bad_case{"number 1\n attempt BUSY\n greeting a\\x4\n", "calls.scn:3: \\x needs two hex digits"},
        bad_case{"product \"2400\n", "calls.scn:1: missing closing quote"},
        bad_case{"number 1\n attempt BUSY\n progress RING\\\n", "calls.scn:3: text ends in a lone backslash"},
        bad_case{"number 1\n attempt BUSY\n protocol LAP\\q\n", "calls.scn:3: unknown escape \\q"},
        bad_case{"ring-in after 1 rings 1\n compression \\xZ1\n", "calls.scn:2: \\x needs two hex digits"},
        bad_case{"number 1\n attempt BUSY\n echo maybe\n", "calls.scn:3: echo takes on or off"},
        bad_case{"number 1\n attempt BUSY\n hangup 30\n", "calls.scn:3: hangup takes: after <seconds>"},
        bad_case{"number 1\n attempt BUSY\nnumber 1\n", "calls.scn:3: number 1 given twice"},
        bad_case{"number abc\n", "calls.scn:1: number needs digits or *"},
        bad_case{"number 1\n", "calls.scn: number 1 has no attempt line"},
        bad_case{"defaults E1 D5551234\n", "calls.scn:1: defaults: not a setting command at 'D5551234'"},
        bad_case{"defaults S7=300\n", "calls.scn:1: defaults: not a setting command at 'S7=300'"},
        bad_case{"ring-in after 5\n",
                 "calls.scn:1: ring-in takes: after <seconds> rings <1..255> [every <seconds, 2.5 or more>]"},
        bad_case{"ring-in after 5 rings 2 every 1\n",
                 "calls.scn:1: ring-in takes: after <seconds> rings <1..255> [every <seconds, 2.5 or more>]"},
        bad_case{"ring-in after 5 rings 2\n attempt BUSY\n", "calls.scn:2: attempt outside a number block"},
        bad_case{"power maybe\n", "calls.scn:1: power takes on or off"}));

// Nothing could be read, so the message has the path and no line number.
TEST(scenario_file, missing_file_is_named) {
    scenario s;
    std::string error;
    EXPECT_FALSE(load_scenario_file("/nonexistent/calls.scn", s, error));
    EXPECT_EQ(error, "/nonexistent/calls.scn: cannot read");
}

} // namespace
