// QVSETUP: what it shows, what it writes into a setup file (the port and
// the speed, no other byte), the file it makes when there is none, and the
// arguments it refuses with the usage text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/qvsetup.h"
#include "sim/disk.h"
#include "sim/pc.h"
#include "sim/process.h"
#include "tests/host/support/dos_text.h"

namespace {

using test_support::dos_text;
using test_support::setup_record;

// Converted once with dos_text, like the other expected texts, so that it can be compared directly
// with the captured output.
const std::string USAGE = dos_text(qvsetup::USAGE);
// After fresh() this is both where QVSETUP finds an existing file and where it makes a new one.
constexpr const char* FILE_IN_ROOT = "C:\\QVCONFIG.CFG";

// A record of the main program's: every byte but the two words set, and
// longer than the 115 bytes QVdial reads.
std::string main_program_record(uint16_t port, uint16_t speed)
{
    std::string bytes = setup_record(port, speed, '\xA5');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 2 to 5 hold the port and speed words and stay as setup_record wrote them. The
        // others run through 61 values from 0x40 to 0x7C, so a byte that is moved or overwritten
        // shows up.
        if (i < 2 || i > 5)
            bytes[i] = char(0x40 + i % 61);
    }
    // The tail lies beyond the record itself, so a program that wrote back only the part it knows
    // would cut the file short and fail the comparison.
    return bytes + std::string(85, '\x5A');
}

// The same bytes with the port and the speed changed.
std::string with_words(std::string bytes, uint16_t port, uint16_t speed)
{
    // Shorter contents are padded with zeros first, so that index 5 exists before it is written.
    if (bytes.size() < 6)
        bytes.resize(6, '\0');
    // Both words are stored low byte first: a speed of 9600, 0x2580, becomes 0x80 0x25.
    bytes[2] = char(port & 0xFF);
    bytes[3] = char(port >> 8);
    bytes[4] = char(speed & 0xFF);
    bytes[5] = char(speed >> 8);
    return bytes;
}

class Qvsetup : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // Static and separate from SetUp so that table tests can call it for each row; a file left by
    // one row would otherwise decide the result of the next.
    static void fresh()
    {
        sim::reset();
        sim::set_program_path("C:\\QVSETUP.EXE");
    }

    static sim::program_result run(std::vector<std::string> args)
    {
        // Runs the whole program inside the simulator and returns its exit code with standard
        // output and standard error kept apart.
        return sim::run_program(qvsetup_main, std::move(args));
    }
};

TEST_F(Qvsetup, WritesThePortAndSpeedAndNoOtherByte)
{
    // The file flag is needed because an empty file and a missing one differ: an empty one grows
    // to just six bytes, while a missing one is made as a full record. With only a port given, an
    // existing file keeps its speed and a new one gets 2400. Bytes missing from a short file count
    // as zero, so 0x11 0x22 0x03 reads as COM3 at 0 bit/s.
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool file;              // there is one before the run
        std::string before;
        std::string after;
        const char* shown;
    } cases[] = {
        {"a new file", {"2", "9600"}, false, "", setup_record(2, 9600),
         "Setup file C:\\QVCONFIG.CFG made: COM2 at 9600 bit/s.\n"},
        {"a new file, the port only: the release's speed", {"3"}, false, "", setup_record(3, 2400),
         "Setup file C:\\QVCONFIG.CFG made: COM3 at 2400 bit/s.\n"},
        {"the lowest and highest", {"8", "65535"}, false, "", setup_record(8, 65535),
         "Setup file C:\\QVCONFIG.CFG made: COM8 at 65535 bit/s.\n"},
        {"300", {"1", "300"}, false, "", setup_record(1, 300),
         "Setup file C:\\QVCONFIG.CFG made: COM1 at 300 bit/s.\n"},
        {"leading zeros", {"02", "057600"}, false, "", setup_record(2, 57600),
         "Setup file C:\\QVCONFIG.CFG made: COM2 at 57600 bit/s.\n"},
        {"an existing file keeps every other byte", {"2", "38400"}, true, main_program_record(1, 2400),
         with_words(main_program_record(1, 2400), 2, 38400),
         "Setup file C:\\QVCONFIG.CFG: COM2 at 38400 bit/s (it was COM1 at 2400 bit/s).\n"},
        {"the port only keeps the speed", {"4"}, true, main_program_record(1, 19200),
         with_words(main_program_record(1, 19200), 4, 19200),
         "Setup file C:\\QVCONFIG.CFG: COM4 at 19200 bit/s (it was COM1 at 19200 bit/s).\n"},
        {"a short file grows to the two words", {"2", "9600"}, true, std::string("\x11\x22\x03", 3),
         std::string("\x11\x22\x02\x00\x80\x25", 6),
         "Setup file C:\\QVCONFIG.CFG: COM2 at 9600 bit/s (it was COM3 at 0 bit/s).\n"},
        {"a one-byte file", {"5", "1200"}, true, std::string("\x7F", 1), std::string("\x7F\x00\x05\x00\xB0\x04", 6),
         "Setup file C:\\QVCONFIG.CFG: COM5 at 1200 bit/s (it was COM0 at 0 bit/s).\n"},
        {"an empty file", {"1", "2400"}, true, std::string(), setup_record(1, 2400).substr(0, 6),
         "Setup file C:\\QVCONFIG.CFG: COM1 at 2400 bit/s (it was COM0 at 0 bit/s).\n"},
        {"a file of exactly the head", {"6", "4800"}, true, setup_record(3, 300).substr(0, 6),
         setup_record(6, 4800).substr(0, 6),
         "Setup file C:\\QVCONFIG.CFG: COM6 at 4800 bit/s (it was COM3 at 300 bit/s).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.file)
            sim::write_file(FILE_IN_ROOT, c.before);
        sim::program_result result = run(c.args);
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(dos_text(c.shown), result.out);
        // The whole file is compared, so a changed length fails just as a changed byte does.
        EXPECT_EQ(c.after, sim::read_file(FILE_IN_ROOT));
    }
}

