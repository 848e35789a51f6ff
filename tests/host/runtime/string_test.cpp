// The string functions whose edges matter to callers: cutting copies,
// case-folded comparison, searching, and number reading.
#include <gtest/gtest.h>

#include "rt/stdlib.h"
#include "rt/string.h"

namespace {

// Checks the runtime's string functions on fixed inputs. In the first test one six-byte buffer
// carries its text from call to call, so the order of the calls matters. The copies return the
// length the whole text would need: nine for "123456789", though only five characters and the
// terminator fit.
TEST(strings, bounded_copies_cut_terminate_and_report_the_full_length)
{
    char buffer[6];
    EXPECT_EQ(3u, rt::strlcpy(buffer, "abc", sizeof buffer));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(9u, rt::strlcpy(buffer, "123456789", sizeof buffer));
    EXPECT_STREQ("12345", buffer);
    EXPECT_EQ(3u + 4u, rt::strlcat(rt::strcpy(buffer, "abc"), "defg", sizeof buffer));
    EXPECT_STREQ("abcde", buffer);
    EXPECT_EQ(5u + 2u, rt::strlcat(buffer, "xy", sizeof buffer));
    EXPECT_STREQ("abcde", buffer);
}

TEST(strings, comparisons_and_searches)
{
    EXPECT_EQ(0, rt::stricmp("No Response", "NO RESPONSE"));
    // Without folding, 'a' (97) would sort after 'A' (65) and the result would be positive.
    EXPECT_LT(rt::stricmp("abc", "ABD"), 0);
    EXPECT_GT(rt::strcmp("b", "a"), 0);
    EXPECT_LT(rt::strcmp("\x7f", "\x80"), 0);        // bytes compare unsigned
    // The limit of 2 stops the comparison before 'd' meets 'X'.
    EXPECT_EQ(0, rt::strnicmp("-Wd15", "-WX", 2));
    EXPECT_NE(0, rt::strncmp("CONNECT", "CONNEX", 6));
    const char* line = "CONNECT 2400/ARQ";
    EXPECT_EQ(line + 8, rt::strstr(line, "2400"));
    EXPECT_EQ(nullptr, rt::strstr(line, "9600"));
    EXPECT_EQ(line, rt::strstr(line, ""));
    EXPECT_EQ(line + 12, rt::strrchr(line, '/'));
    EXPECT_EQ(line + 16, rt::strchr(line, '\0'));
    char text[] = "c:\\qv\\dial.scr";
    EXPECT_STREQ("C:\\QV\\DIAL.SCR", rt::strupr(text));
}

TEST(strings, atol_reads_blanks_sign_and_digits_up_to_the_first_other)
{
    struct { const char* text; long value; } cases[] = {
        {"2400", 2400}, {"  -15x", -15}, {"+7", 7}, {"\t115200", 115200},
        {"", 0}, {"abc", 0}, {"- 5", 0}, {"2147483647", 2147483647l},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, rt::atol(c.text)) << c.text;
    EXPECT_EQ(-40, rt::atoi("-40 chars"));
}

TEST(strings, overlapping_moves)
{
    char text[] = "abcdefgh";
    // Source and target share three bytes: a plain upward copy would reread what it had just
    // written and give "abababah". The next move overlaps the other way.
    rt::memmove(text + 2, text, 5);
    EXPECT_STREQ("ababcdeh", text);
    rt::memmove(text, text + 3, 5);
    EXPECT_STREQ("bcdehdeh", text);
}

} // namespace
