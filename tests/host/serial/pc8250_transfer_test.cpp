// Moving bytes through a PC8250: the rings, the interrupt service, line
// settings, line status and modem status.
#include <algorithm>

#include "tests/host/serial/serial_fixture.h"

namespace {

// Every test on this fixture starts with a PC8250 open on port 0 at 115200 bit/s, 8N1, without
// flow control, and a peer at the other end of the same UART. Tests here that need another chip,
// another port index or a replaced device use SerialTest instead and build their own port.
class Transfer : public SerialTest {
protected:
    void SetUp() override
    {
        // The base class resets the machine and the IRQ table, so it has to run before the
        // constructor claims the port and its interrupt.
        SerialTest::SetUp();
        port = std::make_unique<PC8250>(0, 115200, 'N', 8, 1, 1, 1, 0, 0, 0);
        // If this fails, peer stays null. GoogleTest then skips the test body but still calls
        // TearDown, where resetting an empty pointer does nothing.
        ASSERT_EQ(port->status, 0);
        peer = std::make_unique<sim::uart_test_peer>(com(0));
    }
    void TearDown() override
    {
        peer.reset();
        port.reset();
    }
    std::unique_ptr<PC8250> port;
    std::unique_ptr<sim::uart_test_peer> peer;
};

// Both ways at once at the line rate, on a 16550 and on UARTs without a
// working FIFO, with and without RTS/CTS: every byte arrives in order and
// the line never waits. A 16550 takes a FIFO's worth per interrupt each way
// (a burst only without flow control); the others take a byte per interrupt.
TEST_F(SerialTest, BytesBothWaysAtLineRate)
{
    struct { sim::uart_chip chip; int16_t rts_cts; bool byte_per_interrupt; } cases[] = {
        {sim::uart_chip::NS16550A, 0, false},
        {sim::uart_chip::NS16550A, 1, false},
        {sim::uart_chip::I8250, 0, true},
        {sim::uart_chip::NS16450, 1, true},
        {sim::uart_chip::NS16550, 0, true},    // its FIFO does not work and stays off
    };
    // Two seeds give two different patterns, so bytes that turned up in the wrong direction would
    // not compare equal.
    const std::string out = pattern(3000, 7), in = pattern(3000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip " << int(c.chip) << " rts_cts " << c.rts_cts);
        // The chip has to be in place before the port opens and before com(1) is looked up for the
        // peer. Both locals are destroyed at the end of the round, peer first, so the next chip
        // goes in with nothing attached.
        sim::install_uart(0x2F8, 3, c.chip);
        PC8250 port(1, 115200, 'N', 8, 1, 1, 1, 0, 0, 0);
        ASSERT_EQ(port.status, 0);
        sim::uart_test_peer peer(com(1));
        peer.set_cts(true);
        // CTS is raised before flow control is switched on; with CTS off, switching it on would
        // block transmission at once.
        port.rts_cts(c.rts_cts);
        wait_ms(1);

        peer.send(in);
        const uint64_t start = sim::now_us();
        std::string got;
        size_t sent = 0;
        char buf[256];
        // The limit of two simulated seconds turns a stalled transfer into failed comparisons
        // below instead of an endless loop.
        while ((sent < out.size() || got.size() < in.size()) && sim::now_us() - start < 2000000) {
            // Up to 200 bytes are offered per turn, but only about 2.3 leave in 200 us, so the
            // ring soon fills and takes less than offered. That is why sent grows by byte_count,
            // which must be read before read_buffer sets it anew.
            port.write_buffer(out.data() + sent, uint16_t(std::min<size_t>(out.size() - sent, 200)));
            sent += port.byte_count;
            // One byte of buf stays free for the terminating zero. The result is ignored because a
            // read that finds fewer bytes than asked for answers RS_TIMEOUT, which is the normal
            // case here.
            port.read_buffer(buf, sizeof buf - 1);
            got.append(buf, port.byte_count);
            sim::advance_us(200);
        }
        // The loop ends once the last bytes are handed over, not once they are on the line. 20 ms
        // leaves room for about 230 more.
        wait_ms(20);
        // Comparing inside EXPECT_TRUE keeps 3000 raw bytes out of a failure message; EXPECT_EQ
        // would print both strings.
        EXPECT_TRUE(got == in);
        EXPECT_TRUE(peer.text() == out);
        // 3000 bytes at 11520 bytes/s take 260 ms.
        ASSERT_FALSE(peer.bytes().empty());
        // 3000 bytes of 10 bits at 115200 bit/s are 260417 us. The tolerance of 3000 us is about
        // 35 byte times, so pauses adding up to more than that fail the test.
        EXPECT_NEAR(double(peer.bytes().back().at_us - start), 260417.0, 3000.0);
        EXPECT_EQ(port.rx_overflow(0), 0);
        EXPECT_EQ(port.overrun_error(0), 0);
        if (c.byte_per_interrupt) {
            EXPECT_EQ(port.isr->rx_interrupts, in.size());
            // The first byte goes from write_buffer, each other one from an
            // interrupt; one more came when the port opened and one at the
            // end, both finding the queue empty.
            EXPECT_EQ(port.isr->tx_interrupts, out.size() + 1);
        } else {
            // At a trigger level of 14, 3000 bytes need about 215 interrupts, which is under the
            // limit of 300; one per byte would be 3000.
            EXPECT_LT(port.isr->rx_interrupts, in.size() / 10);
            if (c.rts_cts == 0) {
                // Filling a 16-byte FIFO each time takes about 188 interrupts for 3000 bytes,
                // again under 300.
                EXPECT_LT(port.isr->tx_interrupts, out.size() / 10);
            }
        }
    }
}

TEST_F(Transfer, WriteBufferFillsTheRingAndSaysSo)
{
    const std::string big(1500, 'w');
    // Of the 1500 bytes offered, 1023 are taken, the same number tx_free reports for an empty
    // ring. RS_TIMEOUT therefore means a partial write, and byte_count tells the caller where to
    // go on.
    EXPECT_EQ(port->write_buffer(big.data(), uint16_t(big.size())), RS_TIMEOUT);
    EXPECT_EQ(port->byte_count, 1023);
    EXPECT_EQ(port->put_char('x'), port->tx_free() > 0 ? 0 : RS_TIMEOUT);
    // 1024 bytes take about 89 ms at this rate, so 200 ms is enough to empty the ring.
    wait_ms(200);
    EXPECT_EQ(port->tx_used(), 0);
    EXPECT_EQ(port->tx_free(), 1023);
    // Only the first 1023 characters are compared, because the 'x' may have followed them.
    EXPECT_EQ(peer->text().substr(0, 1023), big.substr(0, 1023));
}

TEST_F(Transfer, ReadBufferTakesWhatWaits)
{
    peer->send("abcd");
    wait_ms(10);
    char buf[11];
    EXPECT_EQ(port->rx_used(), 4);
    // peek copies the waiting bytes and ends them with a zero but leaves them in the ring, as the
    // unchanged count shows.
    EXPECT_EQ(port->peek(buf, 10), 0);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(port->rx_used(), 4);
    // Asking for 10 bytes with 4 waiting gives RS_TIMEOUT, yet the 4 are delivered and removed.
    // Callers have to look at byte_count before they treat the result as "nothing read".
    EXPECT_EQ(port->read_buffer(buf, 10), RS_TIMEOUT);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(port->byte_count, 4);
    peer->send("efgh");
    wait_ms(10);
    EXPECT_EQ(port->read_buffer(buf, 4), 0);
    EXPECT_STREQ(buf, "efgh");
    EXPECT_EQ(port->rx_free(), 1023);
}

TEST_F(Transfer, FullReceiveRingDropsAndFlagsOverflow)
{
    // One byte more than the ring holds. Flow control is off, so nothing stops the remote from
    // sending it.
    const std::string in = pattern(1024, 3);
    peer->send(in);
    wait_ms(150);
    EXPECT_EQ(port->rx_used(), 1023);
    // An argument of 0 only reads the flag, so asking twice gives 1 twice.
    EXPECT_EQ(port->rx_overflow(0), 1);
    EXPECT_EQ(port->rx_overflow(0), 1);
    EXPECT_EQ(port->rx_overflow(-1), 0 + 1);   // -1 clears, unlike the line-status flags
    EXPECT_EQ(port->rx_overflow(0), 0);
    char buf[1024];
    EXPECT_EQ(port->read_buffer(buf, 1023), 0);
    // The byte that found the ring full is the one lost; the 1023 older ones stay intact and in
    // order.
    EXPECT_EQ(std::string(buf, 1023), in.substr(0, 1023));
}

TEST_F(Transfer, FlushesDiscardBothQueues)
{
    peer->send("junk");
    wait_ms(10);
    EXPECT_EQ(port->flush_rx(), 0);
    EXPECT_EQ(port->rx_used(), 0);
    const std::string big(500, 'z');
    port->write_buffer(big.data(), uint16_t(big.size()));
    EXPECT_EQ(port->flush_tx(), 0);
    EXPECT_EQ(port->tx_used(), 0);
    // 500 bytes would need about 43 ms, so any that the flush had left in the ring would reach the
    // peer within this wait.
    wait_ms(50);
    // Only what had reached the UART: the byte in progress and a FIFO's worth.
    EXPECT_LE(peer->bytes().size(), 1u + UART_FIFO_SIZE);
}

TEST_F(Transfer, SetLineCorrectsIllegalValues)
{
    // An argument of -1 keeps a setting. The divisor is 115200 / baud in whole numbers: 50000
    // gives 2, so the rate becomes 57600, while 200000 gives 0 and falls back to 9600. In the LCR
    // value, 'e', 7, 2 is 0x02 for seven bits, 0x04 for two stop bits and 0x18 for even parity,
    // together 0x1E.
    struct {
        int32_t baud; int16_t parity, word, stop;
        int16_t result; int32_t baud_after; uint16_t divisor; uint8_t lcr;
    } cases[] = {
        {0, -1, -1, -1, RS_ILLEGAL_BAUD_RATE, 9600, 12, 0x03},
        {-5, -1, -1, -1, RS_ILLEGAL_BAUD_RATE, 9600, 12, 0x03},
        {200000, -1, -1, -1, RS_ILLEGAL_BAUD_RATE, 9600, 12, 0x03},
        {50000, -1, -1, -1, RS_ILLEGAL_BAUD_RATE, 57600, 2, 0x03},
        {300, -1, -1, -1, 0, 300, 384, 0x03},
        {115200, -1, -1, -1, 0, 115200, 1, 0x03},
        {-1, 'e', 7, 2, 0, 115200, 1, 0x1E},
        {-1, 'M', 5, 1, 0, 115200, 1, 0x28},
        {-1, 'S', 6, 1, 0, 115200, 1, 0x39},
        {-1, 'O', 8, 1, 0, 115200, 1, 0x0B},
        {-1, 'X', 9, 3, RS_ILLEGAL_STOP_BITS, 115200, 1, 0x03},
        {-1, 'X', 8, 1, RS_ILLEGAL_PARITY, 115200, 1, 0x03},
        {-1, -1, 4, -1, RS_ILLEGAL_WORD_LENGTH, 115200, 1, 0x03},
        {-1, -1, -1, -1, 0, 115200, 1, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << c.parity << " " << c.word << " " << c.stop);
        // Each row starts from the same settings; otherwise the -1 fields would keep whatever the
        // row before had left.
        port->set_line(115200, 'N', 8, 1);
        // Only one code comes back even when several values are illegal: 'X', 9, 3 reports the
        // stop bits, although parity and word length are corrected too.
        EXPECT_EQ(port->set_line(c.baud, c.parity, c.word, c.stop), c.result);
        EXPECT_EQ(port->current.baud, c.baud_after);
        // Divisor and LCR are read from the simulated chip, so the test also sees that the
        // corrected values reached the hardware and not just port->current.
        EXPECT_EQ(com(0).divisor(), c.divisor);
        EXPECT_EQ(com(0).lcr(), c.lcr);
    }
    // The corrected values stay in force.
    port->set_line(-1, 'X', 9, 3);
    EXPECT_EQ(port->current.parity, 'N');
    EXPECT_EQ(port->current.word_length, 8);
    EXPECT_EQ(port->current.stop_bits, 1);
}

TEST_F(Transfer, LineStatusFlagsClearOnlyWhenAsked)
{
    struct { uint8_t error; int16_t (PC8250::*flag)(int16_t); } cases[] = {
        {UART_LSR_PARITY, &PC8250::parity_error},
        {UART_LSR_FRAMING, &PC8250::framing_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.error));
        com(0).send_to_pc_with_errors('e', c.error);
        wait_ms(10);
        EXPECT_EQ((port.get()->*c.flag)(0), 1);
        // For these flags both 0 and -1 only read; 1 returns the old value and then clears it,
        // which is why the last call gives 0.
        EXPECT_EQ((port.get()->*c.flag)(-1), 1);
        EXPECT_EQ((port.get()->*c.flag)(1), 1);
        EXPECT_EQ((port.get()->*c.flag)(0), 0);
    }
    peer->send_break();
    wait_ms(10);
    EXPECT_EQ(port->break_detect(1), 1);
    EXPECT_EQ(port->break_detect(0), 0);
    EXPECT_EQ(port->overrun_error(0), 0);
}

