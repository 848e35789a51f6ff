// Ring peeking, line settings updates, the base error texts and clock_ms.
#include <gtest/gtest.h>

#include <cstring>

#include "dialer/serial/clock_ms.h"
#include "dialer/serial/isr_data_block.h"
#include "sim/clock.h"
#include "sim/machine.h"
#include "tests/host/serial/scripted_port.h"

namespace {

// Checks the parts beneath the driver without a UART: the ring's index arithmetic, the rule that
// -1 keeps a setting, the RS232 error texts and dump, and the conversion of DOS time to
// milliseconds. The ring and settings tests work on plain values. The base-class tests use
// scripted_port, which overrides neither error_text nor dump, so the answers are those of RS232
// itself. Each test starts on a freshly reset machine.
class PortBasics : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

TEST_F(PortBasics, RingPeekCopiesOnlyWhatWaitsAndKeepsIt)
{
    ring_buffer ring{};
    // Six bytes go to 1020 to 1023, then 0 and 1, which leaves the head at 2.
    ring.head = ring.tail = 1020;      // across the wrap
    for (char c : std::string("abcdef")) ASSERT_TRUE(ring.put(uint8_t(c)));
    ASSERT_EQ(ring.head, 2);

    char dst[16] = {};
    // Asked for ten, peek copies the six that wait and returns that number.
    EXPECT_EQ(ring.peek(dst, 10), 6);
    EXPECT_EQ(std::string(dst, 6), "abcdef");
    EXPECT_EQ(ring.peek(dst, 2), 2);
    EXPECT_EQ(ring.head, 2);
    EXPECT_EQ(ring.tail, 1020);
    // The distance is taken modulo the ring size: 2 - 1020 + 1024 = 6.
    EXPECT_EQ(ring.used(), 6);
}

TEST_F(PortBasics, RingHoldsOneLessThanItsSize)
{
    ring_buffer ring{};
    uint16_t kept = 0;
    // put returns true for a byte it kept, so the sum counts the accepted ones. The last of the
    // RING_SIZE bytes is refused, because a full ring would otherwise look like an empty one.
    for (int i = 0; i < RING_SIZE; ++i) kept = uint16_t(kept + ring.put(uint8_t(i)));
    EXPECT_EQ(kept, RING_CAPACITY);
    EXPECT_EQ(ring.used(), RING_CAPACITY);
    EXPECT_EQ(ring.free_space(), 0);
    // The oldest byte, 0, comes out first and frees the one slot that the next put needs.
    EXPECT_EQ(ring.take(), 0);
    EXPECT_TRUE(ring.put(0xEE));
}

TEST_F(PortBasics, SettingsUpdateKeepsMinusOneFields)
{
    const port_settings start{2400, 'E', 7, 1, 1, 0, 0, 0, 0};
    port_settings s = start;
    s.update(-1, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(s.baud, start.baud);
    EXPECT_EQ(s.parity, start.parity);
    EXPECT_EQ(s.word_length, start.word_length);
    EXPECT_EQ(s.stop_bits, start.stop_bits);
    EXPECT_EQ(s.dtr, start.dtr);
    EXPECT_EQ(s.rts, start.rts);
    EXPECT_EQ(s.xon_xoff, start.xon_xoff);
    EXPECT_EQ(s.rts_cts, start.rts_cts);
    EXPECT_EQ(s.dtr_dsr, start.dtr_dsr);

    // A lower-case parity letter is stored in upper case, and the -1 for rts_cts keeps its 0 while
    // its neighbours change.
    s.update(57600, 'o', 8, 2, 0, 1, 1, -1, 1);
    EXPECT_EQ(s.baud, 57600);
    EXPECT_EQ(s.parity, 'O');
    EXPECT_EQ(s.word_length, 8);
    EXPECT_EQ(s.stop_bits, 2);
    EXPECT_EQ(s.dtr, 0);
    EXPECT_EQ(s.rts, 1);
    EXPECT_EQ(s.xon_xoff, 1);
    EXPECT_EQ(s.rts_cts, 0);
    EXPECT_EQ(s.dtr_dsr, 1);

    // The parity character 255 arrives as -1 and keeps the field.
    s.update(-1, int16_t(static_cast<signed char>(char(255))), -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(s.parity, 'O');
}

TEST_F(PortBasics, BaseErrorTexts)
{
    scripted_port port;
    // The last three codes belong to the driver or to nobody; the base class has no text for them.
    struct { int16_t code; const char* text; } cases[] = {
        {RS_OK, "Success"}, {RS_TIMEOUT, "Timeout"}, {RS_NO_XON_XOFF, "XON/XOFF handshaking not supported"},
        {RS_WARNING, "General Warning"}, {RS_NO_MEMORY, "Memory allocation error"},
        {RS_PORT_NOT_FOUND, "Port not found"}, {RS_ERROR, "General Error"},
        {5, "???"}, {RS_HANDSHAKE_LINE_IN_USE, "???"}, {RS_UART_NOT_FOUND, "???"}, {-150, "???"},
    };
    for (const auto& c : cases) EXPECT_STREQ(port.error_text(c.code), c.text) << c.code;
}

TEST_F(PortBasics, BaseDumpHasFourLines)
{
    scripted_port port;
    // Ports count from 0, so index 1 is shown as COM2.
    port.port = 1;
    port.status = RS_TIMEOUT;
    // The -1 values are there to show that dump prints settings as stored.
    port.current = {115200, 'N', 8, 1, 1, -1, 0, 1, 0};
    port.saved = {2400, 'E', 7, 2, 0, 0, -1, -1, -1};
    port.byte_count = 12;
    port.elapsed_ms = 345;
    char line[RS232::DUMP_LINE_SIZE];
    EXPECT_EQ(port.dump(nullptr, 0), 4);
    // TX Free and RX Used are asked from the port itself: 1000 is the scripted tx_room and 0 its
    // empty queue.
    const char* expected[] = {
        "Base class: RS232  COM2   Status: Timeout                            ",
        "Byte count:    12  Elapsed time:       345  TX Free:  1000  RX Used:     0",
        "Saved port:   2400,E, 7, 2  DTR,RTS:  0, 0  XON/OFF,RTS/CTS,DTR/DSR: -1,-1,-1",
        "Current port: 115200,N,8,1  DTR,RTS:  1,-1  XON/OFF,RTS/CTS,DTR/DSR:  0, 1, 0",
    };
    for (int16_t n = 0; n < 4; ++n) {
        EXPECT_EQ(port.dump(line, n), 0);
        EXPECT_STREQ(line, expected[n]);
    }
    // Lines run from 0 to 3; both neighbours of that range are refused.
    EXPECT_EQ(port.dump(line, 4), RS_ILLEGAL_LINE_NUMBER);
    EXPECT_EQ(port.dump(line, -1), RS_ILLEGAL_LINE_NUMBER);
}

TEST_F(PortBasics, ClockMsFollowsTheDosTime)
{
    sim::set_time_of_day(13, 45, 30, 50);
    // The DOS clock moves in steps, so the time read back can differ from the time set; the exact
    // comparison uses the reading.
    sim::clock_reading t = sim::peek_dos_time();
    int32_t expected = t.hundredths * 10 + t.second * 1000 + t.minute * 60000 + t.hour * 3600000;
    EXPECT_EQ(clock_ms(), expected);
    // 13:45:30.50 is 46800000 + 2700000 + 30000 + 500 = 49530500 ms, give or take one clock step
    // of about 55 ms.
    EXPECT_NEAR(clock_ms(), 49530500, 60);
}

} // namespace
