// The raw line's pacing: bytes towards the PC at bit/s / 10 a second, on
// simulated time.
#include "line_pacer.h"

#include <gtest/gtest.h>

namespace {

using modemsim::line_pacer;

struct pace_case {
    uint32_t bits_per_second;
    uint64_t after_ms;
    size_t due;          // bytes sent by then of a long run started at 0
};

TEST(line_pacer, sends_one_byte_per_ten_bit_times) {
    const pace_case cases[] = {
        {2400, 0, 1},   {2400, 4, 1},    {2400, 5, 2},    {2400, 1000, 241},
        {9600, 1000, 961}, {57600, 10, 58}, {115200, 1, 12}, {115200, 1000, 11521},
    };
    for (const pace_case& c : cases) {
        line_pacer pacer(c.bits_per_second);
        pacer.push(std::string(20000, 'x'), 0);
        EXPECT_EQ(pacer.take_due(c.after_ms).size(), c.due) << c.bits_per_second << " " << c.after_ms;
    }
}

TEST(line_pacer, keeps_order_across_pushes_and_takes) {
    line_pacer pacer(9600);   // 0.96 bytes a millisecond
    pacer.push("abc", 100);
    EXPECT_EQ(pacer.take_due(100), "a");
    EXPECT_EQ(pacer.ms_to_next(100), 2u);      // the second byte 1.04 ms after the first
    EXPECT_EQ(pacer.take_due(101), "");
    pacer.push("de", 101);
    EXPECT_EQ(pacer.take_due(103), "bc");
    EXPECT_EQ(pacer.take_due(200), "de");
    EXPECT_FALSE(pacer.pending());
    EXPECT_EQ(pacer.ms_to_next(200), UINT64_MAX);
}

TEST(line_pacer, an_idle_line_earns_no_credit) {
    line_pacer pacer(2400);
    pacer.push("ab", 0);
    EXPECT_EQ(pacer.take_due(10), "ab");
    // A second later the line has been idle: the next run starts afresh,
    // one byte at once and the next 4.17 ms later, not a burst.
    pacer.push("cdef", 1000);
    EXPECT_EQ(pacer.take_due(1000), "c");
    EXPECT_EQ(pacer.take_due(1004), "");
    EXPECT_EQ(pacer.take_due(1005), "d");
    EXPECT_EQ(pacer.ms_to_next(1005), 4u);
}

} // namespace
