// The AT dialogue against the modem simulator, through the simulated UART
// and the interrupt-driven PC8250 driver.
#include "tests/host/modem/modem_fixture.h"

#include "sim/uart_test_peer.h"

namespace {

using modemsim::modem_state;

// clock_ms moves in BIOS ticks of about 55 ms.
constexpr uint64_t CLOCK_STEP_MS = 55;

// Text as it reaches standard output: the runtime writes LF as CR LF.
std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The CR goes in ahead of the LF, so "\nWAITFORSTRING timeout" grows from 22 to 23 bytes.
        // Tests that cut the tail off shown() count with this extra byte.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(ModemTest, initialize_wakes_the_modem_then_sends_the_init_string) {
    // Each sent text begins with the CR that wakes the modem, followed by the row's init string
    // and its closing CR.
    const struct { const char* name; const char* sent; int32_t baud; int16_t rts_cts; } rows[] = {
        {"Zoom 9600/2400 Fax", "\rAT E1 S7=60 S11=55 X4 V1 &D2 S0=0\r", 2400, 0},
        {"Hayes Compatible", "\rAT &F &C1 &D2\r", 2400, 0},
        {"Practical Peripherals 14400FX", "\rAT &F0 &C1 &D2 S95=44\r", 57600, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The framework runs SetUp once for the whole test, so each row renews the simulated PC by
        // hand. TearDown goes first because it releases the Modem, then the simulated modem, then
        // the port they both use.
        TearDown();
        SetUp();
        start("", row.name);
        uint64_t t0 = now_ms();
        EXPECT_EQ(modem->initialize(), MODEM_SUCCESS);
        EXPECT_GE(now_ms() - t0, 1000u);
        EXPECT_EQ(sent(), row.sent);
        // start() opens the port at 2400, so the 57600 of the third row shows that initialize()
        // itself moved the port to the row's init_baud.
        EXPECT_EQ(port->current.baud, row.baud);
        EXPECT_EQ(port->current.rts_cts, row.rts_cts);
        // Every reply byte is shown as it arrives, unchanged.
        std::string echo = std::string(row.sent + 1) + "\r\nOK\r\n";
        // The modem echoes the command with its CR before it answers. The text is compared without
        // dos_text, since a CR LF from the modem must come out as two bytes and not as CR CR LF.
        EXPECT_NE(shown().find(echo), std::string::npos) << shown();
    }
}

TEST_F(ModemTest, initialize_of_a_silent_modem_gives_no_response) {
    start("power off\n");
    uint64_t t0 = now_ms();
    EXPECT_EQ(modem->initialize(), MODEM_NO_RESPONSE);
    // 1000 ms pause and 2000 ms for OK, on a clock of 55 ms steps; the last
    // read may take its whole 500 ms.
    EXPECT_GE(now_ms() - t0, 3000u - CLOCK_STEP_MS);
    // The upper bound is 3000 + 500 + 55 = 3555 ms: one last read begun just before the deadline,
    // plus one step of the clock.
    EXPECT_LE(now_ms() - t0, 3000u + 500 + CLOCK_STEP_MS);
}

TEST_F(ModemTest, a_key_breaks_off_the_wait_and_is_consumed) {
    start("power off\n");
    // At 1500 ms the 1000 ms pause is over, so the key falls into the wait for OK.
    sim::type_keys("x", now_ms() + 1500);
    EXPECT_EQ(modem->initialize(), MODEM_USER_ABORT);
    // A key left in the buffer would break off the next wait as well.
    EXPECT_EQ(sim::keys_not_read(), 0u);
    sim::type_extended_key(sim::SCAN_F1, now_ms() + 100);
    EXPECT_EQ(modem->rara_for_ok(), MODEM_USER_ABORT);
    EXPECT_EQ(sim::keys_not_read(), 0u);   // both bytes of the one key
    // With the buffer empty check_abort() gives 0. A leftover scan code of F1 would count here as
    // a second key.
    EXPECT_EQ(modem->check_abort(), 0);
}

struct dial_case {
    const char* row;
    const char* attempt;        // the scenario's answer to the dial
    int16_t result;
    // What dial() leaves in connect_baud: 0 if the call failed or CONNECT named no speed,
    // init_baud if the row locks its speed, otherwise the number after CONNECT.
    int32_t connect_baud;
    int32_t port_baud;          // afterwards
    // The scenario names LAP-M and V.42BIS for every case, but the Hayes row has empty text lists,
    // so both flags stay 0 there. They become 1 for the PP row once the call connects.
    int16_t protocol_on, compressing;
    uint32_t max_ms;            // the result comes this soon
};

// TEST_P needs a fixture that carries a parameter; the plain TEST_F tests go on using ModemTest
// without one.
class ModemDial : public ModemTest, public ::testing::WithParamInterface<dial_case> {};

TEST_P(ModemDial, reads_the_result_and_sets_the_speed) {
    const dial_case& c = GetParam();
    sim::set_dos_time_cost_us(1000);             // fewer polls in the long waits
    start(std::string("number 555-0142\n attempt ") + c.attempt +
              "\n protocol LAP-M\n compression V.42BIS\n",
          c.row);
    ASSERT_EQ(modem->initialize(), MODEM_SUCCESS);
    // initialize() has put the PP port at 57600. Back at 2400, the port shows whether dial()
    // touches it: a locked row must report 57600 in connect_baud and still leave the port at 2400.
    port->set_line(2400, -1, -1, -1);
    uint64_t t0 = now_ms();
    EXPECT_EQ(modem->dial("555-0142"), c.result);
    // A result from the modem must end the wait at once. SILENCE alone may use the full carrier
    // timeout, 60000 + 500 + 55 = 60555 ms.
    EXPECT_LE(now_ms() - t0, c.max_ms);
    EXPECT_EQ(modem->connect_baud, c.connect_baud);
    EXPECT_EQ(port->current.baud, c.port_baud);
    EXPECT_EQ(modem->protocol_on, c.protocol_on);
    EXPECT_EQ(modem->compressing, c.compressing);
    EXPECT_NE(sent().find("ATDT555-0142\r"), std::string::npos);
}

// These names must equal the table's names to the letter. A name that is not found raises no error
// but selects row 0, and the expected values would then belong to another modem.
const char* const HAYES = "Hayes Compatible";
const char* const PP = "Practical Peripherals 14400FX";

INSTANTIATE_TEST_SUITE_P(
    table, ModemDial,
    ::testing::Values(
        dial_case{HAYES, "CONNECT 2400/ARQ", MODEM_SUCCESS, 2400, 2400, 0, 0, 2600},
        dial_case{HAYES, "CONNECT 9600/ARQ", MODEM_SUCCESS, 9600, 9600, 0, 0, 2600},
        dial_case{HAYES, "CONNECT", MODEM_SUCCESS, 0, 2400, 0, 0, 2600},
        // Locked speed: init_baud, the port left alone.
        dial_case{PP, "CONNECT 9600/ARQ", MODEM_SUCCESS, 57600, 2400, 1, 1, 2600},
        dial_case{HAYES, "BUSY", MODEM_NO_CONNECTION, 0, 2400, 0, 0, 2600},
        dial_case{HAYES, "NO CARRIER", MODEM_NO_CONNECTION, 0, 2400, 0, 0, 2600},
        dial_case{HAYES, "NO DIALTONE", MODEM_NO_CONNECTION, 0, 2400, 0, 0, 2600},
        dial_case{PP, "NO ANSWER", MODEM_NO_CONNECTION, 0, 2400, 0, 0, 2600},
        dial_case{HAYES, "SILENCE", MODEM_NO_CONNECTION, 0, 2400, 0, 0, 60000 + 500 + CLOCK_STEP_MS}));

TEST_F(ModemTest, carrier_timeout_still_ends_across_midnight) {
    const sim::midnight kinds[] = {sim::midnight::WRAPS, sim::midnight::RUNS_ON};
    for (sim::midnight kind : kinds) {
        TearDown();
        SetUp();
        sim::set_midnight_behaviour(kind);
        // Set after SetUp(), which resets the simulator. The 60 s wait begins 30 s before
        // midnight, so a deadline of 24:00:30 is never reached by a clock that falls back to zero;
        // the wait has to allow for that.
        sim::set_time_of_day(23, 59, 30);
        sim::set_dos_time_cost_us(2000);         // fewer polls in the long wait
        start("number 1\n attempt SILENCE\n");
        uint64_t t0 = now_ms();
        EXPECT_EQ(modem->dial("1"), MODEM_NO_CONNECTION);
        EXPECT_GE(now_ms() - t0, 60000u - CLOCK_STEP_MS);
        EXPECT_LE(now_ms() - t0, 60000u + 500 + CLOCK_STEP_MS);
    }
}

TEST_F(ModemTest, ring_anywhere_in_a_line_answers_at_once_but_ringback_does_not) {
    // RING counts as a whole word. In "RINGING RING" the first match is only the start of a longer
    // word, so the search has to go on to the second.
    const struct { const char* progress; bool answered; } cases[] = {
        {"RING", true},
        {"CALL RING 2", true},
        {"RINGING", false},        // the far end ringing: wait for the result
        {"RINGING RING", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        TearDown();
        SetUp();
        // CONNECT comes 5 s later than the progress line, which leaves time to see whether dial()
        // returns on the RING or waits for the result.
        start(std::string("number 1\n progress ") + c.progress + "\n attempt after 5 CONNECT 2400\n");
        modem->initialize();
        EXPECT_EQ(modem->dial("1"), MODEM_SUCCESS);
        sim::advance_ms(100);                    // an ATA leaves the UART
        std::string s = sent();
        if (c.answered) {
            EXPECT_EQ(modem->connect_baud, 0);   // the connection is not awaited
            // The last 10 bytes are the dial command (6) and the ATA (4). With fewer bytes sent,
            // the subtraction would wrap and substr would throw, which also fails the test.
            EXPECT_EQ(s.substr(s.size() - 10), "ATDT1\rATA\r");
        } else {
            EXPECT_EQ(modem->connect_baud, 2400);
            // The dial command is still the last thing sent, so no ATA followed it.
            EXPECT_EQ(s.substr(s.size() - 6), "ATDT1\r");
            EXPECT_EQ(sim_modem->modem().state(), modem_state::ONLINE);
        }
    }
}

TEST_F(ModemTest, auto_answer_takes_the_incoming_call) {
    start("ring-in after 5 rings 3\n answer after 1 CONNECT 2400\n greeting after 0 Hi\n");
    modem->initialize();
    // auto_answer() returns once it has sent ATA, before the call is up. The wait for "Hi" below
    // gives the simulated modem the time to connect, so the state is checked after it.
    EXPECT_EQ(modem->auto_answer(), MODEM_SUCCESS);
    // The ATA came while it rang: the modem answers and the call comes up.
    EXPECT_STREQ(modem->rara_for_string("WAITFORSTRING Hi"), "Hi");
    std::string s = sent();
    EXPECT_EQ(s.substr(s.size() - 11), "ATS0=1\rATA\r");
    EXPECT_EQ(sim_modem->modem().state(), modem_state::ONLINE);
    EXPECT_EQ(port->carrier(), 1);
}

TEST_F(ModemTest, answer_reports_the_connection) {
    start("ring-in after 1 rings 3\n answer after 1 CONNECT 9600\n");
    modem->initialize();
    sim::advance_ms(1200);                       // RING waits in the port
    // Drops the RING already received, so that answer() reads just what follows its own ATA.
    // Unlike a RING seen by dial(), this path waits for CONNECT and takes the speed from it.
    port->flush_rx();
    EXPECT_EQ(modem->answer(), MODEM_SUCCESS);
    EXPECT_EQ(modem->connect_baud, 9600);
}

TEST_F(ModemTest, pulse_dialling_sends_p) {
    start("number 1\n attempt CONNECT 2400\n");
    // Set after start(), which builds the Modem, and the constructor puts tone_dial at 1.
    modem->tone_dial = 0;
    EXPECT_EQ(modem->dial("1"), MODEM_SUCCESS);
    EXPECT_EQ(sim_modem->modem().last_dial_string(), "P1");
}

TEST_F(ModemTest, read_register_takes_the_last_number_before_ok) {
    start("");
    modem->initialize();
    // The modem echoes ATS7? first, and that echo holds a number too. Taking the last number
    // before OK gives the register's value and not the 7 of the command.
    EXPECT_EQ(modem->read_register(7), 50);      // the Hayes factory value
    EXPECT_EQ(modem->command("ATS0=12"), MODEM_SUCCESS);
    EXPECT_EQ(modem->read_register(0), 12);
    EXPECT_NE(sent().find("ATS0?\r"), std::string::npos);
}

TEST_F(ModemTest, read_register_without_ok_waits_three_seconds) {
    const struct { const char* reply; int16_t result; } cases[] = {
        {"", MODEM_NO_RESPONSE},
        {"255\r\n", 255},
        {"ERROR\r\n", MODEM_NO_RESPONSE},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // A bare peer stands in for the modem simulator here, so start() is not used. sim_modem
        // stays null, and sent() must not be called; peer.text() takes its place.
        port.reset(new PC8250(0, 2400, PC8250_KEEP_PARITY, -1, -1, 1, 1, 0, 0, 0));
        sim::uart_test_peer peer(*sim::com_port(0));
        Modem m(port.get(), "Hayes Compatible", "");
        peer.send(c.reply);
        uint64_t t0 = now_ms();
        // No case sends OK, so each one uses up the 3 s. A number seen by then still counts, as
        // 255 does; silence and ERROR hold no number and give MODEM_NO_RESPONSE.
        EXPECT_EQ(m.read_register(1), c.result) << c.reply;
        EXPECT_GE(now_ms() - t0, 3000u - CLOCK_STEP_MS);
        EXPECT_LE(now_ms() - t0, 3000u + 500 + CLOCK_STEP_MS);
        EXPECT_EQ(peer.text(), "ATS1?\r");
    }
}

// A call whose remote sends lines after it connects.
const char GREETING_CALL[] = "number 1\n attempt after 1 CONNECT 2400\n"
                             " greeting after 0.5 \"NO CONNECT\\r\\nCONNECT 2400  yes\\r\\n\"\n";

TEST_F(ModemTest, rara_for_string_waits_for_a_line_that_begins_with_the_text) {
    // Blanks after the keyword are dropped, but those at the end belong to the text: "CONNECT 2400
    // " fits the greeting "CONNECT 2400  yes". Case is ignored, and an empty text fits any line.
    const struct { const char* line; const char* awaited; } cases[] = {
        {"WAITFORSTRING connect", "connect"},
        {"WAITFORSTRING    CONNECT 2400  ", "CONNECT 2400  "},
        {"WAITFORSTRING", ""},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        start(GREETING_CALL);
        ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);
        uint64_t t0 = now_ms();
        EXPECT_STREQ(modem->rara_for_string(c.line), c.awaited);
        // The greeting starts half a second after the connection, so a match comes far sooner than
        // one carrier timeout of 60 s.
        EXPECT_LT(now_ms() - t0, 2000u) << c.line;
    }
}

TEST_F(ModemTest, rara_for_string_gives_up_after_three_carrier_timeouts) {
    sim::set_time_of_day(23, 58, 0);             // the wait spans midnight
    sim::set_dos_time_cost_us(2000);
    start(GREETING_CALL);
    ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);
    // Also set in the test of the key below, so that the missing timeout message there cannot be
    // put down to echo_on.
    echo_on = 1;
    uint64_t t0 = now_ms();
    EXPECT_STREQ(modem->rara_for_string("WAITFORSTRING no such line"), "<ERR>");
    // Three carrier timeouts of 60000 ms make 180000 ms, and the clock's step is allowed for once,
    // not three times.
    EXPECT_GE(now_ms() - t0, 180000u - CLOCK_STEP_MS);
    EXPECT_LE(now_ms() - t0, 180000u + 500 + CLOCK_STEP_MS);
    std::string s = shown();
    EXPECT_EQ(s.substr(s.size() - 23), dos_text("\nWAITFORSTRING timeout"));
}

