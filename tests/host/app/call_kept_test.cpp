// A call that an earlier run left up: the start-up tells it from a modem in
// command state, leaves it as it is, and the run works on it.
#include "tests/host/app/session_fixture.h"

namespace {

using app_test::contains;
using app_test::dos_text;
using app_test::SessionTest;
using modemsim::modem_state;

const char CALLS[] = "number 555-0142\n  attempt after 1 CONNECT 2400\nnumber *\n  attempt BUSY\n";
const char SCRIPT_PATH[] = "C:\\CALL.SCR";

class CallKept : public SessionTest {
protected:
    // A -D run that connects and ends with the call up.
    void keep_a_call()
    {
        sim::program_result first = run({"-D555-0142"});
        ASSERT_EQ(0, first.exit_code);
        ASSERT_EQ(modem_state::ONLINE, line->modem().state());
        ASSERT_TRUE(sim::com_port(0)->dtr());
        sent_before = sent().size();
    }
    // What the modem got from the run after keep_a_call.
    std::string sent_since() const { return sent().substr(sent_before); }
    static uint64_t ms_from_now(uint64_t ms) { return sim::now_us() / 1000 + ms; }

    size_t sent_before = 0;
};

// The start-up by what the modem is doing: the initialisation goes out
// unless the escape finds a call, which ATO then goes back to. The -D after
// it dials only where there is no call.
TEST_F(CallKept, StartUpTellsACallFromCarrierDetectHeldOn)
{
    const struct {
        const char* what;
        const char* defaults;    // the modem's power-on setting
        bool call_first;
        const char* sent;        // by the second run, up to its dial
        const char* init_result;
        const char* dial_shown;
        int code;
    } cases[] = {
        {"carrier detect off", "defaults &C1\n", false, "\rAT &F &C1 &D2\r", "Success",
         "\t Status: No Connection\n", 45},
        {"carrier detect held on in command state", "", false, "+++\rAT &F &C1 &D2\r", "Success",
         "\t Status: No Connection\n", 45},
        {"a call up", "", true, "+++ATO\r", "Skipped, a call is up",
         "\n A call is up: not dialling 555-0199.\n", 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::reset();
        SetUp();
        attach_modem(std::string(c.defaults) + CALLS);
        sent_before = 0;
        if (c.call_first)
            keep_a_call();

        sim::program_result result = run({"-D555-0199"});

        EXPECT_EQ(c.code, result.exit_code);
        const std::string got = sent_since();
        EXPECT_EQ(c.sent, got.substr(0, got.find("ATD"))) << testing::PrintToString(got);
        EXPECT_TRUE(contains(result.out, dos_text("Initialization:  " + std::string(c.init_result) + "\t\t\n")))
            << result.out;
        EXPECT_TRUE(contains(result.out, dos_text(c.dial_shown))) << result.out;
        EXPECT_EQ(c.call_first, !contains(got, "ATD"));
        EXPECT_EQ(c.call_first ? modem_state::ONLINE : modem_state::COMMAND, line->modem().state());
        // Of the second run only the escape may reach a remote.
        EXPECT_EQ(c.call_first ? "+++" : "", line->modem().sent_to_remote());
        line.reset();
    }
}

// With the call up, each mode works on it: the terminal's keys and a
// script's text go to the remote, HANGUP ends the call; a dial and a wait
// for a call, from a script or the console, say that a call is up.
TEST_F(CallKept, TheNextRunWorksOnTheCall)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* script;
        const char* keys;           // typed one per 500 ms from 10 s on
        std::vector<std::string> shown;
        const char* to_remote;      // after the escape
        modem_state after;
    } cases[] = {
        {"the terminal joins", {"-T"}, "", "hello\x1b" "D\x1b" "W\x1bQ",
         {"\n A call is up: not dialling.\n", "\n A call is up: not waiting for a call.\n"},
         "hello", modem_state::ONLINE},
        {"a script's line, then HANGUP", {"-F", SCRIPT_PATH}, "How are you?|\nHANGUP\n", "",
         {"\n Hanging up\n", "\t Status: Success\n"}, "How are you?\r", modem_state::COMMAND},
        {"a script's DIAL and WAITFORCALL", {"-F", SCRIPT_PATH}, "DIAL 555-0199\nWAITFORCALL\nECHO goes on\n", "",
         {"\n A call is up: not dialling 555-0199.\n", "\n A call is up: not waiting for a call.\n goes on\n"},
         "", modem_state::ONLINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::reset();
        SetUp();
        attach_modem(CALLS);
        keep_a_call();
        sim::write_file(SCRIPT_PATH, c.script);
        sim::type_keys(c.keys, ms_from_now(10000), 500);

        sim::program_result result = run(c.args);

        EXPECT_EQ(0, result.exit_code);
        EXPECT_TRUE(contains(result.out, dos_text("Initialization:  Skipped, a call is up\t\t\n")));
        for (const std::string& text : c.shown)
            EXPECT_TRUE(contains(result.out, dos_text(text))) << text << "\n" << result.out;
        EXPECT_EQ("+++" + std::string(c.to_remote), line->modem().sent_to_remote());
        EXPECT_FALSE(contains(sent_since(), "ATD"));
        EXPECT_FALSE(contains(sent_since(), "ATS0"));
        EXPECT_EQ(c.after, line->modem().state());
        if (c.after == modem_state::ONLINE) {
            EXPECT_TRUE(sim::com_port(0)->dtr()) << "the call outlives the run";
        }
        line.reset();
    }
}

} // namespace
