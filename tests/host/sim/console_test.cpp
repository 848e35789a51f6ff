// The console as DOS shows it: cursor rules of the teletype output, the
// captures, keys typed at their time, and DOS's line input.
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "rt/console.h"
#include "rt/stdio.h"
#include "rt/sys.h"
#include "sim/pc.h"

namespace {

// Runs text and keys through the runtime's console and handle calls and looks at the results on
// the simulated screen. Output goes to a capture, which keeps the raw bytes, and to the screen,
// which obeys the control characters. Keys are queued with a time in milliseconds, and reading or
// polling for them moves the simulated clock. Rows and columns count from 1, while the list of
// screen lines is indexed from 0 and has trailing blanks removed.
class console_test : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
    static void out(const std::string& text) { rt::sys::write(rt::sys::STDOUT, text.data(), uint16_t(text.size())); }
};

TEST_F(console_test, output_moves_the_cursor_as_the_dos_console_does)
{
    struct {
        const char* text;
        const char* row1;
        const char* row2;
        int cursor_row, cursor_column;
    } cases[] = {
        {"AB\rC", "CB", "", 1, 2},
        {"A\nB", "A", " B", 2, 3},              // LF keeps the column
        {"A\r\nB", "A", "B", 2, 2},
        {"\bAB\b\bC", "CB", "", 1, 2},          // BS stops at column 1 and erases nothing
        {"A\tB", "A       B", "", 1, 10},
        {"12345678\tX", "12345678        X", "", 1, 18},
        {"A\aB", "AB", "", 1, 3},
    };
    for (const auto& c : cases) {
        // Screen, cursor, capture and bell count must all start afresh, as the checks below are
        // absolute. In the tab cases the stops are columns 9 and 17: after eight characters the
        // cursor already stands on 9, so the tab goes on to 17 and X leaves it at 18.
        sim::reset();
        out(c.text);
        EXPECT_EQ(sim::screen_lines()[0], c.row1) << c.text;
        EXPECT_EQ(sim::screen_lines()[1], c.row2) << c.text;
        EXPECT_EQ(sim::cursor_row(), c.cursor_row) << c.text;
        EXPECT_EQ(sim::cursor_column(), c.cursor_column) << c.text;
        EXPECT_EQ(sim::captured_stdout(), c.text);
    }
    // Counts the bell of the last case only, since the reset in the loop clears the count. The
    // case with \a must therefore stay last.
    EXPECT_EQ(sim::bell_count(), 1u);
}

TEST_F(console_test, wraps_after_column_80_and_scrolls_at_the_bottom)
{
    out(std::string(80, 'x'));
    // The wrap comes at once with the 80th character, not when an 81st arrives.
    EXPECT_EQ(sim::cursor_row(), 2);
    EXPECT_EQ(sim::cursor_column(), 1);
    sim::set_cursor(25, 1);
    out("last");
    sim::set_cursor(1, 1);
    // Written over the x's in row 1, which is the row the scroll must lose.
    out("first");
    sim::set_cursor(25, 79);
    out("ab");                                   // b wraps off the bottom: one scroll
    const auto lines = sim::screen_lines();
    EXPECT_EQ(lines[0], "");                     // row 2, empty, moved up
    // Row 25 has become row 24: 4 characters, 74 blanks and 2 more fill the 80 columns.
    EXPECT_EQ(lines[23], "last" + std::string(74, ' ') + "ab");
    EXPECT_EQ(lines[24], "");
    EXPECT_EQ(sim::cursor_row(), 25);
    EXPECT_EQ(sim::cursor_column(), 1);
    EXPECT_EQ(sim::attribute_at(25, 1), sim::NORMAL_ATTRIBUTE);
}

TEST_F(console_test, standard_error_has_its_own_capture_and_shows_on_the_screen)
{
    out("out ");
    rt::sys::write(rt::sys::STDERR, "err", 3);
    EXPECT_EQ(sim::captured_stdout(), "out ");
    EXPECT_EQ(sim::captured_stderr(), "err");
    EXPECT_EQ(sim::screen_lines()[0], "out err");
}

TEST_F(console_test, clears_the_screen_and_to_the_end_of_the_line)
{
    out("first line\r\nsecond line");
    // Column 6 is the blank just after "first", and clearing includes the cursor's own column.
    rt::con::set_cursor(1, 6);
    rt::con::clear_to_end_of_line();
    EXPECT_EQ(sim::screen_lines()[0], "first");
    EXPECT_EQ(rt::con::cursor_row(), 1);
    EXPECT_EQ(rt::con::cursor_column(), 6);
    rt::con::clear_screen();
    for (const std::string& line : sim::screen_lines())
        EXPECT_EQ(line, "");
    EXPECT_EQ(rt::con::cursor_row(), 1);
    EXPECT_EQ(rt::con::cursor_column(), 1);
}