TEST_F(ModemTest, rara_for_string_broken_off_by_a_key_is_not_a_timeout) {
    start(GREETING_CALL);
    ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);
    echo_on = 1;
    // The key comes well after the greeting, which does not match, so the wait is still running
    // when it is pressed.
    sim::type_keys("q", now_ms() + 5000);
    EXPECT_STREQ(modem->rara_for_string("WAITFORSTRING never"), "<ERR>");
    // A key and a timeout both return "<ERR>"; the message on the screen is what tells them apart.
    EXPECT_EQ(shown().find("WAITFORSTRING timeout"), std::string::npos);
}

TEST_F(ModemTest, hangup_of_an_idle_modem_never_sends_the_escape) {
    start("");
    modem->initialize();
    // Moved away from 2400 so that the check at the end shows hangup() returning the port to the
    // row's init_baud.
    port->set_line(9600, -1, -1, -1);
    uint64_t t0 = now_ms();
    EXPECT_EQ(modem->hangup(), MODEM_SUCCESS);
    EXPECT_GE(now_ms() - t0, 1250u - CLOCK_STEP_MS);
    EXPECT_EQ(sent().find("+++"), std::string::npos);
    // The OK to this AT shows that the modem is in command mode, which is why no escape has to
    // follow.
    EXPECT_EQ(sent().substr(sent().size() - 3), "AT\r");
    EXPECT_EQ(port->current.baud, 2400);
}