// Another program may set a 16550's receive trigger below the 14 bytes the
// driver programs (FCR cannot be read back), and some chips show a byte's
// parity error only while it is the next to be read: the ring gets exactly
// the bytes sent, no stale ones, and every error reaches line_status.
TEST_F(Transfer, EveryByteAndErrorAtAnyTriggerLevel)
{
    const struct { uint8_t fcr_trigger; int level; } triggers[] = {
        {UART_FCR_TRIGGER_1, 1}, {UART_FCR_TRIGGER_4, 4},
        {UART_FCR_TRIGGER_8, 8}, {UART_FCR_TRIGGER_14, 14},
    };
    const std::string sent = "ABCDEFGHIJKLMN";
    com(0).show_errors_of_top_byte_only(true);
    for (const auto& t : triggers) {
        // The positions fall differently into the batches. At trigger 4, byte 5 is the first of
        // the second batch; at trigger 8, byte 13 lies inside the second; at trigger 14, all three
        // are in one batch.
        for (size_t errored : {1u, 5u, 13u}) {
            SCOPED_TRACE(testing::Message() << "trigger " << t.level << ", error on byte " << errored);
            // This writes the chip directly, so the driver isn't told that the level has changed.
            platform::outb(uint16_t(com(0).base() + UART_FCR), uint8_t(UART_FCR_ENABLE | t.fcr_trigger));
            for (size_t i = 0; i < sent.size(); ++i) {
                if (i + 1 == errored) com(0).send_to_pc_with_errors(uint8_t(sent[i]), UART_LSR_PARITY);
                else com(0).send_to_pc(uint8_t(sent[i]));
            }
            // The bytes arrive in little more than 1 ms. At trigger 4 the last two, and at trigger
            // 8 the last six, stay below the level and come in through the FIFO's time-out
            // interrupt, which needs some extra time.
            wait_ms(10);
            EXPECT_EQ(drain(*port, 0), sent);
            // The argument 1 also clears the flag, so the next round can't pass on this round's
            // error.
            EXPECT_EQ(port->parity_error(1), 1);
            EXPECT_EQ(port->framing_error(0), 0);
        }
    }
}

