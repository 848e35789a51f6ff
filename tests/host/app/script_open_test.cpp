// -F: the script is opened while the command line is read.
#include "tests/host/app/app_fixture.h"

#include "dialer/app/program_state.h"
#include "dialer/script/script_file.h"

namespace {

using app_test::dos_text;
using app_test::QvdialTest;

const std::string FATAL = "\nFatal file opening error\n";

class ScriptOpen : public QvdialTest {};

// No setup file exists: each of these must end before it is looked for.
TEST_F(ScriptOpen, FailuresGiveBothMessagesAndCode99)
{
    const struct { std::vector<std::string> args; const char* open_fails; std::string err; } cases[] = {
        {{"-F", "NOFILE.SCR"}, nullptr, "\n\aUnable to find the input file NOFILE.SCR"},
        {{"-Fnofile.scr", "-B2400"}, nullptr, "\n\aUnable to find the input file nofile.scr"},
        {{"-B2400", "-F"}, nullptr, "\n\aUnable to find the input file "},
        {{"-F", "LOCKED.SCR"}, "C:\\LOCKED.SCR", "\n\aUnable to open the input file LOCKED.SCR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        sim::reset();
        if (c.open_fails) {
            sim::write_file(c.open_fails, "QUIT\n");
            sim::make_open_fail(c.open_fails);
        }
        sim::program_result result = run(c.args);
        EXPECT_EQ(99, result.exit_code);
        EXPECT_EQ(dos_text(c.err), result.err);
        EXPECT_EQ(dos_text(FATAL), result.out);
    }
}

// A name longer than target_text is opened whole, also when the modem layer
// opens the script again from its start (it has no modem definition).
TEST_F(ScriptOpen, LongNameIsOpenedWhole)
{
    const std::string name = "C:\\SCRIPTS\\NIGHTLY\\OVERSEAS\\TRANSFER\\CALLS.SCR";
    ASSERT_GT(name.size(), size_t(TARGET_TEXT_LENGTH));
    for (const char* folder : {"C:\\SCRIPTS", "C:\\SCRIPTS\\NIGHTLY", "C:\\SCRIPTS\\NIGHTLY\\OVERSEAS",
                               "C:\\SCRIPTS\\NIGHTLY\\OVERSEAS\\TRANSFER"})
        sim::make_directory(folder);
    sim::write_file(name, "DIAL 555\n");
    sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(1, 2400));
    sim::program_result result = run({"-F", name});
    EXPECT_EQ(23, result.exit_code);   // no modem on the line
    EXPECT_EQ("", result.err);
    EXPECT_EQ(name.substr(0, TARGET_TEXT_LENGTH), target_text);
}

TEST_F(ScriptOpen, OpenScriptIsClosedByTheShutDown)
{
    sim::write_file("C:\\QVCONFIG.CFG", app_test::setup_bytes(1, 2400));
    sim::write_file("C:\\CALLS.SCR", "DIAL 555\n");
    sim::program_result result = run({"-F", "CALLS.SCR"});
    EXPECT_EQ(23, result.exit_code);   // no modem on the line
    EXPECT_EQ(1, script_mode);
    EXPECT_STREQ("CALLS.SCR", target_text);
    EXPECT_EQ(nullptr, script_file);
}

} // namespace
