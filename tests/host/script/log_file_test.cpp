// The log file: its header, its entries in order, appending across runs,
// the name without blanks, and the failure that ends the script.
#include "tests/host/script/script_fixture.h"

#include <regex>

namespace {

using script_test::contains;
using script_test::count_of;
using script_test::dos_text;
using script_test::ends_with;
using script_test::ScriptTest;

// The run of the usual kind: a modem definition, the log, three tries at
// a number that is busy twice, and a line of text once connected.
const char CALLS_SCRIPT[] =
    "NAME Office modem\n"
    "INIT AT &F &C1 &D2\n"
    "FAIL NO CARRIER  BUSY  NO ANSWER\n"
    "MODEMEND\n"
    "# not logged: before the log\n"
    "LOGFILE CALLS.LOG\n"
    "# Calls of the day, 100% logged\n"
    "REDIAL 3\n"
    "DIAL 555-0142\n"
    "GUEST|";
const char CALLS_SCENARIO[] = "number 555-0142\n attempt BUSY\n attempt BUSY\n attempt CONNECT 2400\n";

// The header with its time as a pattern: the log is opened a second or two
// after the start of the run.
std::string header_pattern(const char* name, const char* hour_minute, const char* date)
{
    return std::string("#\r\n###  ") + name + " opened at " + hour_minute + ":0[0-9]  " + date + "\r\n#\r\n";
}

const char CALLS_ENTRIES[] =
    "\r\nLOGFILE CALLS.LOG\r\n"
    "\r\n# Calls of the day, 100% logged\r\n\r\n"
    "\r\nREDIAL 3\r\n"
    "\r\nDIAL 555-0142\r\n"
    "\r\nGUEST|\r\n"
    "\r\nGUEST|\r\n";

std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([|.*+?()\[\]\\])"), R"(\$&)");
}

class LogFile : public ScriptTest {};

TEST_F(LogFile, TypicalRunLogsInOrderAndAppends)
{
    sim::set_date(1994, 3, 7);
    sim::set_time_of_day(9, 15, 0);
    attach_modem(CALLS_SCENARIO);
    sim::program_result result = run_script(CALLS_SCRIPT);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("\nLogfile: CALLS.LOG\n")));
    EXPECT_TRUE(contains(result.out, dos_text(" Dialing: 555-0142\t  Try #3 of 3\n")));
    EXPECT_FALSE(contains(sent(), "GUEST")) << "the last line had no newline";
    const std::string first = header_pattern("CALLS.LOG", "09:15", "3/7/1994") + escaped(CALLS_ENTRIES);
    EXPECT_TRUE(std::regex_match(sim::read_file("C:\\CALLS.LOG"), std::regex(first))) << sim::read_file("C:\\CALLS.LOG");

    // A second run the next day adds its own header and entries.
    line.reset();
    sim::set_date(1994, 3, 8);
    sim::set_time_of_day(22, 40, 0);
    attach_modem(CALLS_SCENARIO);
    EXPECT_EQ(0, run_script(CALLS_SCRIPT).exit_code);
    const std::string second = header_pattern("CALLS.LOG", "22:40", "3/8/1994") + escaped(CALLS_ENTRIES);
    EXPECT_TRUE(std::regex_match(sim::read_file("C:\\CALLS.LOG"), std::regex(first + second)))
        << sim::read_file("C:\\CALLS.LOG");
}

TEST_F(LogFile, DemonstrationHeaderAndNameWithoutBlanks)
{
    sim::set_date(1994, 12, 24);
    sim::set_time_of_day(8, 5, 0);
    attach_modem();
    EXPECT_EQ(0, run_script("DEMO\nMODEMEND\nLOGFILE My Log.Txt\nECHO %s%d\n").exit_code);
    ASSERT_TRUE(sim::file_exists("C:\\MYLOG.TXT"));
    const std::string expected = header_pattern("MyLog.Txt", "08:05", "12/24/1994") +
                                 "### Demonstration setting\\.\r\n#\r\n\r\nLOGFILE My Log\\.Txt\r\n\r\nECHO %s%d\r\n";
    EXPECT_TRUE(std::regex_match(sim::read_file("C:\\MYLOG.TXT"), std::regex(expected)))
        << sim::read_file("C:\\MYLOG.TXT");
}

TEST_F(LogFile, LogThatCannotBeOpenedEndsTheScriptWithCode45)
{
    attach_modem();
    sim::program_result result = run_script("LOGFILE C:\\LOGS\\RUN.LOG\nATZ|\n");
    EXPECT_EQ(45, result.exit_code);
    EXPECT_TRUE(contains(result.out, dos_text("\nLogfile: C:\\LOGS\\RUN.LOG\n")));
    EXPECT_EQ(dos_text("\n\aUnable to create or open the log file: C:\\LOGS\\RUN.LOG\nThere will be no log file.\n"),
              result.err);
    EXPECT_EQ(0, log_on);
    EXPECT_FALSE(contains(sent(), "ATZ"));
    // The start-up takes about two seconds, then the five-second pause.
    EXPECT_GE(now_ms(), 6 * 1000u);
    EXPECT_LE(now_ms(), 8 * 1000u);

    // Also when it is the last line, without a newline.
    TearDown();
    SetUp();
    attach_modem();
    EXPECT_EQ(45, run_script("ECHO ON\nLOGFILE C:\\LOGS\\RUN.LOG").exit_code);
}