TEST_F(ModemTest, hangup_escapes_from_a_call_that_survives_the_dtr_drop) {
    start("number 1\n attempt CONNECT 9600\n");
    modem->initialize();
    // This has to come after initialize(), whose init string contains &D2 and would turn the
    // reaction to DTR on again.
    ASSERT_EQ(modem->command("AT&D0"), MODEM_SUCCESS);   // DTR drops are ignored
    ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);
    ASSERT_EQ(port->current.baud, 9600);
    EXPECT_EQ(modem->hangup(), MODEM_SUCCESS);
    std::string s = sent();
    // The +6 skips the dial command itself, leaving what hangup() sent. The modem is still online
    // and gives no OK to the AT, so the escape and ATH0 follow.
    EXPECT_EQ(s.substr(s.find("ATDT1\r") + 6), "AT\r+++ATH0\r");
    EXPECT_EQ(sim_modem->modem().state(), modem_state::COMMAND);
    EXPECT_EQ(port->carrier(), 0);
    EXPECT_EQ(port->current.baud, 2400);
}

TEST_F(ModemTest, hangup_without_a_confirmation_fails_and_keeps_the_speed) {
    start("power off\n");
    port->set_line(9600, -1, -1, -1);
    EXPECT_EQ(modem->hangup(), MODEM_DISCONNECT_FAILED);
    // A dead modem gets the same sequence as one still in a call, because silence after AT looks
    // alike in both.
    EXPECT_EQ(sent(), "AT\r+++ATH0\r");
    // The speed goes back to init_baud only once the hangup is confirmed.
    EXPECT_EQ(port->current.baud, 9600);
}