TEST_F(Transfer, ModemLinesFollowTheModemStatusInterrupt)
{
    struct { void (sim::uart_test_peer::*set)(bool); int16_t (PC8250::*get)(); } lines[] = {
        {&sim::uart_test_peer::set_cd, &PC8250::carrier},
        {&sim::uart_test_peer::set_cts, &PC8250::cts},
        {&sim::uart_test_peer::set_dsr, &PC8250::dsr},
    };
    for (const auto& l : lines) {
        EXPECT_EQ((port.get()->*l.get)(), 0);
        (peer.get()->*l.set)(true);
        // The getters return state cached by the interrupt service, so time has to pass before a
        // change can be seen.
        wait_ms(1);
        EXPECT_EQ((port.get()->*l.get)(), 1);
        (peer.get()->*l.set)(false);
        wait_ms(1);
        EXPECT_EQ((port.get()->*l.get)(), 0);
    }
    // Three lines switched on and off make six changes, each waited for separately.
    EXPECT_GE(port->isr->ms_interrupts, 6);
    // RI coming on raises no interrupt (only its trailing edge does): the
    // cached state shows it with the next modem-status change.
    peer->set_ri(true);
    peer->set_cd(true);
    wait_ms(1);
    EXPECT_EQ(port->ring_indicator(), 1);
}