TEST_F(console_test, keys_come_at_their_time)
{
    sim::type_keys("ab", 100);
    // Queued after the letters but due earlier, so it must be delivered first.
    sim::type_extended_key(sim::SCAN_F1, 50);
    EXPECT_FALSE(rt::con::key_waiting());
    // An extended key is read as two values, 0 and then its scan code. With no key due, the read
    // moves the clock to the next key's time.
    EXPECT_EQ(rt::con::read_key(), 0);           // F1, typed first, waits till 50 ms
    EXPECT_EQ(sim::now_us(), 50000u);
    // The scan code still to be fetched counts as a waiting key.
    EXPECT_TRUE(rt::con::key_waiting());
    EXPECT_EQ(rt::con::read_key(), sim::SCAN_F1);
    EXPECT_EQ(rt::con::read_key(), 'a');
    EXPECT_EQ(sim::now_us(), 100000u);
    EXPECT_EQ(rt::con::read_key(), 'b');
    EXPECT_FALSE(rt::con::key_waiting());
    // With the queue empty no key could ever come, so the read throws instead of waiting forever.
    EXPECT_THROW(rt::con::read_key(), sim::no_more_input);
}

TEST_F(console_test, polling_for_keys_moves_time)
{
    sim::type_key(sim::KEY_ESC, 20);
    int polls = 0;
    while (!rt::con::key_waiting())
        ++polls;
    EXPECT_EQ(sim::now_us(), 20000u);
    // Each poll costs a fixed time. The one that brings the clock to 20 ms returns true and ends
    // the loop uncounted, hence the minus 1.
    EXPECT_EQ(polls, int(20000 / sim::KEY_POLL_COST_US) - 1);
}

TEST_F(console_test, reads_a_line_as_dos_does)
{
    // The echo ends with DOS's CR and the runtime's new line.
    struct {
        // The literal with \x1b is split because a hex escape would otherwise take the following c
        // and d as further digits. Escape echoes a backslash and a new line, and the input starts
        // again from nothing.
        const char* keys;
        int16_t max;
        const char* line;
        const char* echo;
        unsigned bells;
    } cases[] = {
        {"555-01\r", 40, "555-01", "555-01\r\r\n", 0},
        {"ab\bc\r", 40, "ac", "ab\b \bc\r\r\n", 0},
        {"\b\bx\r", 40, "x", "x\r\r\n", 0},           // nothing to take back
        {"abcd\r", 3, "abc", "abc\a\r\r\n", 1},       // full: the bell, the key dropped
        {"ab\x1b" "cd\r", 40, "cd", "ab\\\r\ncd\r\r\n", 0},
        {"\r", 40, "", "\r\r\n", 0},
    };
    for (const auto& c : cases) {
        sim::reset();
        sim::type_keys(c.keys);
        // Room for the largest max, 40, and the terminating zero.
        char buffer[41];
        EXPECT_EQ(rt::con::read_line(buffer, c.max), int16_t(strlen(c.line))) << c.keys;
        EXPECT_STREQ(buffer, c.line);
        EXPECT_EQ(sim::captured_stdout(), c.echo);
        EXPECT_EQ(sim::bell_count(), c.bells);
    }
}

TEST_F(console_test, console_operations_come_after_the_text_printed_before_them)
{
    rt::printf("Enter command: ");
    sim::type_key('q');
    // The prompt has no new line, so the runtime may still hold it in its buffer; reading a key
    // must push it out first.
    rt::con::read_key();
    EXPECT_EQ(sim::screen_lines()[0], "Enter command:");
    rt::printf("x");
    // The x has to reach the screen before the cursor moves, or it would appear in row 3.
    rt::con::set_cursor(3, 1);
    EXPECT_EQ(sim::screen_lines()[0], "Enter command: x");
}

TEST_F(console_test, extended_keys_do_not_enter_a_line)
{
    // Both values of the key must be dropped; if only the 0 were, the scan code would enter the
    // line as a character.
    sim::type_extended_key(sim::SCAN_UP);
    sim::type_keys("7\r");
    char buffer[8];
    EXPECT_EQ(rt::con::read_line(buffer, 7), 1);
    EXPECT_STREQ(buffer, "7");
}

TEST_F(console_test, standard_input_reads_whole_lines_with_cr_lf)
{
    sim::type_keys("hello\r");
    char buffer[4];
    // The line becomes 7 bytes with its CR and LF. The first read takes 4, and the other 3 are
    // kept for the next call. The buffer gets no terminating zero, so the strings are built with a
    // length.
    EXPECT_EQ(rt::sys::read(rt::sys::STDIN, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "hell");
    EXPECT_EQ(rt::sys::read(rt::sys::STDIN, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "o\r\n");
    EXPECT_EQ(sim::captured_stdout(), "hello\r\n");
}

TEST_F(console_test, the_adapter_shows_only_its_own_segment)
{
    sim::video_memory_at(sim::COLOUR_TEXT_SEGMENT)[0] = 'C';
    EXPECT_EQ(sim::screen_row(1)[0], 'C');
    sim::set_video_mode(sim::VIDEO_MODE_MONO_TEXT);
    EXPECT_EQ(sim::screen_row(1)[0], ' ');       // a mode set clears
    sim::video_memory_at(sim::COLOUR_TEXT_SEGMENT)[0] = 'X';
    // The write goes to the colour segment's memory, but the mono mode displays from the other
    // segment.
    EXPECT_EQ(sim::screen_row(1)[0], ' ');
    sim::video_memory_at(sim::MONO_TEXT_SEGMENT)[0] = 'M';
    EXPECT_EQ(sim::screen_row(1)[0], 'M');
    EXPECT_EQ(sim::video_memory_at(0xA000), nullptr);
}

} // namespace
