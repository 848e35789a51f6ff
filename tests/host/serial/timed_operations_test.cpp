// The RS232 timed operations, on a scripted port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialer/serial/clock_ms.h"
#include "sim/clock.h"
#include "sim/machine.h"
#include "tests/host/serial/scripted_port.h"

namespace {

// Tests how the timed calls of RS232 combine attempts, idle calls and the DOS clock into a wait.
// The scripted port supplies bytes and transmit room at chosen times, and its idle moves the
// simulated clock by 1 ms, so long waits cost no real time. Each wait can end in three ways: the
// work is done, the timeout is up, or idle returns a nonzero code. byte_count and elapsed_ms are
// checked afterwards. Clock limits are loose because DOS time moves in steps of about 55 ms.
class TimedOperations : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
    scripted_port port;
};

TEST_F(TimedOperations, ReadCharWithZeroTimeoutMakesOneAttempt)
{
    EXPECT_EQ(port.timed_read_char(0), RS_TIMEOUT);
    EXPECT_EQ(port.get_calls, 1);
    // The attempt comes before any waiting, so a zero timeout never reaches idle.
    EXPECT_EQ(port.idle_calls, 0);
    EXPECT_EQ(port.byte_count, 0);
    // One clock step may fall between the two readings, so the elapsed time need not be exactly 0.
    EXPECT_LT(port.elapsed_ms, 60);

    // Any other negative timeout is a single attempt too.
    port.get_calls = 0;
    EXPECT_EQ(port.timed_read_char(-5), RS_TIMEOUT);
    EXPECT_EQ(port.get_calls, 1);
}

TEST_F(TimedOperations, ReadCharWithoutLimitWaitsForTheByte)
{
    port.arrive_in_ms(5000, "Z");
    EXPECT_EQ(port.timed_read_char(RS_FOREVER), 'Z');
    EXPECT_EQ(port.byte_count, 1);
    EXPECT_GE(sim::now_us(), 5000000u);
    // Measured on the coarse DOS clock, the 5000 ms may come out somewhat short.
    EXPECT_GE(port.elapsed_ms, 4900);
}

TEST_F(TimedOperations, ReadCharWithoutLimitEndsOnIdleCode)
{
    port.idle_fails_at = 300;
    // Without a time limit the code from idle is the way out when no byte comes, and it is passed
    // on unchanged.
    EXPECT_EQ(port.timed_read_char(RS_FOREVER), -7);
    EXPECT_EQ(port.idle_calls, 300);
    EXPECT_EQ(port.byte_count, 0);
}

TEST_F(TimedOperations, ReadCharWithLimitTimesOutAfterTheLimit)
{
    port.arrive_in_ms(2500, "late");
    EXPECT_EQ(port.timed_read_char(2000), RS_TIMEOUT);
    EXPECT_GE(port.elapsed_ms, 2000);
    EXPECT_LE(port.elapsed_ms, 2000 + 110);   // within two steps of the DOS clock
    // The timeout lost nothing: the byte due at 2500 ms is returned by the second call, after the
    // remaining 400 to 500 ms.
    EXPECT_EQ(port.timed_read_char(2000), 'l');
    EXPECT_GE(port.elapsed_ms, 300);
}

// A wait that starts at 23:59:59 must end after its time, whether the DOS
// clock starts again at 0 (a PC) or runs on past 24:00:00 (DOSBox).
TEST_F(TimedOperations, WaitAcrossMidnightEndsInBothClockModes)
{
    for (sim::midnight mode : {sim::midnight::WRAPS, sim::midnight::RUNS_ON}) {
        SCOPED_TRACE(mode == sim::midnight::WRAPS ? "wraps" : "runs on");
        sim::reset();
        sim::set_midnight_behaviour(mode);
        // One second before midnight, so the 3000 ms wait ends about two seconds into the next
        // day.
        sim::set_time_of_day(23, 59, 59);
        scripted_port p;
        uint64_t start = sim::now_us();
        EXPECT_EQ(p.timed_read_char(3000), RS_TIMEOUT);
        EXPECT_GE(p.elapsed_ms, 3000);
        EXPECT_LE(p.elapsed_ms, 3110);
        // Checked against the simulator's own time as well, which has no midnight jump.
        EXPECT_LE(sim::now_us() - start, 3200000u);
        EXPECT_LT(clock_ms(), 10000);   // after midnight, in either mode
    }
}

