// The command dialogue: echo, result forms, settings, registers, ERROR.
#include "modem_fixture.h"

namespace {

struct command_case {
    const char* input;      // everything the DTE types, on a fresh modem
    const char* expected;   // everything the modem answers
};

class command_replies : public ::testing::TestWithParam<command_case> {};

TEST_P(command_replies, answer_as_a_hayes_modem) {
    modem_bench bench("product 14400\n");
    EXPECT_EQ(bench.say(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    table, command_replies,
    ::testing::Values(
        command_case{"AT\r", "AT\r\r\nOK\r\n"},
        command_case{"at\r", "at\r\r\nOK\r\n"},
        // Text without AT is echoed and otherwise ignored.
        command_case{"hello\r", "hello\r"},
        command_case{"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
        // V0 numbers take effect for the line's own result.
        command_case{"ATE0 V0\rATK\r", "ATE0 V0\r0\r4\r"},
        command_case{"ATQ1\rAT\rATQ0\r", "ATQ1\rAT\rATQ0\r\r\nOK\r\n"},
        command_case{"ATI0\r", "ATI0\r\r\n14400\r\n\r\nOK\r\n"},
        command_case{"ATI\r", "ATI\r\r\n14400\r\n\r\nOK\r\n"},
        command_case{"ATV0I0\r", "ATV0I0\r14400\r\n0\r"},
        command_case{"ATS7=60 S7?\r", "ATS7=60 S7?\r\r\n060\r\n\r\nOK\r\n"},
        command_case{"ATS12?S3?\r", "ATS12?S3?\r\r\n050\r\n\r\n013\r\n\r\nOK\r\n"},
        command_case{"ATS95=44\rATS95?\r", "ATS95=44\r\r\nOK\r\nATS95?\r\r\n044\r\n\r\nOK\r\n"},
        // The built-in table's initialisation strings.
        command_case{"AT E1 S7=60 S11=55 X4 V1 &D2 S0=0\r", "AT E1 S7=60 S11=55 X4 V1 &D2 S0=0\r\r\nOK\r\n"},
        command_case{"AT &F &C1 &D2\r", "AT &F &C1 &D2\r\r\nOK\r\n"},
        command_case{"AT &F0 &C1 &D2 S95=44\r", "AT &F0 &C1 &D2 S95=44\r\r\nOK\r\n"},
        // Backspace edits the line; A/ repeats the last one at once.
        command_case{"ATX\bE0\rAT\r", "ATX\bE0\r\r\nOK\r\n\r\nOK\r\n"},
        command_case{"ATS0=2\rA/", "ATS0=2\r\r\nOK\r\nA/\r\nOK\r\n"},
        // ATZ brings back the stored profile, &W stores one.
        command_case{"ATE0\rATZ\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
        command_case{"ATE0&W\rATZ\rAT\r", "ATE0&W\r\r\nOK\r\n\r\nOK\r\n\r\nOK\r\n"},
        command_case{"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
        // Malformed commands.
        command_case{"ATK\r", "ATK\r\r\nERROR\r\n"},
        command_case{"ATE2\r", "ATE2\r\r\nERROR\r\n"},
        command_case{"ATX5\r", "ATX5\r\r\nERROR\r\n"},
        command_case{"ATS7=256\r", "ATS7=256\r\r\nERROR\r\n"},
        command_case{"ATS7=\r", "ATS7=\r\r\nERROR\r\n"},
        command_case{"ATS256?\r", "ATS256?\r\r\nERROR\r\n"},
        command_case{"ATS=5\r", "ATS=5\r\r\nERROR\r\n"},
        command_case{"AT&\r", "AT&\r\r\nERROR\r\n"},
        command_case{"AT&Z\r", "AT&Z\r\r\nERROR\r\n"},
        command_case{"ATI1\r", "ATI1\r\r\nERROR\r\n"},
        // Commands before the error are applied.
        command_case{"ATE0 K\rAT\r", "ATE0 K\r\r\nERROR\r\n\r\nOK\r\n"}));

TEST(command_line, too_long_a_line_gives_error) {
    modem_bench bench;
    std::string line = "AT" + std::string(300, 'E') + "\r";
    std::string reply = bench.say(line);
    EXPECT_EQ(reply.substr(reply.size() - 9), "\r\nERROR\r\n");
}

TEST(command_line, factory_reset_keeps_scenario_defaults) {
    modem_bench bench("defaults E0 &C1\n");
    EXPECT_EQ(bench.say("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(bench.say("ATE1\r"), "\r\nOK\r\n");
    EXPECT_EQ(bench.say("AT&F\r"), "AT&F\r\r\nOK\r\n");
    EXPECT_EQ(bench.say("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(bench.modem->settings().dcd_mode, modemsim::DCD_FOLLOWS_CARRIER);
}

TEST(command_line, powered_off_modem_says_nothing) {
    modem_bench bench("power off\nnumber 1\n attempt CONNECT 2400\n");
    EXPECT_EQ(bench.say("AT\rATDT1\r"), "");
    EXPECT_EQ(bench.wait(10000), "");
    EXPECT_FALSE(bench.modem->cd());
}

} // namespace
