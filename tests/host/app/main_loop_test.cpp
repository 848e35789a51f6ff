// The start-up's modem check and the modes of the main loop: the monitor
// loop, -D, and the shut-down that puts the hardware back.
#include "tests/host/app/session_fixture.h"

#include "sim/pic8259.h"
#include "sim/uart_test_peer.h"

namespace {

using app_test::AFTER_START_MS;
using app_test::contains;
using app_test::dos_text;
using app_test::SessionTest;

constexpr uint8_t COM1_VECTOR = 0x0C;   // IRQ 4

class MainLoop : public SessionTest {};

TEST_F(MainLoop, SilentModemEndsWithCode23AndPutsTheHardwareBack)
{
    sim::uart_test_peer peer(*sim::com_port(0));
    const uint8_t mask_before = sim::master_pic().imr();
    const sim::far_address vector_before = sim::vector(COM1_VECTOR);

    sim::program_result result = run({"-D555"});

    EXPECT_EQ(23, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("Initialization:  No Response\t\t\n")));
    EXPECT_TRUE(contains(result.out, dos_text("Please check the COM port setup and retry.\a\t\n")));
    EXPECT_FALSE(contains(peer.text(), "ATD")) << "nothing is dialled";
    // Both lines start at column 10.
    const std::vector<std::string> rows = sim::screen_lines();
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "         Initialization:  No Response"));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "         Please check the COM port setup and retry."));
    // The 3000 ms pause came after the message: nothing was on the line for it.
    ASSERT_FALSE(peer.bytes().empty());
    EXPECT_GE(sim::now_us() - peer.bytes().back().at_us, uint64_t(3000) * 1000);
    EXPECT_FALSE(peer.dtr());
    EXPECT_FALSE(peer.rts());
    EXPECT_EQ(mask_before, sim::master_pic().imr());
    EXPECT_EQ(vector_before, sim::vector(COM1_VECTOR));
}

// Demonstration mode goes on with a silent modem, here into the terminal.
TEST_F(MainLoop, DemonstrationModeGoesOnWithoutAnAnswer)
{
    sim::type_keys("\x1bQ", AFTER_START_MS);
    sim::program_result result = run({"-TD"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("Initialization:  No Response\t\t\n")));
    EXPECT_FALSE(contains(result.out, "Please check"));
    EXPECT_TRUE(contains(result.out, dos_text("\nPlease tap ESCAPE now.  Tap ESCape to go from step to step.\n")));
}

// No mode: every pass shows what the modem sends, until ESC.
TEST_F(MainLoop, MonitorLoopShowsTheModemUntilEscape)
{
    attach_modem("ring-in after 5 rings 2 every 3\n");
    const uint8_t mask_before = sim::master_pic().imr();
    sim::type_keys("x", AFTER_START_MS);                 // dropped
    sim::type_extended_key(sim::SCAN_F1, AFTER_START_MS); // dropped, both codes
    sim::type_key(sim::KEY_ESC, 20000);

    sim::program_result result = run({"QUIT", "-TD"});

    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("Initialization:  Success\t\t\n")));
    const std::string after_start = result.out.substr(result.out.find("Success"));
    EXPECT_TRUE(contains(after_start, "\r\nRING\r\n")) << after_start;
    EXPECT_FALSE(contains(after_start, "\r\r\n")) << "the modem's CR LF shown as it came";
    EXPECT_FALSE(contains(result.out, "ESCAPE")) << "no terminal, no hint";
    EXPECT_EQ(0u, sim::keys_not_read());
    EXPECT_FALSE(contains(sent(), "x"));
    EXPECT_GE(sim::now_us(), uint64_t(20000) * 1000);
    EXPECT_EQ(mask_before, sim::master_pic().imr());
}

// A -D that connects leaves the call up for the next program of a batch
// file: DTR and RTS stay raised (with the init string's &D2 any drop, even a
// moment's, would hang up). One that does not connect ends with code 45
// and the line down.
TEST_F(MainLoop, DialOptionDialsAndEndsWithTheCallOrCode45)
{
    const struct { const char* scenario; const char* status; int code; bool call_kept; } cases[] = {
        {"number 5550142\n  attempt after 3 CONNECT 2400\n", "Success", 0, true},
        {"number 5550142\n  attempt BUSY\n", "No Connection", 45, false},
        {"number 5550142\n  attempt NO CARRIER\n", "No Connection", 45, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        sim::reset();
        sim::set_time_limit_us(uint64_t(600) * 1000 * 1000);
        sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(1, 2400));
        attach_modem(c.scenario);

        sim::program_result result = run({"-D555-0142"});

        EXPECT_EQ(c.code, result.exit_code);
        EXPECT_TRUE(contains(sent(), "ATDT555-0142\r")) << sent();
        EXPECT_TRUE(contains(result.out, dos_text("\n Dialing: 555-0142\t  Try #1 of 1\n")));
        EXPECT_TRUE(contains(result.out, dos_text("\t Status: " + std::string(c.status) + "\n")))
            << result.out;
        EXPECT_EQ(c.call_kept, sim::com_port(0)->dtr());
        EXPECT_EQ(c.call_kept, sim::com_port(0)->rts());
        EXPECT_EQ(c.call_kept, line->modem().state() == modemsim::modem_state::ONLINE);
        line.reset();
    }
}

TEST_F(MainLoop, DialOptionWithoutNumberDialsNothing)
{
    attach_modem();
    sim::program_result result = run({"-D"});
    EXPECT_EQ(45, result.exit_code);
    EXPECT_EQ(dos_text("\n\tOops: There is no number to dial.\n"), result.err);
    EXPECT_FALSE(contains(sent(), "ATD"));
}

// The ATA that answers a RING during -D leaves the port before the end,
// and DTR stays up for the call being answered.
TEST_F(MainLoop, DialOptionAnswerToARingLeavesBeforeTheEnd)
{
    attach_modem("number *\n  progress RING\n  attempt NO ANSWER\n");
    sim::program_result result = run({"-D555"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(sent(), "ATDT555\rATA\r")) << testing::PrintToString(sent());
    EXPECT_TRUE(sim::com_port(0)->dtr());
}

// A quoted argument is one argument, without its quotes.
TEST_F(MainLoop, QuotedDialArgumentIsOneArgument)
{
    attach_modem("number 5550142\n  attempt CONNECT 2400\n");
    sim::program_result result = run({"\"-D555 0142\""});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(sent(), "ATDT5550142\r")) << testing::PrintToString(sent());
}

} // namespace