TEST_F(Transfer, DtrAndRtsFollowTheCalls)
{
    EXPECT_TRUE(peer->dtr());
    EXPECT_EQ(port->dtr(0), 0);
    EXPECT_FALSE(peer->dtr());
    // -1 asks for the stored value without changing the line.
    EXPECT_EQ(port->dtr(-1), 0);
    EXPECT_EQ(port->dtr(5), 5);           // stored as given
    EXPECT_TRUE(peer->dtr());
    EXPECT_EQ(port->rts(0), 0);
    EXPECT_FALSE(peer->rts());
    EXPECT_EQ(port->rts(1), 1);
    EXPECT_TRUE(peer->rts());
}

TEST_F(Transfer, SendBreakHoldsTheLine)
{
    // The call returns only when the break is over: one break has been counted and the LCR break
    // bit is off again.
    EXPECT_EQ(port->send_break(250), 0);
    EXPECT_EQ(peer->breaks(), 1u);
    EXPECT_FALSE(peer->break_on());
    EXPECT_EQ(com(0).lcr() & UART_LCR_BREAK, 0);

    // A break across midnight still ends.
    for (sim::midnight mode : {sim::midnight::WRAPS, sim::midnight::RUNS_ON}) {
        // The clock is set again in each round, because the previous break has already carried it
        // past midnight.
        sim::set_midnight_behaviour(mode);
        sim::set_time_of_day(23, 59, 59, 90);
        uint64_t start = sim::now_us();
        EXPECT_EQ(port->send_break(500), 0);
        EXPECT_NEAR(double(sim::now_us() - start), 500000.0, 60000.0);
    }
}

