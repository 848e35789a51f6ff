// Finding and reading the setup file QVCONFIG.CFG.
#include "tests/host/app/app_fixture.h"

#include "dialer/app/program_state.h"
#include "dialer/app/setup_file.h"

namespace {

using app_test::dos_text;
using app_test::QvdialTest;
using app_test::setup_bytes;

const std::string NOT_FOUND = "\n\tOops: The Quorvane setup file was not found.\n";

class SetupFile : public QvdialTest {};

// One layout of directories and PATH, with the setup file that the search must pick from it.
struct search_case {
    const char* name;
    std::vector<std::string> files;     // where a setup file is; each names its own COM port
    const char* path_variable;          // null: PATH not set
    const char* shown;                  // the path that demonstration mode shows
    // The port number in the chosen file less one, which tells the files apart: index 2 means that
    // the file in C:\CFG, with port 3, was read.
    int16_t port_index;
};

// The program lives in C:\BIN, the current directory is C:\WORK.
TEST_F(SetupFile, SearchOrderAndTheUpperCasePath)
{
    // The first rows also put files in later places of the search, so a wrong order would give
    // another index. In the last row no file exists: the bare name is shown and index 0 is the
    // demonstration default.
    const search_case cases[] = {
        {"current directory first", {"C:\\WORK", "C:\\BIN", "C:\\CFG"}, "C:\\CFG", "C:\\WORK\\QVCONFIG.CFG", 0},
        {"then the program's directory", {"C:\\BIN", "C:\\CFG"}, "C:\\CFG", "C:\\BIN\\QVCONFIG.CFG", 1},
        {"then PATH, in order", {"C:\\CFG", "C:\\ALT"}, "c:\\none;c:\\cfg;c:\\alt", "C:\\CFG\\QVCONFIG.CFG", 2},
        {"no second backslash", {"C:\\ALT"}, "c:\\none\\;c:\\alt\\", "C:\\ALT\\QVCONFIG.CFG", 3},
        {"an empty entry is the root", {"C:\\"}, "c:\\none;;c:\\alt", "\\QVCONFIG.CFG", 4},
        {"an entry too long to use", {"C:\\ALT"},
         "c:\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;c:\\alt",
         "C:\\ALT\\QVCONFIG.CFG", 3},
        {"nowhere", {}, "c:\\none", "QVCONFIG.CFG", 0},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        for (const char* dir : {"C:\\WORK", "C:\\BIN", "C:\\CFG", "C:\\ALT", "C:\\NONE"})
            sim::make_directory(dir);
        // The current directory and the program's directory must differ, or the first two steps of
        // the search could not be told apart.
        sim::set_current_directory("C:\\WORK");
        sim::set_program_path("C:\\BIN\\QVDIAL.EXE");
        if (c.path_variable)
            sim::set_env("PATH", c.path_variable);
        // Gives each directory a port of its own. The files are written under a lower-case name,
        // while the path shown is expected in upper case.
        const struct { const char* dir; uint16_t port; } ports[] = {
            {"C:\\WORK", 1}, {"C:\\BIN", 2}, {"C:\\CFG", 3}, {"C:\\ALT", 4}, {"C:\\", 5}};
        for (const std::string& dir : c.files) {
            for (const auto& p : ports) {
                if (dir == p.dir)
                    sim::write_file(dir + (dir.back() == '\\' ? "" : "\\") + "qvconfig.cfg",
                                    setup_bytes(p.port, 2400));
            }
        }

        // Keys must be waiting before the run starts, since demonstration mode goes on without a
        // modem and needs them to end.
        app_test::leave_terminal_later();
        // -WD is used because demonstration mode shows the path it found, and because it gives no
        // port, which leaves the file's own port in the settings.
        sim::program_result result = run({"-WD"});

        EXPECT_EQ(0, result.exit_code);
        const std::string shown = "\nUsing the setup file " + std::string(c.shown) + "\n";
        // Position 0 means that the path is the very first output of the run.
        EXPECT_EQ(0u, result.out.find(dos_text(shown + "\t### Demonstration Setup ###\n"))) << result.out;
        // Checks the contents as well as the name: the file shown must also be the one whose port
        // was taken.
        EXPECT_EQ(c.port_index, entry_settings.port_index);
    }
}

TEST_F(SetupFile, FieldsAreLittleEndianWordsAndTheSpeedIsUnsigned)
{
    // The port is the word at offset 2 and the speed the word at offset 4. In the five-byte row,
    // 03 00 gives port 3, index 2, and the lone 80 is the low byte of the speed, 128. The lengths
    // are passed explicitly because a zero byte would otherwise end the string early. 38400 and
    // 57600 do not fit a signed 16-bit word and would turn negative if read as one.
    const struct { std::string bytes; int16_t port_index; int32_t baud; } cases[] = {
        {setup_bytes(2, 2400), 1, 2400},
        {setup_bytes(1, 38400), 0, 38400},
        {setup_bytes(8, 57600), 7, 57600},
        // A short file leaves the missing bytes zero: port 3, speed 0x0080.
        {std::string("\x11\x22\x03\x00\x80", 5), 2, 0x80},
        {std::string("\x11\x22\x03", 3), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        sim::reset();
        sim::write_file("C:\\QVCONFIG.CFG", c.bytes);
        // -T sets neither port nor speed, so both settings can only come from the file.
        sim::program_result result = run({"-T"});
        EXPECT_EQ(23, result.exit_code);   // no modem on the line
        EXPECT_EQ("", result.err);
        EXPECT_EQ(c.port_index, entry_settings.port_index);
        EXPECT_EQ(c.baud, entry_settings.baud);
    }
}

// The empty standard output shows that the run stops before the modem check prints its result,
// whatever mode was asked for; even -P and -B together do not replace the file.
TEST_F(SetupFile, MissingFileEndsWithCodeOneBeforeAnythingElse)
{
    const struct { std::vector<std::string> args; } cases[] = {
        {{"-D555-0142"}}, {{"QUIT"}}, {{"-T", "-P2", "-B2400"}},
    };
    for (const auto& c : cases) {
        sim::reset();
        sim::program_result result = run(c.args);
        EXPECT_EQ(1, result.exit_code);
        EXPECT_EQ(dos_text(NOT_FOUND), result.err);
        EXPECT_EQ("", result.out);
    }
}

// The file is there and holds valid settings, but opening it fails; the message and code are the
// same as for no file at all.
TEST_F(SetupFile, FileThatCannotBeOpenedCountsAsMissing)
{
    sim::write_file("C:\\QVCONFIG.CFG", setup_bytes(2, 2400));
    sim::make_open_fail("C:\\QVCONFIG.CFG");
    sim::program_result result = run({"-D555"});
    EXPECT_EQ(1, result.exit_code);
    EXPECT_EQ(dos_text(NOT_FOUND), result.err);
}

TEST_F(SetupFile, DemonstrationDefaultsUnlessOptionsSayOtherwise)
{
    // Without a file, demonstration mode takes COM1 at 9600. Options still win over these
    // defaults: -P3 gives index 2 and -B1200 gives 1200.
    const struct { std::vector<std::string> args; int16_t port_index; int32_t baud; } cases[] = {
        {{"-WD"}, 0, 9600},
        {{"-TD"}, 0, 9600},
        {{"-TD", "-P3", "-B1200"}, 2, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        sim::reset();
        app_test::leave_terminal_later();
        sim::program_result result = run(c.args);
        EXPECT_EQ(0, result.exit_code);
        // The missing file is still reported in demonstration mode, but here the message does not
        // end the run.
        EXPECT_EQ(dos_text(NOT_FOUND), result.err);
        EXPECT_EQ(0u, result.out.find(dos_text("\nUsing the setup file QVCONFIG.CFG\n\t### Demonstration Setup ###\n")))
            << result.out;
        EXPECT_EQ(c.port_index, entry_settings.port_index);
        EXPECT_EQ(c.baud, entry_settings.baud);
    }
}

// The driver knows COM1 to COM8; another number in the file is refused
// unless -P chooses the port.
TEST_F(SetupFile, PortOutsideOneToEightIsRefusedUnlessPortGiven)
{
    // The values just below and just above the range, and the largest word, which must appear in
    // the message as 65535 and not as -1.
    for (uint16_t port : {uint16_t(0), uint16_t(9), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(port);
        sim::reset();
        sim::write_file("C:\\QVCONFIG.CFG", setup_bytes(port, 2400));
        sim::program_result refused = run({"-D555"});
        EXPECT_EQ(1, refused.exit_code);
        EXPECT_EQ(dos_text("\n\tOops: The setup file's COM port number " + std::to_string(port)
                           + " is not 1 to 8; use -P to choose the port.\n"),
                  refused.err);

        // Runs again with the same bad file still in place: -P2 overrides its port, so the run
        // gets as far as the modem check and ends there with 23.
        sim::program_result chosen = run({"-P2", "-D555"});
        EXPECT_EQ(23, chosen.exit_code);   // no modem on the line
        EXPECT_EQ("", chosen.err);
        EXPECT_EQ(1, entry_settings.port_index);
    }
}

} // namespace