TEST_F(TimedOperations, StopwatchCountsWaitsLongerThanADay)
{
    // The test passes 30 simulated hours, so the simulator's time limit is raised to 31.
    sim::set_time_limit_us(31ull * 3600 * 1000000);
    ms_stopwatch watch;
    int32_t total = 0;
    for (int hour = 0; hour < 30; ++hour) {
        sim::advance_ms(3600000);
        // A time of day cannot tell how many days went by, so the stopwatch is read every hour and
        // adds up the pieces.
        total = watch.elapsed();
    }
    EXPECT_GE(total, 30 * 3600000 - 100);
    EXPECT_LE(total, 30 * 3600000 + 100);
}

TEST_F(TimedOperations, WriteCharWaitsForRoom)
{
    port.tx_room = 0;
    EXPECT_EQ(port.timed_write_char('a', 0), RS_TIMEOUT);
    EXPECT_EQ(port.byte_count, 0);
    // idle succeeds twice and then ends the unlimited wait, as no room ever appears.
    port.idle_fails_at = 3;
    EXPECT_EQ(port.timed_write_char('a', RS_FOREVER), -7);
    port.tx_room = 1;
    EXPECT_EQ(port.timed_write_char('a', 100), 0);
    EXPECT_EQ(port.byte_count, 1);
    EXPECT_EQ(port.sent, "a");
}

TEST_F(TimedOperations, WriteQueuesDataAndSuffix)
{
    // n = 0 means that data ends at its NUL. byte_count includes the suffix: 3 + 1 = 4.
    EXPECT_EQ(port.timed_write("ATZ", 0, 0, "\r"), 0);
    EXPECT_EQ(port.byte_count, 4);
    EXPECT_EQ(port.sent, "ATZ\r");

    // n counts bytes, NULs included; the suffix alone when data is empty.
    port.sent.clear();
    // With an explicit n the embedded NUL is sent like any other byte, and a null suffix adds
    // nothing.
    EXPECT_EQ(port.timed_write("a\0b", 3, 0, nullptr), 0);
    EXPECT_EQ(port.timed_write("", 0, 0, "+"), 0);
    EXPECT_EQ(port.sent, std::string("a\0b+", 4));
}

