// The formatting engine, through snprintf: each directive, flag, width and
// precision the programs' formats use, and the buffer limits.
#include <gtest/gtest.h>

#include <string.h>

#include "rt/stdio.h"

// Some cases are formats the compiler rightly warns about.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

struct format_case {
    const char* expected;
    // A lambda without captures converts to a plain function pointer, so calls with different
    // argument types can share one table.
    int (*format)(char* buffer, size_t size);
};

// The variable part carries the format and its arguments; buffer and size come from the test that
// runs the case.
#define CASE(expected, ...) \
    format_case { expected, [](char* b, size_t n) { return rt::snprintf(b, n, __VA_ARGS__); } }

const format_case CASES[] = {
    CASE("42 -7 0", "%d %i %d", 42, -7, 0),
    CASE("[   34] [56   ] [-0078] [00034]", "[%5d] [%-5d] [%05d] [%05d]", 34, 56, -78, 34),
    CASE("07 3 -1", "%2.2d %.1d %.1d", 7, 3, -1),
    CASE("03 100 -05", "%.2d %.2d %.2d", 3, 100, -5),
    CASE("[  05] [05  ] [34   ] [  034]", "[%4.2d] [%-4.2d] [%-05d] [%05.3d]", 5, 5, 34, 34),
    CASE("[] [  ]", "[%.0d] [%2.0d]", 0, 0),
    CASE("4294967295 beef BEEF 002f ffffffff", "%u %x %X %04x %x", 4294967295u, 0xbeef, 0xbeef, 0x2f, -1),
    CASE("ffff 65535 -1", "%04hx %hu %hd", 0xffff, 65535, 65535),
    CASE("12345678 -2147483648 [   123456] 4294967295 [-9        ]",
         "%lx %ld [%9ld] %lu [%-10ld]", 0x12345678l, -2147483647l - 1, 123456l, 4294967295ul, -9l),
    CASE("[Q] [ Q] [Q ]", "[%c] [%2c] [%-2c]", 'Q', 'Q', 'Q'),
    CASE("[dial] [ab    ] [    ab] [abc] [(null)]", "[%s] [%-6s] [%6s] [%.3s] [%s]", "dial", "ab",
         "ab", "abcdef", static_cast<const char*>(nullptr)),
    CASE("Status: Timeout                            |", "Status: %-35.35s|", "Timeout"),
    CASE("[12345]", "[%-3.5s]", "1234567"),
    CASE("[   9] [9   ] [  ab] [ab]", "[%*d] [%*d] [%*s] [%.*s]", 4, 9, -4, 9, 4, "ab", 2, "abc"),
    CASE("100% sure", "%d%% sure", 100),
    CASE(" 1: 5:07", "%2d:%2d:%2.2d", 1, 5, 7),
    CASE("%q stays, %", "%q stays, %"),
};

TEST(format, directives_flags_widths_and_precisions)
{
    for (const format_case& c : CASES) {
        char buffer[128];
        int n = c.format(buffer, sizeof buffer);
        EXPECT_STREQ(c.expected, buffer);
        // The count leaves out the terminating zero.
        EXPECT_EQ(int(strlen(c.expected)), n) << c.expected;
    }
}

TEST(format, snprintf_cuts_and_terminates_but_counts_the_whole_text)
{
    char buffer[8];
    // The filler makes a write beyond the given size visible.
    memset(buffer, 'x', sizeof buffer);
    // The full text is 4 + 1 + 8 = 13 characters, but size 5 leaves room for "dial" and the zero.
    EXPECT_EQ(13, rt::snprintf(buffer, 5, "%s %d", "dial", 12345678));
    EXPECT_STREQ("dial", buffer);
    EXPECT_EQ('x', buffer[5]);               // nothing written past the size

    // Size 1 holds just the terminator; size 0, tried next, must leave even the first byte alone.
    EXPECT_EQ(3, rt::snprintf(buffer, 1, "%d", 123));
    EXPECT_STREQ("", buffer);
    buffer[0] = 'x';
    EXPECT_EQ(3, rt::snprintf(buffer, 0, "%d", 123));
    EXPECT_EQ('x', buffer[0]);
}

} // namespace
