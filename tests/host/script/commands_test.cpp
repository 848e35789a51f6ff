// The script commands: matching, counts and their limits, ECHO, TERMINAL,
// BLOCK, QUIT and ABORT, PULSE, HANGUP, DIAL with REDIAL, WAITFORSTRING.
#include "tests/host/script/script_fixture.h"

#include "dialer/script/commands.h"
#include "tests/host/support/board_screen.h"

namespace {

using script_test::contains;
using script_test::count_of;
using script_test::dos_text;
using script_test::ends_with;
using script_test::ScriptTest;

class Commands : public ScriptTest {};

TEST_F(Commands, CountsAndTheirLimits)
{
    const struct { const char* script; unsigned bells; int16_t redial_count; } cases[] = {
        {"BEEP 5\n", 5, 0},
        {"BEEP\n", 1, 0},
        {"BEEP 0\n", 1, 0},
        {"BEEP -3\n", 1, 0},
        {"BEEP 250\n", 100, 0},
        {"beep 1 2\n", 12, 0},          // every non-blank character after the blank
        {"BEEPX 3\n", 3, 0},
        {"REDIAL 7\n", 0, 7},
        {"REDIAL 99\n", 0, 99},
        {"REDIAL 0\n", 0, 1},
        {"REDIAL 100\n", 0, 1},
        {"REDIAL many\n", 0, 1},
        {"REDIAL 99999999999999\n", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem();
        unsigned bells_before = sim::bell_count();
        sim::program_result result = run_script(c.script);
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(c.bells, sim::bell_count() - bells_before);
        // The bell rings on the console: a redirected run gets no bells.
        EXPECT_FALSE(contains(shown_after_init(result.out), "\a"));
        EXPECT_EQ(c.redial_count, redial_count);
        EXPECT_EQ("", sent_after_init());
    }
}

TEST_F(Commands, EchoWritesItsTextOnlyWithEchoOff)
{
    const struct { const char* script; const char* shown; } cases[] = {
        {"ECHO Hello there\n", " Hello there\n"},
        {"ECHO\n", "\n"},
        {"ECHO ON\nECHO Hello\n", "\nECHO ON\nECHO Hello"},
        // ECHO OFF is not echoed; ECHO ON is.
        {"ECHO ON\nECHO OFF\nECHO Bye\n", "\nECHO ON Bye\n"},
        {"echo on\n#c\n", "\necho on\n#c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem();
        sim::program_result result = run_script(c.script);
        EXPECT_EQ(0, result.exit_code);
        ASSERT_TRUE(contains(result.out, init_line()));
        EXPECT_EQ(dos_text(c.shown), shown_after_init(result.out));
    }
}

TEST_F(Commands, LinesThatAreNoCommandGoToTheModem)
{
    const struct { const char* script; const char* sent; } cases[] = {
        {"TERMINAL \n", "TERMINAL "},     // TERMINAL takes in the end of the line
        {"ECH\n", "ECH"},
        {"WAITFORSTR x\n", "WAITFORSTR x"},
        {"ATDT 555|\n", "ATDT 555\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem();
        EXPECT_EQ(0, run_script(c.script).exit_code);
        EXPECT_EQ(c.sent, sent_after_init());
    }
}

// QUIT and ABORT end the script, with the message behind the keyword.
TEST_F(Commands, QuitAndAbortShowTheirMessages)
{
    const struct { const char* script; const char* message; } cases[] = {
        {"QUIT\nATZ|\n", ""},
        {"QUIT x\nATZ|\n", ""},
        {"QUIT xy\nATZ|\n", "xy"},
        {"QUIT>Bye\nATZ|\n", "Bye"},
        {"quit  Bye now\nATZ|\n", " Bye now"},
        {"ABORT\nATZ|\n", ""},
        {"ABORT x\nATZ|\n", ""},
        {"ABORT Line busy\nATZ|\n", "Line busy"},
        {"ATI|\nABORT>Done\nATZ|\n", "Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem();
        sim::program_result result = run_script(c.script);
        EXPECT_EQ(0, result.exit_code);
        ASSERT_TRUE(contains(result.out, init_line()));
        EXPECT_EQ(c.message, shown_after_init(result.out));
        EXPECT_FALSE(contains(sent(), "ATZ"));
    }
}

// After BLOCK no text reaches the modem, and neither QUIT nor a failed
// LOGFILE ends the script; ABORT still does.
TEST_F(Commands, BlockSwallowsTextQuitAndErrors)
{
    attach_modem();
    sim::program_result result =
        run_script("BLOCK\nATZ|\nQUIT Bye\nLOGFILE C:\\NODIR\\RUN.LOG\nECHO still here\nABORT Gone\nECHO not run\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("", sent_after_init());
    EXPECT_TRUE(contains(result.out, dos_text("Bye\nLogfile: C:\\NODIR\\RUN.LOG\n still here\nGone"))) << result.out;
    EXPECT_FALSE(contains(result.out, "not run"));
}

TEST_F(Commands, DialRetriesAsRedialSaysThenOnce)
{
    attach_modem("number 555-0142\n attempt BUSY\n attempt BUSY\n attempt CONNECT 2400\n"
                 "number 777\n attempt BUSY\n");
    sim::program_result result =
        run_script("REDIAL 3\nDIAL 555-0142\nHANGUP\nDIAL 555 0142\nHANGUP\nREDIAL 2\ndialx 777\nDIAL 777\n");
    EXPECT_EQ(0, result.exit_code);
    const std::string out = result.out;
    for (const char* line : {" Dialing: 555-0142\t  Try #1 of 3\n", " Dialing: 555-0142\t  Try #2 of 3\n",
                             " Dialing: 555-0142\t  Try #3 of 3\n", " Dialing: 777\t  Try #2 of 2\n"})
        EXPECT_TRUE(contains(out, dos_text(line))) << line;
    // Three attempts, the second DIAL connects at once; two and one for 777.
    EXPECT_EQ(2u, count_of(out, "Try #1 of 1"));
    EXPECT_EQ(3u, count_of(sent(), "ATDT555-0142\r"));
    EXPECT_EQ(1u, count_of(sent(), "ATDT5550142\r"));
    EXPECT_EQ(3u, count_of(sent(), "ATDT777\r"));
    // Both connections and their hang-ups.
    EXPECT_EQ(4u, count_of(out, dos_text("\t Status: Success\n")));
    EXPECT_EQ(5u, count_of(out, dos_text("\t Status: No Connection\n")));
}

TEST_F(Commands, PulseDialsWithPAndHangupHangsUp)
{
    attach_modem("number 1\n attempt CONNECT 2400\n");
    sim::program_result result = run_script("PULSE\nDIAL 1\nHANGUP\nATI|\n");
    EXPECT_EQ(0, result.exit_code);
    // Hanging up: DTR dropped, then AT; the call is gone, so no +++ is needed.
    EXPECT_EQ("ATDP1\rAT\rATI\r", sent_after_init());
    EXPECT_TRUE(contains(result.out, dos_text("\t Status: Success\n")));
    EXPECT_EQ(modemsim::modem_state::COMMAND, line->modem().state());
}

// A board that greets the moment the call is up: the main loop's polls
// between DIAL and WAITFORSTRING show the greeting and keep it for the wait,
// so its first word matches; it is shown once. Bytes that came during a
// line in between count too. What the polls kept is no reply to a command
// sent later: the ERROR to ATK does not fail the DIAL after it.
TEST_F(Commands, WaitForStringSeesAGreetingThatCameWithTheConnect)
{
    for (const char* script : {"DIAL 1\nWAITFORSTRING login\nATI|\n",
                               "DIAL 1\nECHO Connected\nWAITFORSTRING login\nATI|\n",
                               "DIAL 1\nAT|\nWAITFORSTRING login\nATI|\n",
                               "ATK|~\nDIAL 1\nWAITFORSTRING login\nATI|\n"}) {
        SCOPED_TRACE(script);
        TearDown();
        SetUp();
        attach_modem("number 1\n attempt CONNECT 2400\n greeting after 0 \"login: \"\n");
        sim::program_result result = run_script(script);
        EXPECT_EQ(0, result.exit_code) << result.out;
        EXPECT_TRUE(contains(sent(), "ATI\r"));
        EXPECT_EQ(1u, count_of(result.out, "login: ")) << result.out;
        EXPECT_TRUE(contains(result.out, dos_text("\t Status: Success\n")));
    }
}

// A long screen at 115200 bit/s before the prompt: the wait keeps up with
// the line, shows every byte, and finds the prompt at the end.
TEST_F(Commands, WaitForStringReadsALongScreenAtFullSpeed)
{
    const std::string screen = test_support::board_screen(65536) + "login: ";
    attach_modem("number 1\n attempt CONNECT 115200\n greeting after 0 " + test_support::scenario_quoted(screen) +
                 "\n");
    sim::program_result result = run_script("DIAL 1\nWAITFORSTRING login\nATI|\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(sent(), "ATI\r"));
    const size_t at = result.out.find("00000 The quick");
    ASSERT_NE(std::string::npos, at);
    EXPECT_TRUE(result.out.compare(at, screen.size(), screen) == 0) << "bytes lost or changed";
    EXPECT_EQ(1u, count_of(result.out, "login: "));
}

TEST_F(Commands, WaitForStringComesOrEndsTheScript)
{
    attach_modem("number 1\n attempt CONNECT 2400\n greeting after 5 \"Welcome to the board\\r\\n\"\n");
    sim::program_result result =
        run_script("DIAL 1\nWAITFORSTRING welcome TO\nATI|\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(sent(), "ATI\r")) << result.out;

    // Nothing comes for 180 seconds: the note, then code 45.
    TearDown();
    SetUp();
    attach_modem();
    sim::set_dos_time_cost_us(2000);
    uint64_t start = now_ms();
    result = run_script("ECHO ON\nWAITFORSTRING CONNECT\nATI|\n");
    EXPECT_EQ(45, result.exit_code);
    EXPECT_GE(now_ms() - start, 180000u);
    EXPECT_LT(now_ms() - start, 195000u);
    EXPECT_TRUE(contains(result.out, dos_text("\nWAITFORSTRING timeout\nWAITFORSTRING CONNECT")));
    EXPECT_FALSE(contains(sent(), "ATI"));

    // A key breaks it off.
    TearDown();
    SetUp();
    attach_modem();
    sim::type_keys("x", 20000);
    result = run_script("WAITFORSTRING CONNECT\nATI|\n");
    EXPECT_EQ(45, result.exit_code);
    EXPECT_LT(now_ms(), 25000u);
    EXPECT_FALSE(contains(result.out, "timeout"));
}

// The line is cut at the '#', not before the blanks ahead of it: those are
// part of the awaited text, which the prompt then never begins with.
TEST_F(Commands, BlanksBeforeACommentBelongToTheAwaitedText)
{
    const struct { const char* line; int exit_code; } cases[] = {
        {"WAITFORSTRING Password# the board's prompt", 0},
        {"WAITFORSTRING Password   # the board's prompt", 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        attach_modem("number 1\n attempt CONNECT 2400\n greeting after 5 \"\\r\\nPassword: \"\n");
        sim::set_dos_time_cost_us(2000);
        const sim::program_result result = run_script(std::string("DIAL 1\n") + c.line + "\nATI|\n");
        EXPECT_EQ(c.exit_code, result.exit_code);
        EXPECT_EQ(c.exit_code == 0, contains(sent(), "ATI\r"));
    }
}

// A call that is up when the script ends outlives QVdial: DTR and RTS stay
// raised (with the init string's &D2, a drop would hang up). HANGUP, a
// failed dial and ABORT end with the line down.
TEST_F(Commands, CallThatIsUpOutlivesTheScript)
{
    const struct { const char* script; bool call_kept; } cases[] = {
        {"DIAL 1\nGUEST|\n", true},
        {"DIAL 1\nQUIT\n", true},
        {"DIAL 1\nWAITFORSTRING nothing\n", true},   // ends with code 45, the call up
        {"DIAL 1\nHANGUP\n", false},
        {"DIAL 2\n", false},
        {"DIAL 1\nABORT\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem("number 1\n attempt CONNECT 2400\nnumber 2\n attempt BUSY\n");
        run_script(c.script);
        EXPECT_EQ(c.call_kept, sim::com_port(0)->dtr());
        EXPECT_EQ(c.call_kept, sim::com_port(0)->rts());
        EXPECT_EQ(c.call_kept, line->modem().state() == modemsim::modem_state::ONLINE);
    }
}

// The text before HANGUP reaches the far end; at 2400 bit/s it is still in
// the transmit queue when the hang-up begins. The second line leaves the
// UART's transmit FIFO full when the queue runs empty.
TEST_F(Commands, HangupSendsWhatIsQueuedFirst)
{
    for (const char* text : {"BYE FOR NOW, SEE YOU TOMORROW", "BYE FOR NOW, SEE YOU TOMORROW AT NINE IN THE HALL"}) {
        SCOPED_TRACE(text);
        TearDown();
        SetUp();
        attach_modem("number 1\n attempt CONNECT 2400\n");
        sim::program_result result = run_script("DIAL 1\n" + std::string(text) + "|\nHANGUP\n");
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(std::string(text) + "\r", line->modem().sent_to_remote());
        EXPECT_TRUE(contains(result.out, dos_text("\t Status: Success\n")));
        EXPECT_FALSE(contains(result.out, "ERROR"));
    }
}

// With &D1 the DTR drop only brings the modem to command mode: its OK to
// AT leaves the carrier on, so the hang-up goes on to +++ and ATH0.
TEST_F(Commands, HangupWithTheCarrierStillOnGoesOnToATH0)
{
    attach_modem("number 1\n attempt CONNECT 2400\n");
    sim::program_result result =
        run_script("NAME Keeps the call\nINIT AT &F &C1 &D1\nMODEMEND\nDIAL 1\nHANGUP\nATI|\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(ends_with(sent(), "ATDT1\rAT\r+++ATH0\rATI\r")) << testing::PrintToString(sent());
    EXPECT_TRUE(contains(result.out, dos_text("\t Status: Success\n")));
    EXPECT_EQ(modemsim::modem_state::COMMAND, line->modem().state());
    EXPECT_FALSE(sim::com_port(0)->dtr());
}

} // namespace
