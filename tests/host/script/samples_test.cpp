// The sample scripts that ship beside QVDIAL.EXE, run against the modem
// simulator's scenario that ships with them.
#include "tests/host/script/script_fixture.h"

#include <fstream>
#include <sstream>

namespace {

using script_test::contains;
using script_test::count_of;
using script_test::ScriptTest;

// The tree's root is whatever precedes tests/host/script/ in this source file's own path, so
// __FILE__ has to contain that text with forward slashes.
std::string sample(const std::string& name)
{
    const std::string here = __FILE__;
    const std::string path = here.substr(0, here.rfind("tests/host/script/")) + "dialer/samples/" + name;
    // Binary mode hands over the sample's line ends and control characters exactly as stored.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A sample that cannot be opened fails the test here, but the caller still goes on with an
    // empty text.
    EXPECT_TRUE(file.good()) << path;
    return text.str();
}

class Samples : public ScriptTest {
protected:
    sim::program_result run_sample(const std::string& name)
    {
        sim::write_file("C:\\" + name, sample(name));
        return sim::run_program(qvdial_main, {"-F", name});
    }
};

TEST_F(Samples, NightlyCallLogsIn)
{
    sim::set_time_of_day(23, 29, 50);
    attach_modem(sample("BOARD.SCN"));
    sim::program_result result = run_sample("NIGHTLY.SCR");
    EXPECT_EQ(0, result.exit_code);
    // One unbroken match: nothing else may reach the modem between the dialling, the log-in and
    // the AT.
    EXPECT_TRUE(contains(sent(), "ATDT555-0199\rSECRET\rAT\r")) << sent();
    EXPECT_TRUE(contains(result.out, "Night call done.")) << result.out;
    EXPECT_EQ(modemsim::modem_state::COMMAND, line->modem().state());
    EXPECT_TRUE(contains(sim::read_file("C:\\NIGHTLY.LOG"), "\r\nWAITFORSTRING Password\r\n"));
}

TEST_F(Samples, AnswerTakesTheCallIntoTheTerminal)
{
    sim::set_time_of_day(22, 0, 0);
    attach_modem(sample("BOARD.SCN"));
    // run_program returns only when the program has ended, so the keys are queued beforehand, for
    // 90 simulated seconds.
    sim::type_keys("\x1bQ", 90000, 500);
    // The run's own bells are counted as the difference from this value.
    unsigned bells = sim::bell_count();
    sim::program_result result = run_sample("ANSWER.SCR");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(3u, sim::bell_count() - bells);
    EXPECT_TRUE(contains(result.out, "A call came in"));
    EXPECT_TRUE(contains(sent(), "ATS0=1\rATA\r"));
    EXPECT_EQ(1u, count_of(result.out, "Please tap ESCAPE now."));
    EXPECT_EQ(modemsim::modem_state::COMMAND, line->modem().state()) << "hung up after the terminal";
}

} // namespace