// The time-out note of WAITFORSTRING goes to the log too.
TEST_F(LogFile, WaitForStringTimeoutIsLogged)
{
    attach_modem();
    sim::set_dos_time_cost_us(2000);
    EXPECT_EQ(45, run_script("LOGFILE RUN.LOG\nWAITFORSTRING CONNECT\n").exit_code);
    const std::string log = sim::read_file("C:\\RUN.LOG");
    EXPECT_TRUE(contains(log, "\r\nWAITFORSTRING timeout\r\n\r\nWAITFORSTRING CONNECT\r\n\r\n<ERR>\r\n")) << log;
    EXPECT_EQ(1u, count_of(log, "###  RUN.LOG opened at "));
}

// The same file named again, or under another name, is appended to: the
// first header and entries stay, and everything comes in the order written.
TEST_F(LogFile, SameFileNamedAgainKeepsItsRecord)
{
    for (const char* again : {"CALLS.LOG", "C:\\CALLS.LOG"}) {
        SCOPED_TRACE(again);
        TearDown();
        SetUp();
        sim::set_date(1994, 3, 7);
        sim::set_time_of_day(9, 15, 0);
        attach_modem();
        EXPECT_EQ(0, run_script(std::string("LOGFILE CALLS.LOG\n# first\nLOGFILE ") + again + "\n# second\n").exit_code);
        const std::string expected = header_pattern("CALLS.LOG", "09:15", "3/7/1994") +
                                     escaped("\r\nLOGFILE CALLS.LOG\r\n\r\n# first\r\n\r\n") +
                                     header_pattern(escaped(again).c_str(), "09:15", "3/7/1994") +
                                     escaped(std::string("\r\nLOGFILE ") + again + "\r\n\r\n# second\r\n\r\n");
        EXPECT_TRUE(std::regex_match(sim::read_file("C:\\CALLS.LOG"), std::regex(expected)))
            << sim::read_file("C:\\CALLS.LOG");
    }
}

// A run may name more logs than the runtime has stream slots.
TEST_F(LogFile, EveryLogfileOfARunOpens)
{
    attach_modem();
    std::string script;
    for (char n = '1'; n <= '6'; ++n)
        script += std::string("LOGFILE LOG") + n + ".TXT\n# entry " + n + "\n";
    sim::program_result result = run_script(script);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("", result.err);
    for (char n = '1'; n <= '6'; ++n) {
        const std::string log = sim::read_file(std::string("C:\\LOG") + n + ".TXT");
        EXPECT_TRUE(contains(log, std::string("\r\n# entry ") + n + "\r\n")) << n << ": " << log;
    }
}

// A run cut short (here by the end of the simulated time, in a wait for
// ESC) leaves the entries written so far in the file.
TEST_F(LogFile, EntriesAreWrittenThroughAtOnce)
{
    attach_modem();
    sim::set_time_limit_us(uint64_t(30) * 1000 * 1000);
    sim::expect_stall();
    sim::program_result result = run_script("LOGFILE RUN.LOG\n# waiting for ESC\nRARA\n");
    EXPECT_TRUE(result.ran_out_of_time);
    EXPECT_TRUE(ends_with(sim::read_file("C:\\RUN.LOG"), "#\r\n\r\nLOGFILE RUN.LOG\r\n\r\n# waiting for ESC\r\n\r\n"))
        << sim::read_file("C:\\RUN.LOG");
}

// On a full disk the first failed write is reported, once, and the script
// goes on.
TEST_F(LogFile, FullDiskIsReportedOnceAndTheRunGoesOn)
{
    sim::set_date(1994, 3, 7);
    sim::set_time_of_day(9, 15, 0);
    attach_modem();
    const size_t header_size = std::string("#\r\n###  RUN.LOG opened at 09:15:00  3/7/1994\r\n#\r\n").size();
    sim::set_disk_free_bytes(header_size + 10);
    sim::program_result result = run_script("LOGFILE RUN.LOG\n# one\n# two\nATI|\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(dos_text("\n\aUnable to write to the log file: RUN.LOG\n"), result.err);
    EXPECT_TRUE(contains(sent(), "ATI\r"));
    const std::string log = sim::read_file("C:\\RUN.LOG");
    EXPECT_EQ(header_size + 10, log.size());
    EXPECT_TRUE(ends_with(log, "  3/7/1994\r\n#\r\n\r\nLOGFILE ")) << log;
}

} // namespace