TEST_F(Qvsetup, ShowsThePortAndSpeedAndChangesNothing)
{
    // The speed word is unsigned: 57600 taken as a signed 16-bit number would be shown as -7936. A
    // port outside 1 to 8 is still shown as it stands, with a hint added, and the exit code stays
    // 0.
    const struct { const char* name; std::string bytes; const char* shown; } cases[] = {
        {"the release's file", setup_record(1, 2400), "Setup file C:\\QVCONFIG.CFG: COM1 at 2400 bit/s.\n"},
        {"a speed above 32767", main_program_record(2, 57600), "Setup file C:\\QVCONFIG.CFG: COM2 at 57600 bit/s.\n"},
        {"a short file", std::string("\x11\x22\x03", 3),
         "Setup file C:\\QVCONFIG.CFG: COM3 at 0 bit/s.\n"},
        {"a port QVdial refuses", setup_record(9, 9600),
         "Setup file C:\\QVCONFIG.CFG: COM9 at 9600 bit/s.\n"
         "QVdial takes COM1 to COM8 only: set the port with QVSETUP port speed.\n"},
        {"no port at all", std::string(),
         "Setup file C:\\QVCONFIG.CFG: COM0 at 0 bit/s.\n"
         "QVdial takes COM1 to COM8 only: set the port with QVSETUP port speed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        sim::write_file(FILE_IN_ROOT, c.bytes);
        // Running without arguments is the request to show the settings.
        sim::program_result result = run({});
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(dos_text(c.shown), result.out);
        EXPECT_EQ("", result.err);
        // Showing must not repair anything: a short or empty file keeps its length even though its
        // missing bytes were displayed as zeros.
        EXPECT_EQ(c.bytes, sim::read_file(FILE_IN_ROOT));
    }
}

TEST_F(Qvsetup, WithoutAFileThereIsNothingToShow)
{
    sim::program_result result = run({});
    // A missing file has its own exit code, but the explanation goes to standard output and
    // standard error stays empty.
    EXPECT_EQ(qvsetup::EXIT_NO_FILE, result.exit_code);
    EXPECT_EQ(dos_text("No setup file QVCONFIG.CFG in the current directory, QVSETUP's own\n"
                       "directory or along PATH.  QVSETUP port speed makes one here.\n"),
              result.out);
    EXPECT_EQ("", result.err);
    // Only a run that is given a port may create the file.
    EXPECT_FALSE(sim::file_exists(FILE_IN_ROOT));
}

TEST_F(Qvsetup, BadArgumentsGetTheUsageAndCodeOne)
{
    const std::string port = "\nOops: The COM port must be a number from 1 to 8, not ";
    const std::string speed = "\nOops: The speed must be a number from 300 to 65535, not ";
    // Whole numbers above 65535 don't fit the file's 16-bit speed word, so they get their own
    // message pointing to QVdial's -B switch. Text such as 9600x gets the ordinary speed message
    // instead.
    const auto too_fast = [](const std::string& s) {
        return "\nOops: The setup file holds a speed of at most 65535, not " + s
               + ":\nfor a faster start give QVdial the speed itself, QVDIAL -B" + s + ".\n";
    };
    // Some rows catch numbers that are cut to 16 bits before they are checked: 65538 would turn
    // into port 2 and be accepted. 99999999999 doesn't fit 32 bits either and must still be
    // reported as too fast, with its digits unchanged.
    const struct { std::vector<std::string> args; std::string message; } cases[] = {
        {{"0", "9600"}, port + "0.\n"},
        {{"9", "9600"}, port + "9.\n"},
        {{"65538"}, port + "65538.\n"},
        {{"COM2", "9600"}, port + "COM2.\n"},
        {{"2x"}, port + "2x.\n"},
        {{"\"\"", "9600"}, port + ".\n"},
        {{"2", "299"}, speed + "299.\n"},
        {{"2", "0"}, speed + "0.\n"},
        {{"2", "9600x"}, speed + "9600x.\n"},
        {{"2", "fast"}, speed + "fast.\n"},
        {{"2", "9,600"}, speed + "9,600.\n"},
        {{"2", "65536"}, too_fast("65536")},
        {{"2", "115200"}, too_fast("115200")},
        {{"2", "99999999999"}, too_fast("99999999999")},
        {{"2", "9600", "8N1"}, "\nOops: QVSETUP takes a port and a speed, nothing more.\n"},
        {{"/X"}, "\nOops: QVSETUP knows no switch /X.\n"},
        {{"2", "-B9600"}, "\nOops: QVSETUP knows no switch -B9600.\n"},
        {{"-P2"}, "\nOops: QVSETUP knows no switch -P2.\n"},
    };
    // Each row runs twice, once without a file and once with one, since bad arguments must neither
    // create a file nor touch an existing one.
    for (const std::string& before : {std::string(), main_program_record(1, 2400)}) {
        for (const auto& c : cases) {
            // front() is valid because each row has at least one argument; the second is optional.
            SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "") +
                         (before.empty() ? ", no file" : ", a file"));
            fresh();
            if (!before.empty())
                sim::write_file(FILE_IN_ROOT, before);
            sim::program_result result = run(c.args);
            EXPECT_EQ(qvsetup::EXIT_BAD_ARGUMENTS, result.exit_code);
            EXPECT_EQ(dos_text(c.message), result.err);
            // The message goes to standard error and the usage text to standard output, so
            // redirecting one doesn't hide the other.
            EXPECT_EQ(USAGE, result.out);
            if (before.empty())
                EXPECT_FALSE(sim::file_exists(FILE_IN_ROOT));
            else
                EXPECT_EQ(before, sim::read_file(FILE_IN_ROOT));
        }
    }
}

