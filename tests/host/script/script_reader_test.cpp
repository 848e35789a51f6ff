// The script reader: comments, the cut at '#', the markers of modem text,
// line lengths, the last line, the end markers and -Q.
#include "tests/host/script/script_fixture.h"

#include "sim/uart_test_peer.h"

namespace {

using script_test::contains;
using script_test::dos_text;
using script_test::ScriptTest;

const std::string INIT_DONE = dos_text("Initialization:  Success\t\t\n");

// Standard output after the modem's initialisation.
std::string after_init(const std::string& out)
{
    size_t at = out.find(INIT_DONE);
    return at == std::string::npos ? "(no initialisation) " + out : out.substr(at + INIT_DONE.size());
}

class ScriptReader : public ScriptTest {};

TEST_F(ScriptReader, LinesAreEchoedCutAndSentAsTheRulesSay)
{
    const std::string long_line(100, 'x');
    const struct {
        const char* what;
        std::string script;
        int exit_code;
        std::string shown;   // standard output after the initialisation
        std::string sent;    // to the modem after its initialisation
    } cases[] = {
        {"comments echoed as read; an indented one is no comment and empty",
         "ECHO ON\n#note\n   #note\n\n", 0, "\nECHO ON\n#note\n\n\n", ""},
        {"comments not echoed with echo off", "#note\n", 0, "", ""},
        {"blanks before the '#' stay, leading blanks go", "   ATZ   # reset\n", 0, "", "ATZ   "},
        {"modem text echoed twice", "ECHO ON\nATZ|\n", 0, "\nECHO ON\nATZ|\nATZ|", "ATZ\r"},
        {"caret and the character after it are one CR", "ATDT555^M\n", 0, "", "ATDT555\r"},
        {"a caret at the end sends a CR", "AT^\n", 0, "", "AT\r"},
        {"a line of 100 characters is two lines", "ECHO ON\n" + long_line + "\n", 0,
         "\nECHO ON\n" + long_line.substr(0, 79) + "\n" + long_line.substr(0, 79) + "\n" +
             long_line.substr(79) + "\n" + long_line.substr(79),
         long_line},
        {"the last line without newline is echoed, not sent", "ECHO ON\nATZ", 0, "\nECHO ON\nATZ\nATZ", ""},
        {"QUIT as the last line without newline", "ATI|\nQUIT", 0, "", "ATI\r"},
        {"<EOF> as text ends the script", "<EOF>\nATZ|\n", 0, "", ""},
        {"<ERR> as text ends it with code 45", "ATI|\n<err> here\nATZ|\n", 45, "", "ATI\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        attach_modem();
        sim::program_result result = run_script(c.script);
        EXPECT_EQ(c.exit_code, result.exit_code);
        EXPECT_EQ(dos_text(c.shown), after_init(result.out));
        EXPECT_EQ(c.sent, sent_after_init());
    }
}

// Each tilde pauses a second and sends nothing; the text goes on after.
TEST_F(ScriptReader, TildesPauseASecondEach)
{
    sim::uart_test_peer peer(*sim::com_port(0));   // no answer: DEMO keeps the run going
    sim::program_result result = run_script("DEMO\nMODEMEND\nA~~~B\n");
    EXPECT_EQ(0, result.exit_code);
    const auto& bytes = peer.bytes();
    ASSERT_GE(bytes.size(), 2u);
    const auto& a = bytes[bytes.size() - 2];
    const auto& b = bytes[bytes.size() - 1];
    ASSERT_EQ('A', a.byte);
    ASSERT_EQ('B', b.byte);
    EXPECT_GE(b.at_us - a.at_us, uint64_t(3000) * 1000);
    EXPECT_LT(b.at_us - a.at_us, uint64_t(3200) * 1000);
}

// -Q: one line after the modem definition, even a comment, then the end.
TEST_F(ScriptReader, QuitSwitchEndsAfterTheFirstLine)
{
    attach_modem();
    const struct { const char* script; const char* sent; } cases[] = {
        {"NAME Office\nINIT AT &F &C1 &D2\nMODEMEND\n# first\nATZ|\n", ""},
        {"ATI|\nATZ|\n", "ATI\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        attach_modem();
        sim::program_result result = run_script(c.script, {"-Q"});
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(c.sent, sent_after_init());
    }
}

TEST_F(ScriptReader, ReadFailureEndsWithCode45)
{
    attach_modem();
    sim::write_file(script_test::SCRIPT_PATH, "ATI|\nATZ|\n");
    sim::make_read_fail(script_test::SCRIPT_PATH, 5);
    sim::program_result result = sim::run_program(qvdial_main, {"-F", script_test::SCRIPT_PATH});
    EXPECT_EQ(45, result.exit_code);
    EXPECT_TRUE(contains(result.err, dos_text("\n\aUnable to read line from the input file."))) << result.err;
}

// Modem text beyond the room in the 1024-byte transmit queue waits for
// room: twenty lines of 68 characters reach the far end at 2400 bit/s whole
// and in order.
TEST_F(ScriptReader, TextLongerThanTheTransmitQueueWaitsForRoom)
{
    std::string script = "DIAL 1\n", expected;
    for (char c = 'A'; c < 'A' + 20; ++c) {
        const std::string text = std::string(1, c) + std::string(67, char(c + 32));
        script += text + "|\n";
        expected += text + "\r";
    }
    attach_modem("number 1\n attempt CONNECT 2400\n");
    EXPECT_EQ(0, run_script(script).exit_code);
    EXPECT_EQ(expected, line->modem().sent_to_remote());
}

} // namespace
