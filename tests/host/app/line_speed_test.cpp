// The line speed of a run: -B, or the setup file's speed, opens the port;
// initialising the modem sets the modem definition's INITBAUD, so every byte
// QVdial sends goes at INITBAUD (2400 in the built-in rows).
#include <set>

#include "tests/host/app/session_fixture.h"

namespace {

using app_test::SessionTest;

// Stands between the line and the modem simulator and notes the line's
// speed as each byte from the PC leaves the UART.
class speed_probe : public sim::line_peer {
public:
    speed_probe(sim::serial_line& line, modemsim::modem_on_line& modem) : line_(line), modem_(modem)
    {
        line_.attach(this);
    }
    ~speed_probe() override { line_.attach(&modem_); }

    void on_byte_from_pc(uint8_t byte) override
    {
        speeds.insert(line_.bits_per_second());
        modem_.on_byte_from_pc(byte);
    }
    void on_pc_lines(bool dtr, bool rts) override { modem_.on_pc_lines(dtr, rts); }
    void on_time(uint64_t now_us) override { modem_.on_time(now_us); }

    std::set<uint32_t> speeds;

private:
    sim::serial_line& line_;
    modemsim::modem_on_line& modem_;
};

class LineSpeed : public SessionTest {};

TEST_F(LineSpeed, InitbaudSetsTheLineFromTheInitialisationOn)
{
    const struct {
        uint16_t setup_baud;
        std::vector<std::string> args;
        const char* script;
        uint32_t speed;
        int exit_code;   // the line is busy: a -D ends with 45, the script goes on
    } cases[] = {
        {2400, {"-B19200", "-D555"}, nullptr, 2400, 45},
        {9600, {"-D555"}, nullptr, 2400, 45},
        {2400, {"-B19200", "-F", "FAST.SCR"}, "NAME Fast\nINITBAUD 9600\nMODEMEND\nDIAL 555\n", 9600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " setup " + std::to_string(c.setup_baud));
        TearDown();
        SetUp();
        sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(1, c.setup_baud));
        if (c.script)
            sim::write_file("C:\\FAST.SCR", c.script);
        attach_modem("number *\n  attempt BUSY\n");
        std::set<uint32_t> speeds;
        {
            speed_probe probe(*sim::com_port(0), *line);
            const sim::program_result result = run(c.args);
            EXPECT_EQ(c.exit_code, result.exit_code);
            speeds = probe.speeds;
        }
        EXPECT_TRUE(app_test::contains(sent(), "ATDT555\r")) << sent();
        EXPECT_EQ(std::set<uint32_t>{c.speed}, speeds);
    }
}

// An INITBAUD that no divisor of the UART's 115200 bit/s clock gives is said
// once, and the modem is driven at 9600 instead: at the initialisation and
// after the hang-up alike.
TEST_F(LineSpeed, InitbaudOutOfReachIsSaidOnceAndRunsAt9600)
{
    const char message_head[] = "Oops: The modem's INITBAUD ";
    const struct {
        const char* initbaud;
        uint32_t speed;
        const char* message;   // nullptr: none
    } cases[] = {
        {"0", 9600, "\n\tOops: The modem's INITBAUD 0 is not 1 to 115200; using 9600.\n"},
        {"115201", 9600, "\n\tOops: The modem's INITBAUD 115201 is not 1 to 115200; using 9600.\n"},
        {"115200", 115200, nullptr},
        {"110000", 115200, nullptr},   // the nearest rate, as -B gives it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initbaud);
        TearDown();
        SetUp();
        sim::write_file("C:\\ODD.SCR", std::string("NAME Odd\nINITBAUD ") + c.initbaud +
                                           "\nMODEMEND\nDIAL 555\nHANGUP\n");
        attach_modem("number *\n  attempt BUSY\n");
        std::set<uint32_t> speeds;
        sim::program_result result;
        {
            speed_probe probe(*sim::com_port(0), *line);
            result = run({"-F", "ODD.SCR"});
            speeds = probe.speeds;
        }
        EXPECT_EQ(0, result.exit_code);
        EXPECT_TRUE(app_test::contains(sent(), "ATDT555\r")) << sent();
        EXPECT_EQ(std::set<uint32_t>{c.speed}, speeds);
        if (c.message) {
            EXPECT_TRUE(app_test::contains(result.err, app_test::dos_text(c.message))) << result.err;
            EXPECT_EQ(result.err.find(message_head), result.err.rfind(message_head)) << result.err;
        } else {
            EXPECT_FALSE(app_test::contains(result.err, message_head)) << result.err;
        }
    }
}

} // namespace
