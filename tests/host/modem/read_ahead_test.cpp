// The read-ahead on a port whose reads can fail.
#include <gtest/gtest.h>

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "rt/host_reset.h"
#include "rt/stdio.h"
#include "sim/console_io.h"
#include "sim/machine.h"
#include "tests/host/serial/scripted_port.h"

namespace {

// Reads fail while failure is set, as they do once a port's status holds an
// error: the code comes back and byte_count stays as an earlier transfer
// left it.
class failing_reads_port : public scripted_port {
public:
    int16_t failure = 0;
    int16_t read_buffer(char* buf, uint16_t n) override
    {
        if (failure != 0) return failure;
        return scripted_port::read_buffer(buf, n);
    }
};

std::string shown()
{
    rt::fflush(rt::out);
    return sim::captured_stdout();
}

TEST(ModemReadAhead, a_failed_read_adds_nothing_and_loses_nothing)
{
    sim::reset();
    rt_reset_for_new_program();
    reset_program_state();
    reset_modem_table();
    failing_reads_port port;
    Modem modem(&port, "Hayes Compatible", "");

    port.arrive_in_ms(0, "OK\r\n");
    modem.poll_line(true);
    const std::string before = shown();
    ASSERT_NE(before.find("OK"), std::string::npos);

    port.failure = RS_ERROR;
    port.byte_count = 600;     // more than the read-ahead holds, from a write
    modem.poll_line(true);
    modem.poll_line(true);
    EXPECT_EQ(shown(), before);

    port.failure = 0;
    port.arrive_in_ms(0, "RING\r\n");
    char line[MODEM_LINE_SIZE];
    EXPECT_EQ(modem.read_reply(line, MODEM_LINE_SIZE), 4);
    EXPECT_STREQ(line, "OK\r\n");
    EXPECT_EQ(modem.read_reply(line, MODEM_LINE_SIZE), 6);
    EXPECT_STREQ(line, "RING\r\n");
}

} // namespace