TEST_F(ModemTest, show_status_reports_the_definition_and_the_call) {
    const char idle[] =
        "\nModem Status:\n\n"
        "Modem Name:           Hayes Compatible\n"
        "Init string:          AT &F &C1 &D2\n"
        "Fail strings:         NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER\n"
        "Compression strings:  \n"
        "Protocol strings:     \n"
        "Initial baud rate:    2400\n"
        "Baud rate locked:     N\n"
        "Hardware handshaking: N\n"
        "Dialing method:       Pulse\n"
        "Carrier timeout:      60000\n"
        "Connected:            N\n";
    start("number 1\n attempt CONNECT\n");
    modem->initialize();
    modem->tone_dial = 0;
    // The runtime's buffer is emptied before the captures are cleared. The other way round, text
    // left from initialize() would land in the status output, which is compared as a whole.
    rt::fflush(rt::out);
    sim::clear_captures();
    modem->show_status();
    EXPECT_EQ(shown(), dos_text(idle));

    ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);   // CONNECT without a speed
    sim::advance_ms(100);
    rt::fflush(rt::out);
    sim::clear_captures();
    modem->show_status();
    std::string connected(idle);
    // Both texts are 23 bytes long: the label padded to column 22, then the letter. Only a
    // connected modem gets the three further lines.
    connected.replace(connected.find("Connected:            N"), 23, "Connected:            Y");
    connected += "Local baud rate:      Not connected\n"
                 "Compressing:          N\n"
                 "Protocol:             Not connected\n";
    EXPECT_EQ(shown(), dos_text(connected));
}

