// Drive C: and the DOS file handles: how DOS paths map onto the host, and
// the file calls with their failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rt/sys.h"
#include "sim/pc.h"

namespace {

// Exercises a drive C: that lives in a directory of the host, through the runtime's file calls.
// Paths are first made full, upper-case DOS paths relative to the current directory, and an empty
// result means the path was refused. The simulator's own calls prepare files, directories and
// faults and read results back, so the handle calls are checked from outside. A reset gives
// another host directory, so files do not carry over between tests.
class disk_test : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

TEST_F(disk_test, dos_paths_are_read_as_dos_reads_them)
{
    sim::make_directory("C:\\SUB");
    // Relative cases below start from here: one .. reaches the root, and a second would go above
    // it and is refused.
    sim::set_current_directory("c:\\sub");
    struct { const char* path; const char* full; } cases[] = {
        {"C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE.TXT"},
        {"file.txt", "C:\\SUB\\FILE.TXT"},
        {"c:file.txt", "C:\\SUB\\FILE.TXT"},
        {"\\ROOT.CFG", "C:\\ROOT.CFG"},
        {"/dir/x", "C:\\DIR\\X"},
        {"..\\UP.TXT", "C:\\UP.TXT"},
        {".\\A\\..\\B", "C:\\SUB\\B"},
        {"LongFileName.text", "C:\\SUB\\LONGFILE.TEX"},
        {"NOEXT.", "C:\\SUB\\NOEXT"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\SUB"},
        // not paths DOS accepts
        {"D:\\FILE.TXT", ""},
        {"C:\\DIR\\", ""},
        {"C:\\DIR\\\\F", ""},
        {"..\\..\\X", ""},
        {"A*.TXT", ""},
        {"A B", ""},
        {"A.B.C", ""},
        {".TXT", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::disk::full_dos_path(c.path), c.full) << c.path;
    // Refused for its length as a whole. A name that is merely over 8 characters is cut, as
    // LONGFILE.TEX above shows.
    EXPECT_EQ(sim::disk::full_dos_path(std::string(128, 'A').c_str()), "");
    char buffer[8];
    // C:\SUB is 6 characters, so 7 is the smallest size that also holds the terminating zero; 6
    // must fail.
    EXPECT_TRUE(rt::sys::current_directory(buffer, 7));
    EXPECT_STREQ(buffer, "C:\\SUB");
    EXPECT_FALSE(rt::sys::current_directory(buffer, 6));
}

TEST_F(disk_test, files_are_real_files_in_the_drive_directory)
{
    const int16_t h = rt::sys::create("c:\\notes.txt");
    ASSERT_GE(h, 5);                                   // 0-4 are the standard handles
    EXPECT_EQ(rt::sys::write(h, "hello world", 11), 11);
    EXPECT_EQ(rt::sys::seek(h, 6, rt::sys::SEEK_FROM_START), 6);
    EXPECT_EQ(rt::sys::write(h, "there", 5), 5);
    // The file is 11 bytes long here, as "there" replaced "world" exactly, so 2 before the end is
    // 9.
    EXPECT_EQ(rt::sys::seek(h, -2, rt::sys::SEEK_FROM_END), 9);
    char buffer[16] = {};
    // Asks for 16 bytes with 2 left: a read at the end of the file is short, not an error.
    EXPECT_EQ(rt::sys::read(h, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "re");
    EXPECT_EQ(rt::sys::seek(h, 20, rt::sys::SEEK_FROM_START), 20);
    EXPECT_EQ(rt::sys::write(h, "!", 1), 1);           // past the end: the gap is filled
    EXPECT_EQ(rt::sys::close(h), 0);
    EXPECT_EQ(rt::sys::close(h), -1);
    // The length is given because the text contains zeros: 11 bytes, 9 zeros for offsets 11 to 19,
    // and the mark at 20 make 21.
    EXPECT_EQ(sim::read_file("NOTES.TXT"), std::string("hello there\0\0\0\0\0\0\0\0\0!", 21));
    EXPECT_TRUE(rt::sys::file_exists("notes.txt"));
}

TEST_F(disk_test, names_match_whatever_their_case_on_the_host)
{
    sim::write_file("C:\\SETUP.CFG", "x");
    // Made with the host's own C library, so that the name is lower case on the host whatever the
    // drive would do with it.
    std::FILE* f = std::fopen((sim::host_root() + "/lower.cfg").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    const int16_t h = rt::sys::open("LOWER.CFG", rt::sys::OPEN_READ);
    ASSERT_GE(h, 0);
    char buffer[4] = {};
    EXPECT_EQ(rt::sys::read(h, buffer, 3), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(rt::sys::write(h, "z", 1), -1);          // opened for reading
    rt::sys::close(h);
    EXPECT_TRUE(sim::file_exists("setup.cfg"));
}

TEST_F(disk_test, opens_fail_as_dos_open_fails)
{
    sim::make_directory("DIR");
    sim::write_file("BAD.TXT", "x");
    // Set with another case than the file was written with. The fault must stop both open and
    // create, although the file exists.
    sim::make_open_fail("bad.txt");
    EXPECT_EQ(rt::sys::open("MISSING.TXT", rt::sys::OPEN_READ), -1);
    EXPECT_EQ(rt::sys::open("DIR", rt::sys::OPEN_READ), -1);
    EXPECT_EQ(rt::sys::create("DIR"), -1);
    EXPECT_EQ(rt::sys::create("NODIR\\X.TXT"), -1);
    EXPECT_EQ(rt::sys::open("BAD.TXT", rt::sys::OPEN_READ), -1);
    EXPECT_EQ(rt::sys::create("BAD.TXT"), -1);
    EXPECT_EQ(rt::sys::open("D:\\X", rt::sys::OPEN_READ), -1);
    EXPECT_TRUE(rt::sys::file_exists("DIR"));          // 4300h finds directories too
    EXPECT_FALSE(rt::sys::file_exists("MISSING.TXT"));
}

TEST_F(disk_test, handles_are_the_lowest_free_and_run_out)
{
    int16_t last = -1;
    // The five standard handles and these 15 use up the 20 available, so numbers 5 to 19 are given
    // out.
    for (int i = 0; i < 15; ++i) {
        const int16_t h = rt::sys::create(("F" + std::to_string(i)).c_str());
        EXPECT_EQ(h, 5 + i);
        last = h;
    }
    EXPECT_EQ(rt::sys::create("ONEMORE"), -1);
    rt::sys::close(7);
    // The freed number in the middle is used again. F0 is still open under handle 5, which does
    // not prevent a second open.
    EXPECT_EQ(rt::sys::open("F0", rt::sys::OPEN_READ), 7);
    EXPECT_EQ(last, 19);
}

TEST_F(disk_test, a_read_fault_comes_at_its_offset)
{
    sim::write_file("SCRIPT.SCR", "line one\r\nline two\r\n");
    // Offset 10 is just after the first line with its CR and LF.
    sim::make_read_fail("SCRIPT.SCR", 10);
    const int16_t h = rt::sys::open("SCRIPT.SCR", rt::sys::OPEN_READ);
    char buffer[32];
    // The bytes before the fault are delivered as a short read; only the next read, which starts
    // at the fault, returns -1.
    EXPECT_EQ(rt::sys::read(h, buffer, sizeof buffer), 10);
    EXPECT_EQ(rt::sys::read(h, buffer, sizeof buffer), -1);
}

TEST_F(disk_test, a_full_disk_gives_short_writes)
{
    sim::write_file("LOG.TXT", "12345");
    sim::set_disk_free_bytes(4);
    const int16_t h = rt::sys::open("LOG.TXT", rt::sys::OPEN_WRITE);
    EXPECT_EQ(rt::sys::write(h, "abc", 3), 3);          // overwrites: takes no space
    EXPECT_EQ(rt::sys::seek(h, 0, rt::sys::SEEK_FROM_END), 5);
    // Only growth is charged against the free space: with 4 bytes free, 4 of the 6 are written.
    EXPECT_EQ(rt::sys::write(h, "abcdef", 6), 4);
    // A full disk is reported as 0 bytes written, not as -1.
    EXPECT_EQ(rt::sys::write(h, "x", 1), 0);
    EXPECT_EQ(sim::disk_free_bytes(), 0u);
    rt::sys::close(h);
    EXPECT_EQ(sim::read_file("LOG.TXT"), "abc45abcd");
}

TEST_F(disk_test, every_reset_gives_a_fresh_empty_drive)
{
    sim::write_file("OLD.TXT", "x");
    sim::make_directory("SUB");
    sim::set_current_directory("SUB");
    // A copy, since the reset replaces the root it is compared with.
    const std::string old_root = sim::host_root();
    sim::reset();
    EXPECT_NE(sim::host_root(), old_root);
    EXPECT_FALSE(sim::file_exists("C:\\OLD.TXT"));
    EXPECT_EQ(sim::current_directory(), "C:\\");
}

} // namespace