TEST_F(Transfer, ErrorTextsOfTheDriver)
{
    struct { int16_t code; const char* text; } cases[] = {
        {-150, "Undefined error"}, {RS_HANDSHAKE_LINE_IN_USE, "Handshake line in use"},
        {RS_UART_NOT_FOUND, "UART not found"}, {RS_TIMEOUT, "Timeout"}, {7, "???"},
        {RS_IRQ_IN_USE, "IRQ line in use"}, {-84, "Undefined error"}, {-201, "Undefined error"},
        {RS_OK, "Success"},
    };
    for (const auto& c : cases) EXPECT_STREQ(port->error_text(c.code), c.text) << c.code;
}

TEST_F(Transfer, DumpShowsTheDriverState)
{
    peer->send("hello");
    wait_ms(10);
    // Five bytes were stored and one is taken out, which gives the head 5, tail 1 and count 4
    // expected below.
    port->get_char();
    port->xon_xoff(1);
    char line[RS232::DUMP_LINE_SIZE];
    EXPECT_EQ(port->dump(nullptr, 0), 10);
    const char* expected[] = {
        "Derived class: PC8250   UART: 03f8  Overflow: 0  TX Running: 0  Line Status: 61",
        "TX Head, Tail, Count    0    0    0  RX Head,Tail,Count    5    1    4",
        nullptr,
        "Handshake DTR/RTS/XON : 001  Blocking: 000  Blocked: 000  Handshake char: ffff",
        "Parity Err: 0  Break Det: 0  Overrun Err: 0  Framing Err: 0  FIFO Setting: 14",
        "Uart type: 16550  ",
    };
    for (int16_t k = 0; k < 6; ++k) {
        ASSERT_EQ(port->dump(line, int16_t(4 + k)), 0);
        if (expected[k]) {
            EXPECT_STREQ(line, expected[k]) << k;
        }
        EXPECT_LT(strlen(line), 80u);
    }
    char counts[RS232::DUMP_LINE_SIZE];
    snprintf(counts, sizeof counts,
             "Counts: TX: %5u  RX: %5u  MS: %5u  LS: %5u  CTS/DSR/RI/CD: 0000",
             unsigned(port->isr->tx_interrupts), unsigned(port->isr->rx_interrupts),
             unsigned(port->isr->ms_interrupts), unsigned(port->isr->ls_interrupts));
    port->dump(line, 6);
    EXPECT_STREQ(line, counts);
    EXPECT_GE(port->isr->rx_interrupts, 1);
    EXPECT_EQ(port->dump(line, 0), 0);
    EXPECT_STREQ(line, "Base class: RS232  COM1   Status: Success                            ");
    // Lines run from 0 to 9, so 10, the number dump(nullptr, 0) returned, is the first illegal
    // one.
    EXPECT_EQ(port->dump(line, 10), RS_ILLEGAL_LINE_NUMBER);
}

