// qvload's start: the switches and TEMP, the medium they leave, the ends of
// a start that fails and what is undone, the refused long paths, and a
// second start.
#include <algorithm>

#include "loader/startup.h"
#include "sim/disk.h"
#include "sim/dos_memory.h"
#include "sim/memory.h"
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using startup = loader_test;

TEST_F(startup, switches_and_drivers_choose_the_medium)
{
    // The media are tried in the order EMS, XMS, disk. A minus makes the letters after it switch
    // off, a plus switches on again, and a slash leaves the sense as it is: in "-/E" the minus
    // still applies, so EMS is off and XMS is next.
    const struct { const char* tail; const char* line; } cases[] = {
        {"", "  Swapping to EMS\r\n"},
        {"-E", "  Swapping to XMS\r\n"},
        {"-e", "  Swapping to XMS\r\n"},
        {"-EX", "  Swapping to disk\r\n\r\n"},
        {"-Ex", "  Swapping to disk\r\n\r\n"},
        {"-E+X", "  Swapping to XMS\r\n"},
        {"/X", "  Swapping to EMS\r\n"},
        {"-/E", "  Swapping to XMS\r\n"},
        {"-  E", "  Swapping to XMS\r\n"},           // blanks between switches
        {"-E   X", "  Swapping to disk\r\n\r\n"},  // the sense carries over blanks
        {"-E PC:\\TMP X", "  Swapping to XMS\r\n"},  // P sets it again; the whole tail is read
        {"-E -X PC:\\TMP", "  Swapping to disk\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        SetUp();
        // All three media are on offer in each case, so the tail alone decides.
        sim::install_ems();
        sim::install_xms();
        sim::set_env("TEMP", "C:\\TMP");
        const sim::loader_result r = start_resident(c.tail);
        // The whole output is compared: a start that succeeds prints its medium's line and nothing
        // more.
        EXPECT_EQ(r.printed, c.line);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(registration_answer(), 0);
    }
}

TEST_F(startup, swap_file_name_from_temp_or_p)
{
    // The directory is made a full path from the directory current at the
    // start, '/' taken as '\'; a network path is full already (EMS is the
    // medium there: the simulated DOS has no network drive).
    const struct { const char* temp; const char* tail; const char* current; const char* file; bool network; } cases[] = {
        {"C:\\TMP", "-EX", "C:\\", "C:\\TMP\\QVMSWAP.000", false},
        {"C:\\TMP\\", "-EX", "C:\\", "C:\\TMP\\QVMSWAP.000", false},
        {"= C:\\TMP", "-EX", "C:\\", "C:\\TMP\\QVMSWAP.000", false},          // TEMP== C:\TMP: blanks and '=' skipped
        {"C:\\LONGER\\DIR", "-EX PC:\\TMP", "C:\\", "C:\\TMP\\QVMSWAP.000", false},  // P replaces, also when shorter
        {nullptr, "-EXPC:\\", "C:\\", "C:\\QVMSWAP.000", false},
        {"TMP", "-EX", "C:\\", "C:\\TMP\\QVMSWAP.000", false},
        {"SWAP", "-EX", "C:\\TMP", "C:\\TMP\\SWAP\\QVMSWAP.000", false},
        {"c:SWAP", "-EX", "C:\\TMP", "C:\\TMP\\SWAP\\QVMSWAP.000", false},
        {"\\TMP", "-EX", "C:\\TMP\\SWAP", "C:\\TMP\\QVMSWAP.000", false},
        {nullptr, "-EX PSWAP", "C:\\TMP", "C:\\TMP\\SWAP\\QVMSWAP.000", false},
        {"C:/TMP", "-EX", "C:\\TMP\\SWAP", "C:\\TMP\\QVMSWAP.000", false},
        {"C:/TMP/", "-EX", "C:\\", "C:\\TMP\\QVMSWAP.000", false},
        {"/TMP/SWAP", "-EX", "C:\\TMP", "C:\\TMP\\SWAP\\QVMSWAP.000", false},
        {nullptr, "-EX P/TMP", "C:\\TMP\\SWAP", "C:\\TMP\\QVMSWAP.000", false},
        {"SWAP/", "-EX", "C:\\TMP", "C:\\TMP\\SWAP\\QVMSWAP.000", false},
        {"\\\\SERVER\\SHARE\\TMP", "", "C:\\TMP", "\\\\SERVER\\SHARE\\TMP\\QVMSWAP.000", true},
        {"//SERVER/SHARE", "", "C:\\TMP", "\\\\SERVER\\SHARE\\QVMSWAP.000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.temp ? c.temp : "") + " " + c.tail);
        SetUp();
        sim::make_directory("C:\\TMP\\SWAP");
        sim::set_current_directory(c.current);
        if (c.network)
            sim::install_ems();
        if (c.temp != nullptr)
            sim::set_env("TEMP", c.temp);
        start_resident(c.tail);
        EXPECT_STREQ(loader::swap_path, c.file);
        if (!c.network) {
            EXPECT_TRUE(sim::file_exists(c.file));
        }
    }
}

// The environment scans stop at the end of the environment's block, also
// for a block of 64 KB or more without the final empty string.
TEST_F(startup, environment_scans_end_at_the_blocks_end)
{
    constexpr uint16_t ENVIRONMENT = 0x5000;
    // Where a string begins with a NUL its length is given explicitly; without it the string would
    // end at that first byte and be empty.
    const struct { const char* name; uint16_t paragraphs; std::string last_bytes; const char* swap_path; } cases[] = {
        {"64 KB without a zero byte", 0x1000, "", ""},
        {"larger than a segment", 0x2000, "", ""},
        {"TEMP without its NUL at the end", 0x1000, std::string("\0TEMP=C:\\X", 11), "C:\\X"},
        {"TEMP's name at the very end", 0x1000, std::string("\0TEMP", 5), ""},
        {"TEMP with only blanks at the end", 0x0800, std::string("\0TEMP  ", 7), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The block's size stands in its memory control block, one paragraph below it. This is the
        // limit the scans have to respect when no zero byte stops them.
        sim::poke16(uint16_t(ENVIRONMENT - 1), sim::MCB_SIZE, c.paragraphs);
        // Computed in 32 bits, because 1000h paragraphs are 65,536 bytes, one more than 16 bits
        // can hold. The block of 2000h paragraphs is filled only for its first 64 KB, one whole
        // segment.
        const uint32_t bytes = std::min<uint32_t>(uint32_t(c.paragraphs) * 16, 0x10000);
        // Filled without a single zero byte, so a scan that relied on finding one would run on or
        // wrap around in the segment.
        for (uint32_t i = 0; i < bytes; ++i)
            sim::memory()[sim::linear(ENVIRONMENT, 0) + i] = 'A';
        // Places the case's bytes flush with the end of the filled part: 7 bytes in a block of
        // 32,768 begin at 32,761.
        for (size_t i = 0; i < c.last_bytes.size(); ++i)
            sim::memory()[sim::linear(ENVIRONMENT, 0) + bytes - c.last_bytes.size() + i] = uint8_t(c.last_bytes[i]);
        // Cleared first, so that an empty path afterwards means the scan stored nothing.
        loader::swap_path[0] = 0;
        loader::scan_environment(ENVIRONMENT);
        EXPECT_STREQ(loader::swap_path, c.swap_path);
        loader::build_program_path(ENVIRONMENT);               // returns
    }
}

TEST_F(startup, a_variable_that_only_begins_with_temp_is_no_swap_directory)
{
    sim::set_env("TEMPDIR", "C:\\TMP");
    main_program_is(main_program());
    // With both drivers switched off only the disk remains, so a directory wrongly taken from
    // TEMPDIR would show as swapping to disk.
    const sim::loader_result r = start("-EX");
    EXPECT_EQ(r.printed, "  Swapping disabled\r\n" + CANNOT_LOAD + ": Error building swap file\r\n");
}

// With no medium the main program's registration fails and the start ends
// with everything undone.
TEST_F(startup, no_medium_disables_swapping_and_the_start_fails)
{
    // The second case has both drivers installed, which shows that the switches have the same
    // effect as missing drivers.
    const struct { const char* name; bool drivers; const char* tail; } cases[] = {
        {"no drivers, no TEMP", false, ""},
        {"drivers switched off, no TEMP", true, "-EX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.drivers) {
            sim::install_ems();
            sim::install_xms();
        }
        main_program_is(main_program());
        const sim::loader_result r = start(c.tail);
        EXPECT_EQ(r.printed, "  Swapping disabled\r\n" + CANNOT_LOAD + ": Error building swap file\r\n");
        // The main program did run; it is its registration that was turned down.
        EXPECT_EQ(registration_answer(), FAILURE);
        EXPECT_FALSE(r.resident);
        // The exit code stays 0 although the start failed, so a batch file can tell only from the
        // text.
        EXPECT_EQ(r.exit_code, 0);
        expect_all_undone();
    }
}

TEST_F(startup, failed_starts_say_why_and_undo_everything)
{
    // Return code 8 is DOS's own number for insufficient memory, so it gives the same reason as an
    // EXEC that finds too little. A000h paragraphs are 640 KB, more than can be free with the
    // loader itself in memory.
    const struct { const char* name; bool present; uint8_t code; uint16_t needs; const char* reason; } cases[] = {
        {"return code 8", true, 8, 0x0100, ": Insufficient memory\r\n"},
        {"return code 1", true, 1, 0x0100, "\r\n"},
        {"QVM.EXE missing", false, 0, 0x0100, "\r\n"},
        {"too little memory for EXEC", true, 0, 0xA000, ": Insufficient memory\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::install_ems();
        main_program m;
        m.return_code = c.code;
        m.min_paragraphs = c.needs;
        if (c.present)
            main_program_is(m);
        const sim::loader_result r = start();
        // The medium's line appears only when the main program got to run. If the file is missing
        // or does not fit, the start ends before that line.
        const std::string swapping = c.present && c.needs < 0xA000 ? "  Swapping to EMS\r\n" : "";
        EXPECT_EQ(r.printed, swapping + CANNOT_LOAD + c.reason);
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(r.exit_code, 0);
        expect_all_undone();
    }
}

// Vector 00h, the EXEC-time hooks, the message, the swap space, the
// permanent hooks: in that order.
TEST_F(startup, a_failed_start_undoes_in_its_fixed_order)
{
    // The last column is the call that gives the swap space back: EMS function 45h, XMS function
    // 0Ah, or deleting the file.
    const struct { const char* medium; const char* tail; const char* release; } cases[] = {
        {"EMS", "", "ems 45"},
        {"XMS", "-E", "xms 0A"},
        {"disk", "-EX", "delete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        SetUp();
        sim::install_ems();
        sim::install_xms();
        sim::set_env("TEMP", "C:\\TMP");
        main_program m;
        // The program registers and only then ends with an error, so there is swap space to
        // release and the full undoing can be seen.
        m.return_code = 8;
        main_program_is(m);
        start(c.tail);
        const std::vector<std::string>& calls = sim::loader_calls();
        // From the main program's end on.
        const auto end = std::find(calls.rbegin(), calls.rend(), "set 00").base() - 1;
        std::vector<std::string> after_exec(end, calls.end());
        // The hooks that serve only during the EXEC go before the message is printed, and the
        // permanent ones only after the swap space is released, with 2Fh as the last of them. The
        // two "psp" entries stand for any segment.
        const std::vector<std::string> expected = {
            "set 00", "set 24", "set 1B", "set 23", "print " + CANNOT_LOAD + ": Insufficient memory\r\n",
            "psp ????", c.release, "set 08", "set 28", "set 09", "set 13", "set 10", "set 2F",
            "psp ????",
        };
        // Stops the test on a different length, as the loop below indexes both lists; the message
        // prints the calls that were made.
        ASSERT_EQ(after_exec.size(), expected.size()) << testing::PrintToString(after_exec);
        for (size_t i = 0; i < expected.size(); ++i) {
            // Only the prefix is compared here, because the segment depends on where the programs
            // were loaded.
            if (expected[i].compare(0, 4, "psp ") == 0)
                EXPECT_EQ(after_exec[i].compare(0, 4, "psp "), 0) << i;
            else
                EXPECT_EQ(after_exec[i], expected[i]) << i;
        }
        expect_all_undone();
    }
}

// A P switch the user named for qvload is refused when too long; TEMP,
// which belongs to every program, then only leaves no swap directory.
TEST_F(startup, long_paths_are_refused_before_anything_is_changed)
{
    // "C:\" and 74 letters make exactly 77 characters, the longest directory accepted; the added B
    // makes 78.
    const std::string dir77 = "C:\\" + std::string(74, 'A');
    const std::string too_long = "\a\r\nSwap directory too long (at most 77 characters)\r\n";
    // The program's own path counts by what it becomes with QVM.EXE in place of the loader's name.
    // 3 + 52 + 8 = 63 characters pass, and 3 + 54 + 8 = 65 are refused. No main program exists in
    // these cases, so a start that is not refused ends at the EXEC with CANNOT_LOAD.
    const struct { const char* name; std::string temp, tail, own_path; bool refused; std::string message; } cases[] = {
        {"swap directory of 77", dir77, "-EX", "C:\\QVLOAD.COM", false, CANNOT_LOAD + "\r\n"},
        {"TEMP of 78", dir77 + "B", "-EX", "C:\\QVLOAD.COM", false, too_long + CANNOT_LOAD + "\r\n"},
        {"P of 78", "C:\\TMP", "-EX P" + dir77 + "B", "C:\\QVLOAD.COM", true, too_long},
        {"own path of 63", "C:\\TMP", "-EX", "C:\\" + std::string(52, 'D') + "\\QVLOAD.COM", false,
         CANNOT_LOAD + "\r\n"},
        {"own path too long for QVM.EXE", "C:\\TMP", "-EX", "C:\\" + std::string(54, 'D') + "\\QVLOAD.COM", true,
         "\a\r\nCannot load QVM.EXE: path too long\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::set_env("TEMP", c.temp);
        sim::set_program_path(c.own_path);
        const sim::loader_result r = start(c.tail);
        EXPECT_EQ(r.printed, c.message);                      // not refused: got as far as the EXEC
        // The hook on vector 08h marks the point from which the machine is changed. A refused
        // start must not have reached it, and the others must have.
        EXPECT_EQ(std::find(sim::loader_calls().begin(), sim::loader_calls().end(), "set 08") ==
                      sim::loader_calls().end(), c.refused);
        expect_all_undone();
    }
}

// A resident copy answers F200h; the host build has one set of the
// loader's variables, so a handler of the test stands in for that copy.
void resident_copy(int16_t)
{
    // FFh in AL is the multiplex interrupt's usual answer for "installed". Other functions return
    // with the registers untouched.
    if (sim::regs().ax == INSTALLED_CHECK)
        sim::regs().ax = 0x00FF;
}

TEST_F(startup, a_second_start_finds_the_loader_resident_and_changes_nothing)
{
    sim::install_ems();
    sim::set_env("TEMP", "C:\\TMP");
    main_program_is(main_program());
    // Installed before the start, so that the loader's check meets it and the handler counts as
    // part of the state that must be unchanged afterwards.
    sim::set_vector(MULTIPLEX_VECTOR, sim::register_host_handler(&resident_copy, 0));
    const sim::loader_result again = start();
    EXPECT_EQ(again.printed, "\r\nAlready resident\a\r\n");
    EXPECT_FALSE(again.resident);
    EXPECT_EQ(again.exit_code, 0);
    // Not even a query reaches the EMS driver: the resident copy is found before any medium is
    // looked at.
    EXPECT_EQ(sim::ems_calls().size(), 0u);
    expect_all_undone();
}

TEST_F(startup, loaded_high_it_refuses_before_anything_is_hooked)
{
    sim::install_ems();
    main_program_is(main_program());
    sim::link_upper_memory();
    // This test calls sim::run_loader itself in order to load high, so it records the state before
    // the start here. Upper memory is linked first, to keep that from counting as a change.
    before_vectors = vector_table();
    before_largest = sim::largest_free_block();
    const sim::loader_result r = sim::run_loader("", true);
    // Confirms that the loader really lay above conventional memory; without this the refusal
    // would prove little.
    EXPECT_GT(r.psp, sim::CONVENTIONAL_TOP_SEGMENT);
    EXPECT_EQ(r.printed, "\a\r\nCannot loadhigh\r\n");
    EXPECT_FALSE(r.resident);
    EXPECT_EQ(r.exit_code, 0);
    expect_all_undone();
    EXPECT_TRUE(std::find(sim::loader_calls().begin(), sim::loader_calls().end(), "exec") ==
                sim::loader_calls().end());
}

// While the main program runs: critical errors are ignored, Ctrl-C and
// Ctrl-Break do nothing, and what it sets in vector 00h does not outlast it.
TEST_F(startup, exec_time_hooks_are_in_force_while_the_main_program_runs)
{
    sim::install_ems();
    sim::write_file("C:\\DATA.TXT", "");
    // A write to this file raises a critical error, which leads through vector 24h and so through
    // the loader's hook.
    sim::make_write_critical("C:\\DATA.TXT");
    main_program m;
    uint16_t written = 0;
    std::vector<sim::far_address> during;
    m.also = [&](uint16_t) {
        // The vectors are noted while the main program runs, since they are put back once it has
        // ended.
        for (uint8_t v : {0x24, 0x1B, 0x23})
            during.push_back(sim::vector(v));
        const uint16_t handle = sim::dos_file_open("C:\\DATA.TXT", 2);
        const uint8_t byte = 1;
        written = sim::dos_file_write(handle, &byte, 1);
        sim::dos_file_close(handle);
        // Left in place on purpose: the program does not restore vector 00h, so the loader has to.
        sim::set_vector(0x00, sim::make_far(0x1234, 0x0000));
    };
    start_resident("", m);
    // Ctrl-Break (1Bh) and Ctrl-C (23h) share one hook entry, so the same address is expected
    // twice.
    EXPECT_EQ(during, (std::vector<sim::far_address>{
                          loader::hook_entry_address(loader::hook_id::critical_error),
                          loader::hook_entry_address(loader::hook_id::ctrl_break),
                          loader::hook_entry_address(loader::hook_id::ctrl_break)}));
    EXPECT_EQ(written, 1);                                    // "ignore": DOS reports it done
    // Exactly one error shows that the hook was really reached and that the write was not tried
    // again.
    EXPECT_EQ(sim::critical_errors_raised(), 1u);
    for (uint8_t v : {0x00, 0x24, 0x1B, 0x23})
        EXPECT_EQ(sim::vector(v), sim::bios_vector(v)) << int(v);
}

TEST_F(startup, main_program_is_taken_from_the_loaders_directory)
{
    sim::install_ems();
    sim::make_directory("C:\\QV");
    sim::make_directory("C:\\WORK");
    sim::set_current_directory("C:\\WORK");
    sim::set_program_path("C:\\QV\\QVLOAD.COM");
    // Two decoys, one in the current directory and one in the root. Both would end with 0, so a
    // loader that searched there would go resident instead of failing.
    sim::register_child_program("C:\\WORK\\QVM.EXE", [](uint16_t) { return uint8_t(0); });
    sim::register_child_program("C:\\QVM.EXE", [](uint16_t) { return uint8_t(0); });
    const sim::loader_result missing = start();
    EXPECT_EQ(missing.printed, CANNOT_LOAD + "\r\n");
    SetUp();
    sim::install_ems();
    sim::set_program_path("C:\\QV\\QVLOAD.COM");
    bool ran = false;
    sim::register_child_program("C:\\QV\\QVM.EXE", [&](uint16_t psp) {
        ran = true;
        // The loader was started with switches of its own, and the length byte of 0 shows that
        // they are not handed on.
        EXPECT_EQ(sim::peek8(psp, sim::PSP_TAIL), 0);                  // an empty command tail
        return uint8_t(0);
    });
    const sim::loader_result found = start("-E PC:\\TMP");
    EXPECT_TRUE(ran);
    EXPECT_TRUE(found.resident);     // ended with 0 without registering: stays, with no hot key
}

} // namespace
} // namespace qvload_test