TEST_F(ModemTest, show_status_of_a_locked_call_with_protocol_and_compression) {
    start("number 1\n attempt CONNECT 14400\n protocol LAP-M\n compression V.42BIS\n", PP);
    modem->initialize();
    ASSERT_EQ(modem->dial("1"), MODEM_SUCCESS);
    sim::advance_ms(100);
    rt::fflush(rt::out);
    sim::clear_captures();
    modem->show_status();
    std::string s = shown();
    // The row is locked, so the local speed is its init_baud of 57600 and the 14400 of the CONNECT
    // line does not appear.
    EXPECT_NE(s.find(dos_text("Compression strings:  CLASS 5  V.42BIS\n"
                              "Protocol strings:     LAP-M  ALT\n"
                              "Initial baud rate:    57600\n"
                              "Baud rate locked:     Y\n"
                              "Hardware handshaking: Y\n"
                              "Dialing method:       Tone\n")),
              std::string::npos) << s;
    EXPECT_NE(s.find(dos_text("Connected:            Y\n"
                              "Local baud rate:      57600\n"
                              "Compressing:          Y\n"
                              "Protocol:             Y\n")),
              std::string::npos) << s;
}

} // namespace

// The polls show what came with every NUL byte left out, wherever the NULs
// stand among the bytes and however many come in a row.
TEST_F(ModemTest, poll_shows_what_came_without_its_nul_bytes) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal. Made from a plain char pointer, the
    // strings would end at their first NUL and the cases would test nothing.
    const std::string cases[] = {
        "abc\0defgh\0\0\0\0ijklmnop\0q"s, "\0\0\0\0\0"s, "\0x"s, "xyz\0"s,
        "a longer run of bytes without any NUL"s,
    };
    // The bytes are put on the line directly, so the modem is off and adds none of its own.
    start("power off\n");
    for (const std::string& in : cases) {
        SCOPED_TRACE(in);
        // shown() returns everything since the last clearing, so the length before each case marks
        // where its own output begins.
        const size_t before = shown().size();
        for (char c : in) sim::com_port(0)->send_to_pc(uint8_t(c));
        // One poll has to find the whole text waiting. The longest case has 37 bytes: it needs
        // about 154 ms and gets 37 * 5 + 20 = 205.
        sim::advance_ms(in.size() * 5 + 20);    // 2400 bit/s: about 4 ms a byte
        modem->poll_line(false);
        std::string expected;
        for (char c : in)
            if (c != '\0') expected += c;
        EXPECT_EQ(shown().substr(before), expected);
    }
}
