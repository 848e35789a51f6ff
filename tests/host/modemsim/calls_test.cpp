// Calls: dial results from the scenario, data mode, the escape, DTR, rings.
#include "modem_fixture.h"

namespace {

using modemsim::modem_state;

// Scenario for the dial table and for the abort test. An attempt with no "after" gets its result 2
// seconds after the dial, which is where the 2000 in most rows of the table comes from. "after 3"
// gives 3000 and "after 1" gives 1000. Changing a delay here means changing the matching rows.
const char CALLS[] =
    "number 555-0100\n"
    "  attempt after 3 CONNECT 2400/ARQ\n"
    "  protocol LAPM\n"
    "  compression V.42BIS\n"
    "number 555-0101\n"
    "  attempt BUSY\n"
    "number 555-0102\n"
    "  attempt after 1 NO DIALTONE\n"
    "number 555-0103\n"
    "  attempt NO ANSWER\n"
    "number 555-0104\n"
    "  attempt NO CARRIER\n"
    "number 555-0105\n"
    "  attempt CONNECT\n"
    "number 555-0106\n"
    "  progress RINGING\n"
    "  attempt CONNECT 9600\n"
    "number 555-0107\n"
    "  attempt SILENCE\n";

struct dial_case {
    const char* setup;      // commands before the dial, echo off
    const char* number;
    uint32_t delay_ms;      // the result comes exactly then
    const char* result;     // what follows the dial command
};

class dial_results : public ::testing::TestWithParam<dial_case> {};

// The result is pinned to the millisecond: for a delay of 3000 the modem must be silent for 2999
// ms and answer in the next one. Echo is off so that the dial command itself returns nothing. The
// check for DIALING matters most in the Q1 row, where the expected result is empty and silence
// alone would not show that a call was made.
TEST_P(dial_results, come_after_their_delay_in_the_form_of_x_and_v) {
    const dial_case& c = GetParam();
    modem_bench bench(CALLS);
    bench.say(std::string("ATE0") + c.setup + "\r");
    EXPECT_EQ(bench.say(std::string("ATDT") + c.number + "\r"), "");
    EXPECT_EQ(bench.modem->state(), modem_state::DIALING);
    EXPECT_EQ(bench.wait(c.delay_ms - 1), "");
    EXPECT_EQ(bench.wait(1), c.result);
}

// The rows share the attempts in CALLS and vary only the setup. "(555) 0100" finds the block of
// 555-0100, so punctuation does not count in the match. X0 cuts CONNECT 2400/ARQ to CONNECT but
// leaves the protocol and compression lines. With V0 the same call gives just 10, and the RINGING
// of 555-0106 disappears before its 12.
INSTANTIATE_TEST_SUITE_P(
    table, dial_results,
    ::testing::Values(
        dial_case{"", "555-0100", 3000,
                  "\r\nPROTOCOL: LAPM\r\n\r\nCOMPRESSION: V.42BIS\r\n\r\nCONNECT 2400/ARQ\r\n"},
        dial_case{"", "555-0101", 2000, "\r\nBUSY\r\n"},
        dial_case{"", "555-0102", 1000, "\r\nNO DIALTONE\r\n"},
        dial_case{"", "555-0103", 2000, "\r\nNO ANSWER\r\n"},
        dial_case{"", "555-0104", 2000, "\r\nNO CARRIER\r\n"},
        dial_case{"", "555-0105", 2000, "\r\nCONNECT\r\n"},
        dial_case{"", "555-0106", 2000, "\r\nRINGING\r\n\r\nCONNECT 9600\r\n"},
        dial_case{"", "(555) 0100", 3000,
                  "\r\nPROTOCOL: LAPM\r\n\r\nCOMPRESSION: V.42BIS\r\n\r\nCONNECT 2400/ARQ\r\n"},
        dial_case{"", "999", 2000, "\r\nNO CARRIER\r\n"},   // no block for it
        // Result levels: X0 has no speed and no BUSY, X1 no BUSY or NO
        // DIALTONE, X2 no BUSY, X3 no NO DIALTONE.
        dial_case{"X0", "555-0100", 3000, "\r\nPROTOCOL: LAPM\r\n\r\nCOMPRESSION: V.42BIS\r\n\r\nCONNECT\r\n"},
        dial_case{"X0", "555-0101", 2000, "\r\nNO CARRIER\r\n"},
        dial_case{"X1", "555-0102", 1000, "\r\nNO CARRIER\r\n"},
        dial_case{"X2", "555-0102", 1000, "\r\nNO DIALTONE\r\n"},
        dial_case{"X2", "555-0101", 2000, "\r\nNO CARRIER\r\n"},
        dial_case{"X3", "555-0101", 2000, "\r\nBUSY\r\n"},
        dial_case{"X3", "555-0102", 1000, "\r\nNO CARRIER\r\n"},
        // Numeric results: the words before CONNECT have no number.
        dial_case{"V0", "555-0100", 3000, "10\r"},
        dial_case{"V0", "555-0106", 2000, "12\r"},
        dial_case{"V0", "555-0101", 2000, "7\r"},
        dial_case{"Q1", "555-0100", 3000, ""}));

// Four dials meet three attempts, so the fourth gets CONNECT 2400 again. The first BUSY takes 2
// seconds by default and the second takes 1, so one wait of 2000 covers them all.
TEST(dialling, attempts_run_in_order_and_the_last_repeats) {
    modem_bench bench("number 5550142\n attempt BUSY\n attempt after 1 BUSY\n attempt CONNECT 2400\n");
    bench.say("ATE0 &D2\r");
    const char* expected[] = {"\r\nBUSY\r\n", "\r\nBUSY\r\n", "\r\nCONNECT 2400\r\n",
                              "\r\nCONNECT 2400\r\n"};
    for (const char* result : expected) {
        bench.say("ATDT555-0142\r");
        EXPECT_EQ(bench.wait(2000), result);
        // After the third dial the call is up, and without this drop the fourth ATDT would go to
        // the remote as data. The NO CARRIER that the hang-up causes is taken by the next say(),
        // whose return value is ignored, so it does not show in the next comparison.
        bench.modem->set_dtr(false);  // hangs up a call that is up
        bench.modem->set_dtr(true);
    }
    EXPECT_EQ(bench.modem->dial_count(), 4u);
}

// The recorded string starts with the dialling mode, P or T, then the number with its hyphen kept
// and the space removed. The first attempt has to finish before the next command is typed, because
// a character sent while dialling aborts the call.
TEST(dialling, tone_or_pulse_and_the_number_are_recorded) {
    modem_bench bench("number * \n attempt BUSY\n");
    bench.say("ATDP 555-0142\r");
    EXPECT_EQ(bench.modem->last_dial_string(), "P555-0142");
    bench.wait(2000);
    bench.say("ATDT555\r");
    EXPECT_EQ(bench.modem->last_dial_string(), "T555");
    EXPECT_EQ(bench.wait(2000), "\r\nBUSY\r\n");  // "number *" catches every number
}

// Ten simulated minutes pass without a result, and then a single character ends the attempt. The
// AT that follows is answered normally, which shows the modem is back in command state.
TEST(dialling, a_character_aborts_the_attempt) {
    modem_bench bench(CALLS);
    bench.say("ATE0\rATDT555-0107\r");
    EXPECT_EQ(bench.wait(600000), "");  // silence means silence
    EXPECT_EQ(bench.say("A"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(bench.say("AT\r"), "\r\nOK\r\n");
}

// A connected call to a remote that greets, echoes and hangs up.
struct online_bench : modem_bench {
    // Leaves the bench at the moment of CONNECT, so the tests count their times from there: the
    // greeting at 500 ms, the hang-up at 100000 ms. The backslashes are doubled so that the
    // scenario parser, not the C++ compiler, turns the escapes into bytes. EXPECT is used because
    // the ASSERT macros cannot be used in a constructor.
    online_bench()
        : modem_bench("number 1\n attempt after 1 CONNECT 2400\n"
                      " greeting after 0.5 \"Hi\\r\\n\\xFF\"\n echo on\n hangup after 100\n") {
        say("ATE0 &C1 &D2\rATD1\r");
        EXPECT_EQ(wait(1000), "\r\nCONNECT 2400\r\n");
    }
};

TEST(data_mode, remote_greets_echoes_and_hangs_up) {
    online_bench bench;
    EXPECT_EQ(bench.modem->state(), modem_state::ONLINE);
    EXPECT_TRUE(bench.modem->cd());
    EXPECT_EQ(bench.wait(499), "");
    EXPECT_EQ(bench.wait(1), "Hi\r\n\xFF");
    EXPECT_EQ(bench.say("ATZ\r"), "ATZ\r");  // data, not a command
    EXPECT_EQ(bench.modem->sent_to_remote(), "ATZ\r");
    // 500 ms have already passed, so this wait ends at 99999 ms, one millisecond before the
    // hang-up. The sum holds because say() takes no simulated time.
    bench.wait(100000 - 501);
    EXPECT_TRUE(bench.modem->cd());
    EXPECT_EQ(bench.wait(1), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(bench.modem->cd());
    EXPECT_EQ(bench.modem->state(), modem_state::COMMAND);
}

// The silence before the first plus sign, between one plus sign and the next, and after the third.
struct escape_case {
    uint32_t before_ms, between_ms, after_ms;
    bool escapes;
};

class escape_guard : public ::testing::TestWithParam<escape_case> {};

// The first wait gets past the greeting at 500 ms, which would otherwise end up in a later reply.
// The "x" is the last data before the guard time, so before_ms is counted from it. In the table
// 999 ms before is too short, a gap of 999 between the signs still passes while 1000 breaks the
// sequence, and after 999 ms of final silence the OK has not come yet.
TEST_P(escape_guard, needs_the_guard_time_around_the_plus_signs) {
    const escape_case& c = GetParam();
    online_bench bench;
    bench.wait(600);
    bench.say("x");
    bench.wait(c.before_ms);
    for (int i = 0; i < 3; ++i) {
        if (i) bench.wait(c.between_ms);
        bench.say("+");
    }
    // The remote also echoes the plus signs, but those echoes were returned by the say() calls
    // above, so only the modem's own answer can appear here.
    std::string reply = bench.wait(c.after_ms);
    if (c.escapes) {
        EXPECT_EQ(reply, "\r\nOK\r\n");
        EXPECT_EQ(bench.modem->state(), modem_state::ONLINE_COMMAND);
        EXPECT_TRUE(bench.modem->cd());
    } else {
        EXPECT_EQ(reply, "");
        EXPECT_EQ(bench.modem->state(), modem_state::ONLINE);
    }
}

// S12 = 50: a guard time of one second.
INSTANTIATE_TEST_SUITE_P(table, escape_guard,
                         ::testing::Values(escape_case{1000, 10, 1000, true},
                                           escape_case{999, 10, 5000, false},
                                           escape_case{1000, 999, 1000, true},
                                           escape_case{1000, 1000, 5000, false},
                                           escape_case{1000, 10, 999, false}));

// Each "+++" needs a full second of silence on both sides, hence the waits around it. The first
// wait also lets the greeting go by.
TEST(data_mode, escape_then_back_online_or_hang_up) {
    online_bench bench;
    bench.wait(2000);
    bench.say("+++");
    EXPECT_EQ(bench.wait(1000), "\r\nOK\r\n");
    EXPECT_EQ(bench.say("ATD1\r"), "\r\nERROR\r\n");   // the call is still up
    EXPECT_EQ(bench.say("ATO\r"), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(bench.say("ok"), "ok");  // remote echo again
    bench.wait(1000);
    bench.say("+++");
    bench.wait(1000);
    EXPECT_EQ(bench.say("ATH0\r"), "\r\nOK\r\n");
    EXPECT_FALSE(bench.modem->cd());
    EXPECT_EQ(bench.modem->state(), modem_state::COMMAND);
    EXPECT_EQ(bench.wait(200000), "");  // the remote's hang-up is gone with the call
}

struct dtr_case {
    const char* setting;
    modem_state after;
    const char* reply;
    bool cd;
};

class dtr_drop : public ::testing::TestWithParam<dtr_case> {};

// take() is called with no wait in between, so the modem has to act in the same instant that DTR
// falls. &C1 is set so that carrier detect shows whether the call survived.
TEST_P(dtr_drop, acts_by_the_ampersand_d_setting) {
    const dtr_case& c = GetParam();
    modem_bench bench("number 1\n attempt CONNECT 2400\n");
    bench.say(std::string("ATE0 &C1 ") + c.setting + "\rATD1\r");
    EXPECT_EQ(bench.wait(2000), "\r\nCONNECT 2400\r\n");
    bench.modem->set_dtr(false);
    EXPECT_EQ(bench.take(), c.reply);
    EXPECT_EQ(bench.modem->state(), c.after);
    EXPECT_EQ(bench.modem->cd(), c.cd);
}

INSTANTIATE_TEST_SUITE_P(
    table, dtr_drop,
    ::testing::Values(dtr_case{"&D0", modem_state::ONLINE, "", true},
                      dtr_case{"&D1", modem_state::ONLINE_COMMAND, "\r\nOK\r\n", true},
                      dtr_case{"&D2", modem_state::COMMAND, "\r\nNO CARRIER\r\n", false},
                      // The reset brings back the stored &C0: CD always on.
                      dtr_case{"&D3", modem_state::COMMAND, "", true}));

// Echo was switched off but not stored, so its return in the last reply proves that the profile
// was reloaded. The reset itself prints nothing.
TEST(dtr_drop, reset_brings_back_the_stored_profile) {
    modem_bench bench;
    bench.say("ATE0 &D3\r");
    bench.modem->set_dtr(false);
    bench.modem->set_dtr(true);
    EXPECT_EQ(bench.say("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(carrier_detect, follows_the_call_only_with_ampersand_c1) {
    modem_bench bench("number 1\n attempt CONNECT 2400\n");
    EXPECT_TRUE(bench.modem->cd());  // factory &C0
    bench.say("AT&C1\r");
    EXPECT_FALSE(bench.modem->cd());
    bench.say("ATD1\r");
    bench.wait(2000);
    EXPECT_TRUE(bench.modem->cd());
}

// Low RTS holds back even the echo, but the command is still received and carried out. The held
// output comes in full, with no wait, once RTS rises.
TEST(flow_control, rts_low_holds_the_output_with_ampersand_k3) {
    modem_bench bench;
    bench.say("AT&K3\r");
    bench.modem->set_rts(false);
    EXPECT_EQ(bench.say("AT\r"), "");
    bench.modem->set_rts(true);
    EXPECT_EQ(bench.take(), "AT\r\r\nOK\r\n");
}

// Rings start at 10, 16 and 22 seconds. The greeting has no delay, so Hello directly follows
// CONNECT in the same wait.
const char RING_IN[] = "ring-in after 10 rings 3 every 6\n"
                       " answer after 2 CONNECT 9600\n greeting after 0 Hello\n";

TEST(ring_in, rings_and_gives_up_unanswered) {
    modem_bench bench(RING_IN);
    bench.say("ATE0\r");
    EXPECT_EQ(bench.wait(9999), "");
    for (int ring = 1; ring <= 3; ++ring) {
        // Each ring lasts 2 seconds. The first pass needs only 1 ms after the 9999 above; later
        // ones wait the 4 seconds of silence left of the 6 second period, so the second ring comes
        // at 10 + 2 + 4 = 16 seconds.
        EXPECT_EQ(bench.wait(ring == 1 ? 1 : 4000), "\r\nRING\r\n") << ring;
        EXPECT_TRUE(bench.modem->ri());
        EXPECT_EQ(bench.modem->settings().reg[modemsim::S_RING_COUNT], ring);
        bench.wait(2000);
        EXPECT_FALSE(bench.modem->ri());
    }
    EXPECT_EQ(bench.wait(60000), "");
    EXPECT_EQ(bench.modem->settings().reg[modemsim::S_RING_COUNT], 0);
}

// The second ring starts at 16 seconds and ends at 18, when the modem goes off hook; CONNECT
// follows 2 seconds later, at 20.
TEST(ring_in, auto_answer_after_s0_rings) {
    modem_bench bench(RING_IN);
    bench.say("ATE0 S0=2\r");
    EXPECT_EQ(bench.wait(10000), "\r\nRING\r\n");
    EXPECT_EQ(bench.wait(6000), "\r\nRING\r\n");
    EXPECT_EQ(bench.wait(2000), "");       // off hook when the second ring ends
    EXPECT_EQ(bench.modem->state(), modem_state::ANSWERING);
    EXPECT_EQ(bench.wait(2000), "\r\nCONNECT 9600\r\nHello");
}

TEST(ring_in, no_auto_answer_while_dtr_is_low_with_ampersand_d2) {
    modem_bench bench(RING_IN);
    bench.say("ATE0 S0=1 &D2\r");
    bench.modem->set_dtr(false);
    // The ring ends at 12 seconds, when S0=1 would otherwise answer, so 13 seconds is late enough
    // to see that it did not. Dropping DTR on hook adds no message of its own.
    EXPECT_EQ(bench.wait(13000), "\r\nRING\r\n");
    EXPECT_EQ(bench.modem->state(), modem_state::COMMAND);
}

// ATA is typed while the first ring is still sounding, and the 2 seconds to CONNECT count from the
// command.
TEST(ring_in, ata_answers_the_ringing_call) {
    modem_bench bench(RING_IN);
    bench.say("ATE0\r");
    EXPECT_EQ(bench.wait(10000), "\r\nRING\r\n");
    EXPECT_EQ(bench.say("ATA\r"), "");
    EXPECT_EQ(bench.wait(2000), "\r\nCONNECT 9600\r\nHello");
    EXPECT_EQ(bench.modem->state(), modem_state::ONLINE);
}

TEST(ring_in, ata_with_no_caller_waits_s7_seconds) {
    modem_bench bench;
    bench.say("ATE0 S7=5\rATA\r");
    EXPECT_EQ(bench.wait(4999), "");
    EXPECT_EQ(bench.wait(1), "\r\nNO CARRIER\r\n");
}

// What carrier detect shows with &C0 (on whenever the modem is on) and &C1
// (on for a call only): on hook, in a call, escaped from it, and after it.
struct dcd_case {
    const char* setting;
    bool on_hook, in_call, escaped, after;
};

class dcd_setting : public ::testing::TestWithParam<dcd_case> {};

TEST_P(dcd_setting, shows_the_call_or_stays_on) {
    const dcd_case& c = GetParam();
    modem_bench bench("number 1\n attempt CONNECT 2400\n");
    bench.say(std::string("ATE0 ") + c.setting + "\r");
    EXPECT_EQ(bench.modem->cd(), c.on_hook);
    bench.say("ATD1\r");
    bench.wait(2000);
    EXPECT_EQ(bench.modem->cd(), c.in_call);
    // Guard time before the escape; without this silence "+++" would pass as data and no OK would
    // come.
    bench.wait(1000);
    bench.say("+++");
    EXPECT_EQ(bench.wait(1000), "\r\nOK\r\n");
    EXPECT_EQ(bench.modem->cd(), c.escaped);
    EXPECT_EQ(bench.say("ATH0\r"), "\r\nOK\r\n");
    EXPECT_EQ(bench.modem->cd(), c.after);
}

INSTANTIATE_TEST_SUITE_P(table, dcd_setting,
                         ::testing::Values(dcd_case{"&C0", true, true, true, true},
                                           dcd_case{"&C1", false, true, true, false}));

// On hook with carrier detect held on (&C0), "+++" framed by the guard time
// is no escape: the modem echoes it as it echoes any text outside a command
// and answers nothing; ATO then finds no call.
TEST(escape, in_command_state_is_only_echoed) {
    modem_bench bench;
    EXPECT_TRUE(bench.modem->cd());
    bench.wait(2000);
    EXPECT_EQ(bench.say("+++"), "+++");
    EXPECT_EQ(bench.wait(3000), "");
    EXPECT_EQ(bench.modem->state(), modem_state::COMMAND);
    // The leading carriage return ends the line that "+++" began, so that ATO starts a new one.
    EXPECT_EQ(bench.say("\rATO\r"), "\rATO\r\r\nNO CARRIER\r\n");
    EXPECT_EQ(bench.say("AT\r"), "AT\r\r\nOK\r\n");
}

} // namespace