// COM1 as a UART whose interrupt cause can stick: for `stuck_reads` IIR
// reads it reports a modem-status cause that reading MSR does not clear, as
// a broken chip or a flood does. Otherwise it is the real model, whose
// interrupt output this board gates onto IRQ 4 the same way (OUT2).
class sticking_uart : public sim::port_device {
public:
    sticking_uart() : chip(0x3F8, -1, sim::uart_chip::NS16550A)
    {
        // The UART that sim::reset put at this address is removed first, so that the driver's port
        // accesses reach this object.
        sim::remove_uart(0x3F8);
        sim::map_ports(0x3F8, sim::UART_PORT_COUNT, this);
        sim::add_time_listener(&sticking_uart::on_time, this);
    }
    ~sticking_uart() override
    {
        // The listener holds a raw pointer to this object, so it has to be gone before the object
        // is.
        sim::remove_time_listener(&sticking_uart::on_time, this);
        sim::unmap_ports(this);
    }
    uint8_t port_read(uint16_t port) override
    {
        uint8_t value;
        // Each faked read uses up one count. When none are left, IIR comes from the real model
        // again.
        if (port == 0x3F8 + UART_IIR && stuck_reads > 0) {
            --stuck_reads;
            value = UART_IIR_MODEM_STATUS | UART_IIR_FIFO_ENABLED;
        } else {
            value = chip.port_read(port);
        }
        // Any access can clear or raise a cause, and a faked read can end the sticking, so the IRQ
        // level is worked out anew after the access.
        drive_irq();
        return value;
    }
    void port_write(uint16_t port, uint8_t value) override
    {
        chip.port_write(port, value);
        drive_irq();
    }
    void drive_irq()
    {
        // The stuck cause asks for an interrupt only while the driver has modem-status interrupts
        // enabled in IER, as a real cause would.
        bool stuck = stuck_reads > 0 && (chip.ier() & UART_IER_MODEM_STATUS);
        sim::set_irq_level(4, this, (stuck || chip.irq_output()) && (chip.mcr() & UART_MCR_OUT2));
    }
    // A byte that arrives as time passes changes the chip's output without any port access, so the
    // level is followed here as well.
    static void on_time(void* self, uint64_t) { static_cast<sticking_uart*>(self)->drive_irq(); }

    sim::uart8250 chip;
    int stuck_reads = 0;
};

TEST_F(SerialTest, ServiceStoppedByItsPassLimitLeavesThePortInterrupting)
{
    // Declared before the port, so it is there when the driver opens and is destroyed only after
    // the driver has closed.
    sticking_uart uart;
    PC8250 port(0, 115200, 'N', 8, 1, 1, 1, 0, 0, 0);
    ASSERT_EQ(port.status, 0);
    uart.stuck_reads = 300;     // more than the service's passes
    // Setting stuck_reads changes no line by itself; this call raises the IRQ.
    uart.drive_irq();
    wait_ms(5);
    // One service call gives up before 300 passes, so the count reaches 0 only if the port
    // interrupts again afterwards.
    EXPECT_EQ(uart.stuck_reads, 0) << "the next cause was served";

    uart.chip.send_to_pc('x');
    wait_ms(5);
    EXPECT_EQ(port.get_char(), 'x');
    // No interrupt source may remain masked after the service has given up.
    EXPECT_EQ(uart.chip.ier(), UART_IER_ALL);
}

// A port whose construction failed answers with its status everywhere.
TEST_F(SerialTest, FailedPortAnswersMinus198Everywhere)
{
    // The machine has four ports, with indexes 0 to 3, so index 4 doesn't exist.
    PC8250 port(4, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
    ASSERT_EQ(port.status, RS_PORT_NOT_FOUND);
    char buf[8];
    const int16_t results[] = {
        port.read_buffer(buf, 4), port.write_buffer("ab", 2), port.get_char(), port.put_char('a'),
        port.set_line(9600, 'N', 8, 1), port.tx_free(), port.rx_used(), port.carrier(),
        port.ring_indicator(), port.cts(), port.dsr(), port.parity_error(1), port.break_detect(1),
        port.framing_error(1), port.overrun_error(1), port.send_break(10), port.rx_overflow(1),
        port.xon_xoff(1), port.rts_cts(1), port.dtr_dsr(1), port.dtr(1), port.rts(1),
        port.rx_free(), port.tx_used(), port.flush_rx(), port.flush_tx(), port.peek(buf, 4),
        port.timed_read_char(100), port.timed_write_char('a', 100),
        port.timed_write("abc", 0, 100, "\r"), port.timed_read(buf, 3, 100),
        port.timed_read_until(buf, 3, 100, "\r"), port.peek_char(),
    };
    for (int16_t r : results) EXPECT_EQ(r, RS_PORT_NOT_FOUND);
    // These three carry no status code and stay at zero, so callers must check status or a result
    // to notice the failure.
    EXPECT_EQ(port.byte_count, 0);
    EXPECT_EQ(port.elapsed_ms, 0);
    EXPECT_EQ(port.idle(), 0);
    EXPECT_STREQ(port.error_text(port.status), "Port not found");
}

} // namespace
