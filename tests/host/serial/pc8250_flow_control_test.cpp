// Flow control in both directions: holding the remote above 768 waiting
// bytes and letting it go at 256, and stopping when the remote holds us.
#include "tests/host/serial/serial_fixture.h"

namespace {

class FlowControl : public SerialTest {
protected:
    void SetUp() override { fresh_machine(); }
    void TearDown() override
    {
        peer.reset();
        port.reset();
    }
    // A new machine for each case of a table.
    void fresh_machine()
    {
        TearDown();
        SerialTest::SetUp();
        peer = std::make_unique<sim::uart_test_peer>(com(0));
    }
    void open(int32_t baud, int16_t xon_xoff, int16_t rts_cts, int16_t dtr_dsr)
    {
        port = std::make_unique<PC8250>(0, baud, 'N', 8, 1, 1, 1, xon_xoff, rts_cts, dtr_dsr);
        ASSERT_EQ(port->status, 0);
    }
    // Received bytes taken until n wait.
    void read_down_to(uint16_t n)
    {
        while (port->rx_used() > n) ASSERT_GE(port->get_char(), 0);
    }
    size_t count_of(uint8_t byte) const
    {
        size_t n = 0;
        for (const auto& r : peer->bytes()) n += r.byte == byte;
        return n;
    }
    std::unique_ptr<PC8250> port;
    std::unique_ptr<sim::uart_test_peer> peer;
};

// For each kind: how this side tells the remote to stop, as the remote sees it.
struct receive_kind {
    const char* name;
    int16_t xon_xoff, rts_cts, dtr_dsr;
    uint16_t bit;
};
const receive_kind KINDS[] = {
    {"RTS/CTS", 0, 1, 0, HS_RTS_CTS},
    {"DTR/DSR", 0, 0, 1, HS_DTR_DSR},
    {"XON/XOFF", 1, 0, 0, HS_XON_XOFF},
};

TEST_F(FlowControl, HoldsTheRemoteAbove768AndReleasesAt256)
{
    for (const receive_kind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        fresh_machine();
        peer->set_cts(true);
        peer->set_dsr(true);
        open(38400, kind.xon_xoff, kind.rts_cts, kind.dtr_dsr);
        // The remote "holds" when the PC drops RTS or DTR, or sends XOFF.
        auto holding = [&] {
            if (kind.bit == HS_RTS_CTS) return !peer->rts();
            if (kind.bit == HS_DTR_DSR) return !peer->dtr();
            return count_of(XOFF) > count_of(XON);
        };

        peer->send(std::string(768, 'a'));
        wait_ms(300);
        EXPECT_EQ(port->rx_used(), 768);
        EXPECT_FALSE(holding());
        EXPECT_EQ(port->isr->blocking, 0);

        peer->send("b");
        wait_ms(10);
        EXPECT_EQ(port->rx_used(), 769);
        EXPECT_TRUE(holding());
        EXPECT_EQ(port->isr->blocking, kind.bit);

        read_down_to(257);
        wait_ms(10);
        EXPECT_TRUE(holding());
        read_down_to(256);
        wait_ms(10);
        EXPECT_FALSE(holding());
        EXPECT_EQ(port->isr->blocking, 0);
        if (kind.bit == HS_XON_XOFF) {
            EXPECT_EQ(count_of(XOFF), 1u);
            EXPECT_EQ(count_of(XON), 1u);
        }
    }
}

TEST_F(FlowControl, XoffNotYetSentIsWithdrawn)
{
    // At 300 bit/s a byte takes 33 ms: while the transmitter is busy, the
    // XOFF that the 769th received byte calls for waits its turn.
    open(300, 1, 0, 0);
    peer->send(std::string(769, 'i'));
    wait_ms(15);   // transmit half a byte out of step with the arrivals
    int steps = 0;
    while (port->isr->handshake_char != XOFF && steps++ < 400000) {
        if (port->tx_used() < 4) port->put_char('o');
        sim::advance_us(100);
    }
    ASSERT_EQ(port->isr->handshake_char, XOFF);
    EXPECT_EQ(port->isr->blocking, HS_XON_XOFF);

    read_down_to(256);
    EXPECT_EQ(port->isr->handshake_char, -1);
    EXPECT_EQ(port->isr->blocking, 0);
    wait_ms(2000);
    EXPECT_EQ(count_of(XOFF), 0u);
    EXPECT_EQ(count_of(XON), 0u);
    EXPECT_EQ(peer->text(), std::string(peer->bytes().size(), 'o'));
}

TEST_F(FlowControl, SwitchingXonXoffOffAfterXoffSendsXon)
{
    open(38400, 1, 0, 0);
    peer->send(std::string(800, 'i'));
    wait_ms(300);
    ASSERT_EQ(count_of(XOFF), 1u);
    EXPECT_EQ(port->xon_xoff(0), 0);
    wait_ms(10);
    EXPECT_EQ(count_of(XON), 1u);
    EXPECT_EQ(port->isr->blocking, 0);
    EXPECT_EQ(port->current.xon_xoff, 0);
}

TEST_F(FlowControl, ReceivedXoffAndXonHoldAndReleaseTransmission)
{
    open(38400, 1, 0, 0);
    peer->send(std::string(1, char(XOFF)));
    wait_ms(5);
    EXPECT_EQ(port->isr->blocked, HS_XON_XOFF);
    port->timed_write("held", 0, 0, nullptr);
    wait_ms(50);
    EXPECT_EQ(peer->text(), "");
    peer->send(std::string(1, char(XON)));
    wait_ms(50);
    EXPECT_EQ(peer->text(), "held");
    EXPECT_EQ(port->rx_used(), 0);   // neither was stored

    // Without XON/XOFF the two are data.
    port->xon_xoff(0);
    peer->send(std::string{char(XOFF), char(XON)});
    wait_ms(5);
    EXPECT_EQ(drain(*port, 0), (std::string{char(XOFF), char(XON)}));
    EXPECT_EQ(port->isr->blocked, 0);
}

TEST_F(FlowControl, HandshakeCharGoesOutWhileBlocked)
{
    peer->set_cts(false);
    open(38400, 1, 1, 0);
    EXPECT_EQ(port->isr->blocked, HS_RTS_CTS);
    port->timed_write("data", 0, 0, nullptr);
    peer->send(std::string(800, 'i'));
    wait_ms(300);
    EXPECT_EQ(peer->text(), std::string(1, char(XOFF)));
}

TEST_F(FlowControl, CtsOffStopsAndCtsOnResumesWithoutACall)
{
    peer->set_cts(true);
    open(9600, 0, 1, 0);
    const std::string out = pattern(400, 5);
    ASSERT_EQ(port->write_buffer(out.data(), uint16_t(out.size())), 0);
    wait_ms(52);                       // 50 bytes at 960 bytes/s
    peer->set_cts(false);
    const size_t at_stop = peer->bytes().size();
    wait_ms(500);
    // Only the byte in progress (and one already in the UART) go on.
    EXPECT_LE(peer->bytes().size(), at_stop + 2);
    EXPECT_EQ(port->isr->blocked, HS_RTS_CTS);
    EXPECT_EQ(port->isr->tx_running, 0);
    peer->set_cts(true);
    wait_ms(500);
    EXPECT_EQ(peer->text(), out);
}

TEST_F(FlowControl, SwitchingOnWhileTheInputIsOffBlocksAtOnce)
{
    struct { const char* name; int16_t (PC8250::*flow)(int16_t); uint16_t bit;
             void (sim::uart_test_peer::*input)(bool); } cases[] = {
        {"RTS/CTS", &PC8250::rts_cts, HS_RTS_CTS, &sim::uart_test_peer::set_cts},
        {"DTR/DSR", &PC8250::dtr_dsr, HS_DTR_DSR, &sim::uart_test_peer::set_dsr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        open(38400, 0, 0, 0);
        EXPECT_EQ((port.get()->*c.flow)(1), 1);
        EXPECT_EQ(port->isr->blocked, c.bit);
        port->timed_write("wait", 0, 0, nullptr);
        wait_ms(50);
        EXPECT_EQ(peer->text(), "");
        (peer.get()->*c.input)(true);
        wait_ms(50);
        EXPECT_EQ(peer->text(), "wait");
    }
}

TEST_F(FlowControl, HandshakeLineBelongsToFlowControl)
{
    peer->set_dsr(true);
    open(38400, 0, 0, 1);
    EXPECT_EQ(port->dtr(0), RS_HANDSHAKE_LINE_IN_USE);
    EXPECT_TRUE(peer->dtr());
    EXPECT_EQ(port->dtr(-1), -1);
    EXPECT_EQ(port->dtr_dsr(0), 0);
    EXPECT_EQ(port->current.dtr_dsr, 0);
    EXPECT_EQ(port->dtr(0), 0);
    EXPECT_FALSE(peer->dtr());

    EXPECT_EQ(port->rts_cts(1), 1);
    EXPECT_EQ(port->rts(0), RS_HANDSHAKE_LINE_IN_USE);
    EXPECT_TRUE(peer->rts());
    EXPECT_EQ(port->rts_cts(0), 0);
    EXPECT_TRUE(peer->rts());          // left raised
    EXPECT_EQ(port->rts_cts(-1), 0);
}

} // namespace