TEST_F(TimedOperations, WriteIntoAShortQueue)
{
    // count covers data and suffix together, so a caller can tell how far a cut-off write came.
    struct { uint16_t room; int32_t timeout; int16_t result; uint16_t count; const char* sent; } cases[] = {
        {2, 0, RS_TIMEOUT, 2, "AT"},          // data cut short: the suffix never starts
        {3, 0, RS_TIMEOUT, 3, "ATZ"},         // data fits, suffix does not
        {4, 0, 0, 4, "ATZ\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        scripted_port p;
        p.tx_room = c.room;
        EXPECT_EQ(p.timed_write("ATZ", 0, c.timeout, "\r"), c.result);
        EXPECT_EQ(p.byte_count, c.count);
        EXPECT_EQ(p.sent, c.sent);
    }
}

TEST_F(TimedOperations, WriteAbortedByIdleReportsWhatWasQueued)
{
    port.tx_room = 5;
    port.idle_fails_at = 2;
    // Five bytes fill the room; the first idle call returns 0 and the second ends the wait.
    EXPECT_EQ(port.timed_write("0123456789", 0, RS_FOREVER, nullptr), -7);
    EXPECT_EQ(port.byte_count, 5);
}

TEST_F(TimedOperations, ReadGathersExactlyN)
{
    port.arrive_in_ms(100, "ab");
    port.arrive_in_ms(900, "cdef");
    char buf[5];
    // Six bytes have arrived by 900 ms, but four are taken; e and f stay queued for the next read.
    EXPECT_EQ(port.timed_read(buf, 4, 2000), 0);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(port.byte_count, 4);

    EXPECT_EQ(port.timed_read(buf, 4, 500), RS_TIMEOUT);
    // A read that times out still delivers and terminates what it gathered.
    EXPECT_STREQ(buf, "ef");
    EXPECT_EQ(port.byte_count, 2);
}

TEST_F(TimedOperations, ReadUntilTerminator)
{
    // max limits the bytes stored, and reaching it counts as success. Running out of time is the
    // one failure here.
    struct {
        const char* input; uint16_t max; const char* terminator;
        int16_t result; const char* kept;
    } cases[] = {
        {"xOK\r\n", 20, "OK\r\n", 0, "x"},      // terminator removed
        {"abcdef", 3, "zz", 0, "abc"},          // max reached without it
        {"abc", 10, "zz", RS_TIMEOUT, "abc"},   // time ran out
        {"qrs", 10, "", 0, "q"},                // empty terminator: after one byte
        {"OK", 10, "OK", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        scripted_port p;
        p.arrive_in_ms(10, c.input);
        // Room for the largest max of 20 and the NUL.
        char buf[21];
        EXPECT_EQ(p.timed_read_until(buf, c.max, 500, c.terminator), c.result);
        EXPECT_STREQ(buf, c.kept);
        // A terminator that was removed from the buffer is not counted either.
        EXPECT_EQ(p.byte_count, strlen(c.kept));
    }
}

TEST_F(TimedOperations, ReadUntilChecksTimeOnlyWhileNothingWaits)
{
    // Bytes waiting are read even though a timeout of 0 is already up.
    port.arrive_in_ms(0, std::string(40, 'x'));
    char buf[4];
    EXPECT_EQ(port.timed_read_until(buf, 3, 0, "\n"), 0);
    EXPECT_STREQ(buf, "xxx");
}

TEST_F(TimedOperations, ReadUntilWithNoRoomStoresNothing)
{
    port.arrive_in_ms(0, "abc");
    char buf[1] = {'?'};
    // With max 0 the call succeeds at once and writes just the NUL, so even then the buffer needs
    // one byte.
    EXPECT_EQ(port.timed_read_until(buf, 0, 100, "\n"), 0);
    EXPECT_EQ(buf[0], '\0');
    // No byte may be taken from the port when there is nowhere to store it.
    EXPECT_EQ(port.incoming.size(), 3u);
}

TEST_F(TimedOperations, PeekCharPassesOnUnsupported)
{
    // The scripted port does not override peeking, so this is the base class's default answer.
    EXPECT_EQ(port.peek_char(), RS_NOT_SUPPORTED);
}

TEST_F(TimedOperations, FailedPortAnswersItsStatus)
{
    // Setting status by hand puts the port in the state a failed construction leaves.
    port.status = RS_PORT_NOT_FOUND;
    port.arrive_in_ms(0, "abc");
    char buf[8];
    // Stale values show that a refused call resets both results instead of leaving those of an
    // earlier one.
    port.byte_count = 9;
    port.elapsed_ms = 9;
    EXPECT_EQ(port.timed_read_char(100), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.byte_count, 0);
    EXPECT_EQ(port.elapsed_ms, 0);
    EXPECT_EQ(port.timed_write_char('a', 100), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.timed_write("abc", 0, 100, "\r"), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.timed_read(buf, 2, 100), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.timed_read_until(buf, 5, 100, "\n"), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.peek_char(), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.flush_rx(), RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.byte_count, 0);
    EXPECT_EQ(port.elapsed_ms, 0);
    // The port had room and bytes waiting, yet nothing was sent or taken: the status check comes
    // before any transfer.
    EXPECT_EQ(port.sent, "");
    EXPECT_EQ(port.incoming.size(), 3u);
}

TEST_F(TimedOperations, BaseFlushReadsEverythingWaiting)
{
    port.arrive_in_ms(0, std::string(100, 'q'));
    // With no flush of its own in the scripted port, the base class has to empty the queue through
    // the port's read calls.
    EXPECT_EQ(port.flush_rx(), 0);
    EXPECT_TRUE(port.incoming.empty());
}

} // namespace
