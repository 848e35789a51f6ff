// The help screen, byte for byte, and the build date in it.
#include "tests/host/app/app_fixture.h"

#include <regex>

#include "dialer/app/help.h"

namespace {

using app_test::dos_text;
using app_test::QvdialTest;

// Ends where the build date starts, because the date differs from build to build; a pattern checks
// the rest.
const std::string HELP_BEFORE_DATE =
    "\n\n    Quorvane/DIAL  Version 1.50\n"
    "\n    Dialing:   QVdial [-Fscript_file -D555-0142 -T -B2400 -P1 -W]"
    "\n\n   -F for the script File.  The manual lists DIAL, RARA, ... "
    "\n      commands that you put in the dialer script file."
    "\n   -D for command line Dialing, using the QVCONFIG.CFG file."
    "\n   -T for the simple Terminal."
    "\n   -B9600 Baud override."
    "\n   -P2    Port override."
    "\n   -W[99] to Rara for a phone call.  [Optionally specify minutes]."
    "\n   -H -? ? This help."
    "\n\n    Please read the QVDIAL.DOC manual for more information.\n\n"
    "    Compiled ";

class Help : public QvdialTest {};

TEST_F(Help, ShownExactlyForEveryWayOfAskingAndUnknownOptions)
{
    // The last row shows that -h ends the run at once: the missing script after it is not opened,
    // so there is no error text and the code stays 0.
    const std::vector<std::vector<std::string>> asking = {
        {}, {"-h"}, {"/H"}, {"-HELP"}, {"?"}, {"?anything"}, {"-?"}, {"-X"}, {"/"},
        {"-B2400", "-h", "-Fnever.scr"},
    };
    // The last character of MAKER_NOTICE is cut off and CR LF is matched in its place. The day may
    // not start with a blank or a zero.
    const std::regex date_and_notice("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}  "
                                     + std::string(MAKER_NOTICE).substr(0, std::string(MAKER_NOTICE).size() - 1)
                                     + "\r\n");
    for (const std::vector<std::string>& args : asking) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        sim::reset();
        // Puts the cursor well down the screen, so that help printed without clearing first would
        // not land on the top rows.
        sim::set_cursor(20, 1);
        sim::program_result result = run(args);

        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ("", result.err);
        const std::string head = dos_text(HELP_BEFORE_DATE);
        // Has to be an ASSERT: on output shorter than the head, the substr calls below would throw
        // instead of reporting a mismatch.
        ASSERT_EQ(head, result.out.substr(0, head.size()));
        EXPECT_TRUE(std::regex_match(result.out.substr(head.size()), date_and_notice))
            << result.out.substr(head.size());
        // The screen was cleared first: the help starts at the top, not at
        // the cursor's row.
        EXPECT_EQ("    Quorvane/DIAL  Version 1.50", sim::screen_lines()[2]);
    }
}

TEST_F(Help, BuildDateDropsTheBlankPaddingOfOneDigitDays)
{
    // The left column has the form of the compiler's __DATE__, which pads a one-digit day with a
    // blank.
    const struct { const char* compiler; const char* shown; } cases[] = {
        {"Feb 28 1994", "Feb 28 1994"},
        {"Feb  8 1994", "Feb 8 1994"},
        {"Dec 31 2026", "Dec 31 2026"},
        {"Jan  1 2000", "Jan 1 2000"},
    };
    for (const auto& c : cases) {
        char shown[16];
        format_build_date(c.compiler, shown, sizeof shown);
        EXPECT_STREQ(c.shown, shown) << c.compiler;
    }
    // Four characters and the terminating zero fit, so "Feb 8 1994" is cut right after the blank
    // that follows the month.
    char small[5];
    format_build_date("Feb  8 1994", small, sizeof small);
    EXPECT_STREQ("Feb ", small);
}

} // namespace
