// Dialling with retries, on a PC8250 with the modem simulator behind it.
#include <gtest/gtest.h>

#include <string>

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/modem/modem_table.h"
#include "dialer/script/dial.h"
#include "dialer/serial/pc8250.h"
#include "rt/stdio.h"
#include "sim/pc.h"
#include "tests/host/app/app_fixture.h"
#include "tests/host/modem/modem_fixture.h"
#include "tests/host/support/dos_text.h"

namespace {

using app_test::dos_text;

// Characterises how number_to_dial finds the number: a leading command word is dropped up to the
// first blank, then the remaining blanks are squeezed out while dashes stay.
TEST(NumberToDial, TakesTheNumberWithoutBlanks)
{
    // DIAL555 gives an empty number because digits glued to the command word go with it, whereas
    // text that starts with the number itself is taken whole.
    const struct { const char* text; const char* number; } cases[] = {
        {"DIAL 555 01 42", "5550142"},
        {"dial 555-0142", "555-0142"},
        {"DIALX 123", "123"},
        {"DIAL", ""},
        {"DIAL555", ""},
        {" 555 0142 ", "5550142"},
        {"555-0142", "555-0142"},
    };
    for (const auto& c : cases) {
        char number[81];
        number_to_dial(c.text, number, sizeof number);
        EXPECT_STREQ(c.number, number) << c.text;
    }
    // Room for three characters and the terminating zero: 5550142 is cut to 555, and the blank in
    // the text takes up no room.
    char small[4];
    number_to_dial("DIAL 555 0142", small, sizeof small);
    EXPECT_STREQ("555", small);
}

// The Modem on COM1 with the modem simulator behind it.
using DialWithRetries = ModemTest;
using test_support::count_of;

TEST_F(DialWithRetries, TriesUntilConnectedOrTheCountIsUsedUp)
{
    // redial counts the tries in all, not the extra ones. A connection leaves redial_count at 1
    // whether it came on try 2 or try 3 of 3; running out of tries leaves 0.
    const struct { int16_t redial; const char* attempts; int tries; const char* last_status; int16_t left; } cases[] = {
        {3, "  attempt BUSY\n  attempt BUSY\n  attempt CONNECT 2400\n", 3, "Success", 1},
        {3, "  attempt BUSY\n  attempt CONNECT 2400\n", 2, "Success", 1},
        {2, "  attempt NO ANSWER\n", 2, "No Connection", 0},
        {0, "  attempt BUSY\n", 1, "No Connection", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempts);
        // Each row gets a fresh fixture, since the counts below must cover the dialling of this
        // row alone.
        TearDown();
        SetUp();
        start(std::string("number 5550142\n") + c.attempts);
        redial_count = c.redial;
        // A count of 0 still dials once, so its line reads "Try #1 of 1".
        const int total = c.redial == 0 ? 1 : c.redial;

        dial_with_retries(*modem, "DIAL 555 0142");

        const std::string out = shown();
        EXPECT_EQ(size_t(c.tries), count_of(sent(), "ATDT5550142\r"));
        for (int t = 1; t <= c.tries; ++t)
            EXPECT_TRUE(app_test::contains(out, dos_text("\n Dialing: 5550142\t  Try #" + std::to_string(t) + " of "
                                                         + std::to_string(total) + "\n")))
                << t << testing::PrintToString(out);
        // Failed tries report a status as well, so the first row has three status lines for three
        // dial commands.
        EXPECT_EQ(size_t(c.tries), count_of(out, "\t Status: "));
        EXPECT_TRUE(app_test::contains(out, dos_text(std::string("\t Status: ") + c.last_status + "\n")));
        EXPECT_EQ(c.left, redial_count);
    }
}

TEST_F(DialWithRetries, NoNumberDialsNothing)
{
    start("");
    dial_with_retries(*modem, "DIAL");
    EXPECT_EQ("", sent());
    EXPECT_EQ(dos_text("\n\tOops: There is no number to dial.\n"), sim::captured_stderr());
}

} // namespace
