// The modem table, text lists, result texts and the choice of a row.
#include "tests/host/modem/modem_fixture.h"

#include "dialer/modem/text_list.h"
#include "dialer/script/script_file.h"
#include "rt/string.h"

namespace {

TEST(modem_table, holds_the_three_built_in_modems_then_an_empty_name) {
    // These tests have no fixture to restore the table, and others change its first row, so each
    // begins from the built-in texts.
    reset_modem_table();
    EXPECT_STREQ(modem_table[0].name, "Zoom 9600/2400 Fax");
    EXPECT_STREQ(modem_table[0].init, "AT E1 S7=60 S11=55 X4 V1 &D2 S0=0");
    EXPECT_STREQ(modem_table[1].name, "Hayes Compatible");
    EXPECT_STREQ(modem_table[1].init, "AT &F &C1 &D2");
    EXPECT_STREQ(modem_table[2].name, "Practical Peripherals 14400FX");
    EXPECT_STREQ(modem_table[2].init, "AT &F0 &C1 &D2 S95=44");
    EXPECT_STREQ(modem_table[2].compress, "CLASS 5  V.42BIS");
    EXPECT_STREQ(modem_table[2].protocol, "LAP-M  ALT");
    EXPECT_EQ(modem_table[2].init_baud, 57600);
    EXPECT_EQ(modem_table[2].lock_baud, 1);
    EXPECT_EQ(modem_table[2].handshake, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(modem_table[i].fail, "NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER");
        EXPECT_EQ(modem_table[i].init_baud, i == 2 ? 57600 : 2400);
    }
    // The row after the last modem is told by its empty name. Looking up an empty name still gives
    // row 0, not this one.
    EXPECT_STREQ(modem_table[3].name, "");
}

TEST(modem_table, first_row_owns_copies_of_its_texts) {
    reset_modem_table();
    char source[100];
    rt::strcpy(source, "My office modem");
    set_first_row_text(MODEM_TEXT_NAME, source);
    set_first_row_text(MODEM_TEXT_FAIL, source);
    // The caller's buffer is overwritten after the calls; a table that kept the pointer would now
    // read "changed".
    rt::strcpy(source, "changed");
    EXPECT_STREQ(modem_table[0].name, "My office modem");
    // This compares addresses, not texts: two fields set from one source must each have storage of
    // their own, or setting one would alter the other.
    EXPECT_NE(modem_table[0].name, modem_table[0].fail);
    std::string long_text(70, 'x');
    set_first_row_text(MODEM_TEXT_INIT, long_text.c_str());
    // A text longer than MODEM_TEXT_MAX is cut to that length and the rest is dropped.
    EXPECT_EQ(std::string(modem_table[0].init), long_text.substr(0, MODEM_TEXT_MAX));
    EXPECT_STREQ(modem_table[1].init, "AT &F &C1 &D2");   // other rows untouched
    // Puts the built-in texts back, so nothing set here remains for the tests that follow.
    reset_modem_table();
    EXPECT_STREQ(modem_table[0].name, "Zoom 9600/2400 Fax");
}

struct list_case {
    const char* list;
    std::vector<std::string> items;
};

TEST(text_list, splits_at_two_or_more_spaces) {
    // A single space belongs to the item, as in "NO CARRIER"; two or more end it. Spaces at either
    // end are dropped, even a single one as in "CLASS 5 ", and a list of nothing but spaces has no
    // items.
    const list_case cases[] = {
        {"NO CARRIER  ERROR  NO DIALTONE", {"NO CARRIER", "ERROR", "NO DIALTONE"}},
        {"NO CARRIER BUSY", {"NO CARRIER BUSY"}},
        {"   LAP-M     ALT  ", {"LAP-M", "ALT"}},
        {"CLASS 5 ", {"CLASS 5"}},
        {"", {}},
        {"    ", {}},
    };
    for (const list_case& c : cases) {
        std::vector<std::string> got;
        // text_list_next() moves this cursor on with each item. The item comes with a length, and
        // both are used to build the string because the next item may follow directly in the list.
        const char* cursor = c.list;
        const char* item;
        int16_t length;
        while (text_list_next(cursor, item, length)) got.emplace_back(item, size_t(length));
        EXPECT_EQ(got, c.items) << '"' << c.list << '"';
    }
}

struct has_case {
    const char* line;
    const char* list;
    bool found;
};

TEST(line_has, finds_an_item_anywhere_case_mattering) {
    const char* fail = "NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER";
    // The item must stand in the line as a whole: "CARRIER" does not satisfy "NO CARRIER", while
    // text around the item does no harm. An empty list matches no line.
    const has_case cases[] = {
        {"NO CARRIER\r\n", fail, true},
        {"\r\nBUSY\r\n", fail, true},
        {"CARRIER\r\n", fail, false},
        {"busy\r\n", fail, false},
        {"BUSY\r\n", "NO CARRIER BUSY", false},     // one item with a single space
        {"NO CARRIER BUSY\r\n", "NO CARRIER BUSY", true},
        {"CONNECT 2400\r\n", fail, false},
        {"anything", "", false},
        {"", fail, false},
    };
    for (const has_case& c : cases)
        EXPECT_EQ(Modem::line_has(c.line, c.list), c.found) << c.line << " in " << c.list;
}

TEST(result_text, names_the_five_codes_and_nothing_else) {
    // The codes outside the five include positive, negative and the lowest int16_t values, so the
    // text cannot come from indexing an array with an unchecked code.
    const struct { int16_t code; const char* text; } cases[] = {
        {MODEM_SUCCESS, "Success"},          {MODEM_NO_RESPONSE, "No Response"},
        {MODEM_NO_CONNECTION, "No Connection"}, {MODEM_DISCONNECT_FAILED, "Disconnect failed"},
        {MODEM_USER_ABORT, "User abort"},    {1, "Unknown Error"},
        {-99, "Unknown Error"},              {RS_TIMEOUT, "Unknown Error"},
        {-104, "Unknown Error"},             {-32768, "Unknown Error"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Modem::result_text(c.code), c.text) << c.code;
}

using ModemChoice = ModemTest;

TEST_F(ModemChoice, looks_the_name_up_exactly_and_starts_idle) {
    const struct { const char* name; int row; } cases[] = {
        {"Hayes Compatible", 1},
        {"Practical Peripherals 14400FX", 2},
        {"hayes compatible", 0},
        {"Hayes", 0},
        {"", 0},
    };
    // This local port hides the fixture's member of the same name. It outlives each Modem in the
    // loop, and a Modem must not delete it, since it lies on the stack.
    PC8250 port(0, 2400, PC8250_KEEP_PARITY, -1, -1, 1, 1, 0, 0, 0);
    for (const auto& c : cases) {
        Modem m(&port, c.name, "");
        // definition points into the table itself, so later changes to row 0 are seen through it.
        // Case and full length both count: "hayes compatible" and "Hayes" fall back to row 0.
        EXPECT_EQ(m.definition, &modem_table[c.row]) << c.name;
        EXPECT_EQ(m.port, &port);
        EXPECT_EQ(m.connect_baud, 0);
        EXPECT_EQ(m.protocol_on, 0);
        EXPECT_EQ(m.compressing, 0);
        EXPECT_EQ(m.carrier_timeout, 60000);
        EXPECT_EQ(m.tone_dial, 1);
    }
}

TEST_F(ModemChoice, script_that_cannot_be_opened_again_is_reported) {
    sim::write_file("C:\\CALLS.SCR", "DIAL 555\n");
    ASSERT_STREQ(open_script("CALLS.SCR", "rt"), "");
    script_mode = 1;
    // Set after the first open has succeeded, so the failure strikes the constructor's attempt to
    // open the script again.
    sim::make_open_fail("C:\\CALLS.SCR");
    PC8250 port(0, 2400, PC8250_KEEP_PARITY, -1, -1, 1, 1, 0, 0, 0);
    Modem m(&port, "Hayes Compatible", "CALLS.SCR");
    EXPECT_EQ(sim::captured_stderr(), "\r\n\aUnable to open the input file CALLS.SCR");
    EXPECT_EQ(script_file, nullptr);
    // The failed script does not stop the constructor: the row is still looked up.
    EXPECT_EQ(m.definition, &modem_table[1]);
}

TEST_F(ModemChoice, script_is_opened_again_from_its_first_line) {
    sim::write_file("C:\\CALLS.SCR", "DIAL 555\nQUIT\n");
    ASSERT_STREQ(open_script("CALLS.SCR", "rt"), "");
    char line[40];
    // With one line read, the file stands at QUIT. Getting DIAL 555 again below is then proof that
    // reading restarted at the top.
    ASSERT_NE(rt::fgets(line, sizeof line, script_file), nullptr);   // read past line 1
    script_mode = 1;
    PC8250 port(0, 2400, PC8250_KEEP_PARITY, -1, -1, 1, 1, 0, 0, 0);
    Modem m(&port, "Hayes Compatible", "CALLS.SCR");
    ASSERT_NE(script_file, nullptr);
    ASSERT_NE(rt::fgets(line, sizeof line, script_file), nullptr);
    EXPECT_STREQ(line, "DIAL 555\n");
    EXPECT_EQ(sim::captured_stderr(), "");
    // The constructor leaves the script open for its reader, so the test closes it.
    close_script();
}

} // namespace
