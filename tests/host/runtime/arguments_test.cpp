// The command tail split into arguments as DOS C programs read it: blanks
// and tabs part them, double quotes group, backslashes only matter before
// a quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/arguments.h"

namespace {

std::vector<std::string> split(const std::string& tail, int max_args = 8)
{
    std::vector<char> text(tail.size() + 1);
    std::vector<char*> argv(size_t(max_args) + 1, reinterpret_cast<char*>(1));
    const int count = rt::split_arguments(tail.c_str(), text.data(), argv.data(), max_args);
    EXPECT_EQ(nullptr, argv[size_t(count)]) << tail;
    return std::vector<std::string>(argv.begin(), argv.begin() + count);
}

TEST(arguments, split_as_dos_c_programs_read_them)
{
    using args = std::vector<std::string>;
    const struct { const char* tail; args expected; } cases[] = {
        {" -F  CALLS.SCR\t-B2400 ", {"-F", "CALLS.SCR", "-B2400"}},
        {"", {}},
        {"   ", {}},
        {" \"-D555 0142\"", {"-D555 0142"}},
        {" -D\"555 0142\"x y", {"-D555 0142x", "y"}},
        {" \"\" b", {"", "b"}},
        {" \"no end to it", {"no end to it"}},
        {" C:\\DIR\\FILE.SCR \\\\SERVER", {"C:\\DIR\\FILE.SCR", "\\\\SERVER"}},
        {" say\\\"hi\\\"", {"say\"hi\""}},                 // \" is a quote
        {" \"C:\\DIR\\\\\" next", {"C:\\DIR\\", "next"}},   // \\" is a backslash, then the quote ends
        {" a\\\\\\\"b", {"a\\\"b"}},                         // \\\" is a backslash and a quote
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, split(c.tail)) << c.tail;
}

TEST(arguments, at_most_the_count_given)
{
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), split(" a b c d", 2));
}

} // namespace