TEST_F(Qvsetup, AskedForItsUsageItShowsItAndChangesNothing)
{
    for (const char* arg : {"/?", "-?", "?", "/h", "-H", "/HELP", "-help"}) {
        SCOPED_TRACE(arg);
        fresh();
        sim::write_file(FILE_IN_ROOT, setup_record(1, 2400));
        // The help switch comes after a valid port and speed, so the program has to look at all
        // the arguments before it writes anything.
        sim::program_result result = run({"2", "9600", arg});
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(USAGE, result.out);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(setup_record(1, 2400), sim::read_file(FILE_IN_ROOT));
    }
}

// The file QVdial would read is the one changed: the current directory
// first, then QVSETUP's own directory, then PATH. With none, a new one goes
// into the current directory, whatever PATH says.
TEST_F(Qvsetup, ChangesTheFileQvdialReads)
{
    // Each row leaves out the directory that won in the row before, so the next place in the
    // search order has to be found. The last row has no file at all.
    const struct { const char* name; std::vector<std::string> files; const char* changed; } cases[] = {
        {"the current directory first", {"C:\\WORK", "C:\\QV", "C:\\CFG"}, "C:\\WORK\\QVCONFIG.CFG"},
        {"then QVSETUP's own", {"C:\\QV", "C:\\CFG"}, "C:\\QV\\QVCONFIG.CFG"},
        {"then PATH", {"C:\\CFG"}, "C:\\CFG\\QVCONFIG.CFG"},
        {"none: a new one in the current directory", {}, "C:\\WORK\\QVCONFIG.CFG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        for (const char* dir : {"C:\\WORK", "C:\\QV", "C:\\CFG"})
            sim::make_directory(dir);
        sim::set_current_directory("C:\\WORK");
        // C:\QV isn't on PATH, so a file there can only be found through the program's own path.
        sim::set_program_path("C:\\QV\\QVSETUP.EXE");
        // C:\NONE is never created; the search has to go past it to reach C:\CFG.
        sim::set_env("PATH", "C:\\NONE;C:\\CFG");
        for (const std::string& dir : c.files)
            sim::write_file(dir + "\\QVCONFIG.CFG", main_program_record(1, 2400));

        // The showing run comes first so that it reports the old values. In the row without files
        // it must not make one, or the second run would report a change instead of a new file.
        sim::program_result shown = run({});
        sim::program_result written = run({"3", "19200"});
        EXPECT_EQ(c.files.empty() ? qvsetup::EXIT_NO_FILE : 0, shown.exit_code);
        EXPECT_EQ(0, written.exit_code);
        if (c.files.empty()) {
            EXPECT_EQ(dos_text("Setup file C:\\WORK\\QVCONFIG.CFG made: COM3 at 19200 bit/s.\n"), written.out);
        } else {
            EXPECT_EQ(dos_text("Setup file " + std::string(c.changed) + ": COM1 at 2400 bit/s.\n"), shown.out);
            EXPECT_EQ(dos_text("Setup file " + std::string(c.changed)
                               + ": COM3 at 19200 bit/s (it was COM1 at 2400 bit/s).\n"),
                      written.out);
        }
        // All three directories are checked, so writing to a second copy or creating an extra file
        // fails the test as well.
        for (const char* dir_name : {"C:\\WORK", "C:\\QV", "C:\\CFG"}) {
            const std::string dir = dir_name;
            const std::string path = dir + "\\QVCONFIG.CFG";
            SCOPED_TRACE(path);
            const bool was_there = std::find(c.files.begin(), c.files.end(), dir) != c.files.end();
            // If the file existed, only its two words may differ; if not, a complete new record is
            // expected.
            if (path == c.changed)
                EXPECT_EQ(was_there ? with_words(main_program_record(1, 2400), 3, 19200) : setup_record(3, 19200),
                          sim::read_file(path));
            else if (was_there)
                EXPECT_EQ(main_program_record(1, 2400), sim::read_file(path));
            else
                EXPECT_FALSE(sim::file_exists(path));
        }
    }
}

TEST_F(Qvsetup, AFileThatCannotBeReadOrWrittenGivesCodeThree)
{
    {
        SCOPED_TRACE("a file that does not open");
        sim::write_file(FILE_IN_ROOT, setup_record(1, 2400));
        // The file is written first and made unopenable afterwards, so it exists but the program
        // can't open it.
        sim::make_open_fail(FILE_IN_ROOT);
        // Showing and setting have to fail with the same message and exit code, because setting
        // reads the existing file before it changes anything.
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"2", "9600"}}) {
            sim::program_result result = run(args);
            EXPECT_EQ(qvsetup::EXIT_FILE_ERROR, result.exit_code);
            EXPECT_EQ(dos_text("\n\aOops: Cannot read the setup file C:\\QVCONFIG.CFG.\n"), result.err);
            EXPECT_EQ("", result.out);
            // A failed open must not lead the program to replace the file with a new one.
            EXPECT_EQ(setup_record(1, 2400), sim::read_file(FILE_IN_ROOT));
        }
    }
    {
        SCOPED_TRACE("a full disk");
        // The new machine has no setup file, so this run takes the path that makes one.
        fresh();
        // 50 bytes aren't enough for the new record, so making it fails. The message says "make"
        // rather than "read", and no success line may appear on standard output.
        sim::set_disk_free_bytes(50);
        sim::program_result result = run({"2", "9600"});
        EXPECT_EQ(qvsetup::EXIT_FILE_ERROR, result.exit_code);
        EXPECT_EQ(dos_text("\n\aOops: Cannot make the setup file C:\\QVCONFIG.CFG.\n"), result.err);
        EXPECT_EQ("", result.out);
    }
}

} // namespace
