// The terminal of -T and its modem console.
#include "tests/host/app/session_fixture.h"
#include "tests/host/support/board_screen.h"

namespace {

using app_test::AFTER_START_MS;
using app_test::contains;
using app_test::dos_text;
using app_test::SessionTest;

// When the last keys come: after the commands that wait for the modem's
// short replies, and after those that wait out the carrier time-out.
constexpr uint64_t SHORT_WAIT_OVER_MS = 20000;
constexpr uint64_t CARRIER_WAIT_OVER_MS = 80000;

const std::string MENU = "\nAnswer Quit Dial Hangup Initialize Product-ID Read-regs Status Rara for call\n\n"
                         "Enter command [AQDHIPRSW]: ";

class Terminal : public SessionTest {
protected:
    // Runs -T with keys typed one per 200 ms after the start-up, then ESC Q
    // once the command's wait for the modem is over; what the modem got
    // after the start-up is in typed_through.
    sim::program_result run_terminal(const std::string& keys, std::vector<std::string> args = {"-T"},
                                     const char* last_keys = "\x1bQ",
                                     uint64_t last_keys_at = SHORT_WAIT_OVER_MS)
    {
        attach_modem();
        sim::type_keys(keys.c_str(), AFTER_START_MS, 200);
        sim::type_keys(last_keys, last_keys_at, 200);
        sim::program_result result = run(std::move(args));
        const size_t start = sent().find("\r", sent().find("AT"));
        typed_through = sent().substr(start + 1);
        return result;
    }
    std::string typed_through;
};

TEST_F(Terminal, KeysGoToTheModemAndItsAnswerIsShown)
{
    sim::program_result result = run_terminal("ATZ\r");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("ATZ\r", typed_through);
    EXPECT_TRUE(contains(result.out, dos_text("\nPlease tap ESCAPE now.  Tap ESCape to go from step to step.\n")));
    const std::string after_hint = result.out.substr(result.out.find("step to step."));
    EXPECT_TRUE(contains(after_hint, "ATZ\r\r\nOK\r\n")) << testing::PrintToString(after_hint);
    EXPECT_TRUE(contains(after_hint, dos_text(MENU + "Q\n")));
}

TEST_F(Terminal, EveryKeyThatIsNoCommandLeaves)
{
    for (const char* keys : {"\x1bQ", "\x1bq", "\x1bX", "\x1b\x1b"}) {
        SCOPED_TRACE(keys + 1);
        sim::reset();
        SetUp();
        sim::program_result result = run_terminal("", {"-T"}, keys);
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ("", typed_through);
        line.reset();
    }
}

// Keys the keyboard reports as 0 and a scan code go out as both bytes; at
// the console prompt such a key leaves and leaves nothing behind.
TEST_F(Terminal, ExtendedKeys)
{
    attach_modem();
    sim::type_extended_key(sim::SCAN_UP, AFTER_START_MS);
    sim::type_key(sim::KEY_ESC, AFTER_START_MS + 200);
    sim::type_extended_key(sim::SCAN_F1, AFTER_START_MS + 400);
    sim::program_result result = run({"-T"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(std::string("\0\x48", 2), sent().substr(sent().size() - 2));
    EXPECT_EQ(0u, sim::keys_not_read());
}

// The modem answers commands; nobody answers a call.
TEST_F(Terminal, ConsoleCommandsShowTheirResults)
{
    const struct { const char* keys; const char* result_line; const char* to_modem; uint64_t over_ms; } cases[] = {
        {"\x1bi", "Initialize returned: Success\n", "AT &F &C1 &D2\r", SHORT_WAIT_OVER_MS},
        {"\x1bP", "Product ID code returned: Success\n", "ATI0\r", SHORT_WAIT_OVER_MS},
        {"\x1bh", "Hangup returned: Success\n", "AT\r", SHORT_WAIT_OVER_MS},
        {"\x1b" "D555\r", "Dial returned: No Connection\n", "ATDT555\r", SHORT_WAIT_OVER_MS},
        {"\x1bW", "Rara for call returned: No Connection\n", "ATS0=1\r", CARRIER_WAIT_OVER_MS},
        {"\x1b" "A", "Answer returned: No Connection\n", "ATA\r", CARRIER_WAIT_OVER_MS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result_line);
        sim::reset();
        SetUp();
        sim::program_result result = run_terminal(c.keys, {"-T"}, "\x1bQ", c.over_ms);
        EXPECT_EQ(0, result.exit_code);
        const size_t menu = result.out.find(dos_text(MENU + std::string(1, c.keys[1]) + "\n"));
        ASSERT_NE(std::string::npos, menu) << testing::PrintToString(result.out);
        EXPECT_TRUE(contains(result.out.substr(menu), dos_text(c.result_line)))
            << testing::PrintToString(result.out);
        EXPECT_TRUE(contains(typed_through, c.to_modem)) << testing::PrintToString(typed_through);
        // The terminal went on: the last ESC opened the menu again.
        EXPECT_TRUE(contains(result.out.substr(menu), dos_text(MENU + "Q\n")));
        line.reset();
    }
}

// Leaving the console while a call is up ends the program with the call up.
TEST_F(Terminal, LeavingWhileACallIsUpKeepsTheCall)
{
    attach_modem("number 1\n attempt CONNECT 2400\n");
    sim::type_keys("\x1b" "D1\r", AFTER_START_MS, 200);
    sim::type_keys("\x1bQ", SHORT_WAIT_OVER_MS, 200);
    sim::program_result result = run({"-T"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("Dial returned: Success\n")));
    EXPECT_TRUE(sim::com_port(0)->dtr());
    EXPECT_TRUE(sim::com_port(0)->rts());
    EXPECT_EQ(modemsim::modem_state::ONLINE, line->modem().state());
}

TEST_F(Terminal, EmptyDialEntryDialsNothing)
{
    sim::program_result result = run_terminal("\x1b" "D\r");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_FALSE(contains(typed_through, "ATD"));
    EXPECT_FALSE(contains(result.out, "Dial returned"));
}

// The entry takes at most 40 characters; further ones are refused.
TEST_F(Terminal, DialEntryIsLimitedToTheTargetText)
{
    const std::string number(45, '7');
    sim::program_result result = run_terminal("\x1b" "D" + number + "\r", {"-T"}, "\x1bQ", 2 * SHORT_WAIT_OVER_MS);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(typed_through, "ATDT" + number.substr(0, 40) + "\r")) << typed_through;
}

TEST_F(Terminal, RegistersOneToTen)
{
    sim::program_result result = run_terminal("\x1br");
    EXPECT_EQ(0, result.exit_code);
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(contains(typed_through, "ATS" + std::to_string(n) + "?\r")) << n;
    const size_t at = result.out.find(dos_text(MENU + "r\n"));
    ASSERT_NE(std::string::npos, at);
    const std::string shown = result.out.substr(at);
    // The ten lines come together, after all ten reads; S3 to S5 are the
    // carriage return, line feed and backspace characters.
    const size_t first = shown.find("Register 1 = ");
    ASSERT_NE(std::string::npos, first) << testing::PrintToString(shown);
    const std::string lines = shown.substr(first);
    size_t from = 0;
    for (int n = 1; n <= 10; ++n) {
        const size_t next = lines.find("Register " + std::to_string(n) + " = ", from);
        ASSERT_NE(std::string::npos, next) << n;
        EXPECT_EQ(std::string::npos, lines.substr(from, next - from).find("OK")) << n;
        from = next;
    }
    EXPECT_TRUE(contains(lines, dos_text("Register 3 = 13\nRegister 4 = 10\nRegister 5 = 8\n")))
        << testing::PrintToString(lines);
    EXPECT_TRUE(contains(lines, dos_text(MENU + "Q\n")));
}

TEST_F(Terminal, StatusReport)
{
    sim::program_result result = run_terminal("\x1bS");
    EXPECT_EQ(0, result.exit_code);
    const size_t at = result.out.find(dos_text(MENU + "S\n"));
    ASSERT_NE(std::string::npos, at);
    EXPECT_GT(result.out.find(dos_text(MENU + "Q\n")), at + MENU.size() + 3);
}

// A board's long screen at the top speeds: the terminal keeps up with the
// line and shows every byte once, in order, unchanged.
TEST_F(Terminal, ShowsALongStreamAtFullSpeedWithEveryByte)
{
    const std::string stream = test_support::board_screen(65536);
    for (int speed : {57600, 115200}) {
        SCOPED_TRACE(speed);
        sim::reset();
        SetUp();
        const uint64_t stream_ms = stream.size() * 10 * 1000 / speed;
        attach_modem("number 1\n attempt after 1 CONNECT " + std::to_string(speed) + "\n greeting after 1 " +
                     test_support::scenario_quoted(stream) + "\n");
        sim::type_keys("\x1b" "D1\r", AFTER_START_MS, 200);
        sim::type_keys("\x1bQ", AFTER_START_MS + 5000 + stream_ms, 200);
        sim::program_result result = run({"-T"});
        EXPECT_EQ(0, result.exit_code);
        const size_t at = result.out.find("00000 The quick");
        ASSERT_NE(std::string::npos, at);
        EXPECT_TRUE(result.out.compare(at, stream.size(), stream) == 0) << "bytes lost or changed";
        EXPECT_EQ(1u, test_support::count_of(result.out, "00000 The quick"));
        line.reset();
    }
}

// -Q: the terminal is never entered; what is typed goes nowhere, and ESC
// ends the monitor loop that runs instead.
TEST_F(Terminal, QuitSwitchCancelsTheTerminal)
{
    sim::program_result result = run_terminal("ATZ\r", {"-T", "-Q"}, "\x1b");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("", typed_through);
    EXPECT_FALSE(contains(result.out, "Enter command"));
}

// With -T and -D the terminal comes first, and leaving it ends the program
// without dialling.
TEST_F(Terminal, TerminalBeforeDialAndLeavingItEnds)
{
    sim::program_result result = run_terminal("", {"-T", "-D555"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_FALSE(contains(sent(), "ATD"));
}

} // namespace
