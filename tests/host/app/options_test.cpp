// The command line, read through the settings and switches the start-up
// hands on. A setup file of COM2 at 1200 bit/s is present, so what no
// option gave comes visibly from it. No modem is on the line: a run ends
// with code 23 after the start-up, or in demonstration mode goes on (the
// terminal is left with ESC Q).
#include "tests/host/app/app_fixture.h"

#include "dialer/app/program_state.h"

namespace {

using app_test::QvdialTest;

struct option_case {
    std::vector<std::string> args;
    int32_t baud;
    int16_t port_index;
    int16_t wait_minutes;
    int16_t speed_given, port_given, quit;
    int16_t rara, demo, terminal, dial, script;
    const char* target;
};

constexpr int32_t SETUP_BAUD = 1200;
constexpr int16_t SETUP_INDEX = 1;   // COM2

const option_case CASES[] = {
    // args                              baud      port  wait B  P  Q  W  demo T  D  F  target
    {{"-B299"},                          2400,     SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B300"},                          300,      SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B"},                             2400,     SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B110000"},                       110000,   SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B115200"},                       115200,   SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B200000"},                       115200,   SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-B99999999999999999999"},         115200,   SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"/b19200"},                        19200,    SETUP_INDEX, 0, 1, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-P"},                             SETUP_BAUD, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-P0"},                            SETUP_BAUD, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-P1"},                            SETUP_BAUD, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-P4"},                            SETUP_BAUD, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-P5"},                            SETUP_BAUD, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-P9"},                            SETUP_BAUD, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
    {{"-W5"},                            SETUP_BAUD, SETUP_INDEX, 5, 0, 0, 0, 1, 0, 0, 0, 0, ""},
    {{"-W150"},                          SETUP_BAUD, SETUP_INDEX, 15, 0, 0, 0, 1, 0, 0, 0, 0, ""},
    {{"-W0"},                            SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 1, 0, 0, 0, 0, ""},
    {{"-WD"},                            SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 1, 1, 0, 0, 0, ""},
    {{"-wd15"},                          SETUP_BAUD, SETUP_INDEX, 15, 0, 0, 0, 1, 1, 0, 0, 0, ""},
    {{"-TD"},                            SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 1, 1, 0, 0, ""},
    {{"-td"},                            SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 1, 1, 0, 0, ""},
    {{"-T", "-Q"},                       SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 1, 0, 0, 1, 0, 0, ""},
    {{"-D555-0142"},                     SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 1, 0, "555-0142"},
    // DOS splits the command line at blanks: the second word ends the examination.
    {{"-D555", "0142", "-TD"},           SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 1, 0, "555"},
    {{"-D1234567890123456789012345678901234567890123"},
                                         SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                         "1234567890123456789012345678901234567890"},
    {{"-Dfirst", "-Fscript.scr"},        SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 1, 1, "script.scr"},
    // The script's name ends the examination.
    {{"-F", "script.scr", "-B2400"},     SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 0, 1, "script.scr"},
    {{"/fscript.scr", "-P3"},            SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 0, 1, "script.scr"},
    // The first argument that is no option ends it too.
    {{"QUIT", "-B2400", "-TD"},          SETUP_BAUD, SETUP_INDEX, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
    {{"-P3", "QUIT", "-B2400"},          SETUP_BAUD, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
};

class Options : public QvdialTest {};

TEST_F(Options, EachOptionReachesTheStartUpSettings)
{
    for (const option_case& c : CASES) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        sim::reset();
        sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(2, SETUP_BAUD));
        sim::write_file("C:\\SCRIPT.SCR", "QUIT\n");
        app_test::leave_terminal_later();

        sim::program_result result = run(c.args);

        EXPECT_EQ(c.demo ? 0 : 23, result.exit_code);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(c.baud, entry_settings.baud);
        EXPECT_EQ(c.port_index, entry_settings.port_index);
        EXPECT_EQ(c.wait_minutes, entry_settings.wait_minutes);
        EXPECT_EQ(c.speed_given, entry_settings.speed_given);
        EXPECT_EQ(c.port_given, entry_settings.port_given);
        EXPECT_EQ(c.quit, entry_settings.quit_switch);
        EXPECT_EQ(c.rara, rara_mode);
        EXPECT_EQ(c.demo, demo_mode);
        EXPECT_EQ(c.terminal, terminal_on);
        EXPECT_EQ(c.dial, dial_mode);
        EXPECT_EQ(c.script, script_mode);
        EXPECT_STREQ(c.target, target_text);
    }
}

// An argument that holds blanks (which DOS's own splitting never makes):
// the number of -D goes without them.
TEST_F(Options, DialNumberLosesItsBlanks)
{
    reset_program_state();
    char program[] = "QVDIAL", dial[] = "-D 555 01 42 ";
    char* argv[] = {program, dial, nullptr};
    start_settings settings;
    EXPECT_EQ(EXAMINE_DONE, examine_arguments(2, argv, settings));
    EXPECT_EQ(1, dial_mode);
    EXPECT_STREQ("5550142", target_text);
}

// Switches count up, and each run starts again from zero.
TEST_F(Options, SwitchesCountAndStartAgainAtEachRun)
{
    sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(1, 2400));
    sim::type_key(sim::KEY_ESC, 60000);   // ends the wait
    EXPECT_EQ(0, run({"-T", "-TD", "-WD", "-Q", "-Q"}).exit_code);
    EXPECT_EQ(2, terminal_on);
    EXPECT_EQ(2, demo_mode);
    EXPECT_EQ(2, entry_settings.quit_switch);

    EXPECT_EQ(23, run({"-B2400"}).exit_code);
    EXPECT_EQ(0, terminal_on);
    EXPECT_EQ(0, demo_mode);
    EXPECT_EQ(0, rara_mode);
    EXPECT_EQ(0, entry_settings.quit_switch);
}

} // namespace
