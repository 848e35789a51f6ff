// The 8250/16550 model as the serial driver relies on it: interrupt
// identification and what clears each cause, the FIFO trigger and time-out,
// LSR/MSR read-clearing, OUT2 gating, loopback, chip variants and line timing.
#include <gtest/gtest.h>

#include <string>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_registers.h"
#include "sim/clock.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/uart_ports.h"
#include "sim/uart_test_peer.h"

namespace {

constexpr uint16_t BASE = 0x3F8;
// Ten bits take 1041.67 us, so N * BYTE_9600_US always lands just past the end of the Nth
// character: 3 * 1042 = 3126 against 3125.
constexpr uint64_t BYTE_9600_US = 1042;     // 10 bits at 9600 bit/s, rounded up

// Drives the UART from both ends: the tests reach its registers through port I/O, as a driver
// would, while the peer plays the device on the far side of the line.
class hw_uart : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because the UART pointer is taken from the fresh machine and the
        // peer is then attached to that UART.
        sim::reset();
        uart = sim::com_port(0);
        peer.reset(new sim::uart_test_peer(*uart));
    }
    // The peer refers to the UART, so it goes before the next SetUp resets the machine under it.
    void TearDown() override { peer.reset(); }

    static uint8_t in(uint8_t reg) { return platform::inb(uint16_t(BASE + reg)); }
    static void out(uint8_t reg, uint8_t v) { platform::outb(uint16_t(BASE + reg), v); }
    // Drops the FIFO-enabled bits at the top of IIR and keeps the cause with its time-out bit. The
    // read is a real one: when it reports THRE it also clears it, so an extra call changes what
    // the next one sees.
    static uint8_t cause() { return uint8_t(in(UART_IIR) & 0x0F); }
    // DLAB turns the first two register offsets into the divisor latch, so the closing LCR write
    // must have it clear, or RBR, THR and IER stay out of reach. Divisor 384 (0x180) goes out as
    // 0x80, then 0x01.
    static void set_line(uint16_t divisor, uint8_t lcr) {
        out(UART_LCR, UART_LCR_DLAB);
        out(UART_DLL, uint8_t(divisor));
        out(UART_DLM, uint8_t(divisor >> 8));
        out(UART_LCR, lcr);
    }

    sim::uart8250* uart = nullptr;
    std::unique_ptr<sim::uart_test_peer> peer;
};

TEST_F(hw_uart, power_on_state_reads_as_a_bios_leaves_it) {
    EXPECT_EQ(in(UART_IIR), UART_IIR_NO_INTERRUPT);
    EXPECT_EQ(in(UART_LSR), UART_LSR_THRE | UART_LSR_TEMT);
    EXPECT_EQ(in(UART_LCR), UART_LCR_WORD_8);
    EXPECT_EQ(uart->divisor(), 12);
    EXPECT_EQ(uart->bits_per_second(), 9600u);
}

// All four causes at once: each read shows the highest, and the action that
// clears it uncovers the next.
TEST_F(hw_uart, iir_reports_causes_in_priority_order_and_each_clears_its_own) {
    peer->send("ab");                        // FIFO off: the second byte overruns
    sim::advance_us(3 * BYTE_9600_US);
    peer->set_cts(true);
    // Enabled last, once the overrun, the received byte and the CTS change are all in place, so
    // the first IIR read has four causes to choose from.
    out(UART_IER, UART_IER_ALL);             // THR empty: THRE pending at once

    EXPECT_EQ(cause(), UART_IIR_LINE_STATUS);
    EXPECT_EQ(in(UART_LSR) & UART_LSR_OVERRUN, UART_LSR_OVERRUN);
    EXPECT_EQ(cause(), UART_IIR_RX_DATA);
    EXPECT_EQ(in(UART_RBR), 'b');            // the overrunning byte replaced the first
    EXPECT_EQ(cause(), UART_IIR_THRE);       // this read clears it
    EXPECT_EQ(cause(), UART_IIR_MODEM_STATUS);
    // The whole register is compared: CTS and its delta are the only bits set. The read clears the
    // delta, and that ends the modem status cause.
    EXPECT_EQ(in(UART_MSR), UART_MSR_CTS | UART_MSR_DELTA_CTS);
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
}

TEST_F(hw_uart, thre_interrupt_comes_back_when_the_shift_register_takes_the_next_byte) {
    out(UART_IER, UART_IER_THRE);
    EXPECT_EQ(cause(), UART_IIR_THRE);
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);

    out(UART_THR, 'x');                      // straight into the idle shift register
    EXPECT_EQ(cause(), UART_IIR_THRE);
    out(UART_THR, 'w');                      // waits in THR...
    out(UART_THR, 'y');                      // ...and is overwritten: no FIFO
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
    // x is still being shifted and y waits behind it, so neither the holding register nor the
    // transmitter as a whole is empty.
    EXPECT_EQ(in(UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT), 0);

    sim::advance_us(BYTE_9600_US);           // x gone, y moves on
    EXPECT_EQ(peer->text(), "x");
    EXPECT_EQ(cause(), UART_IIR_THRE);
    out(UART_THR, 'z');                      // writing THR also clears it
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);

    // y has only just started, so y and z need two more character times; the third is slack. TEMT
    // returns only after z has left the shift register.
    sim::advance_us(3 * BYTE_9600_US);
    EXPECT_EQ(peer->text(), "xyz");
    EXPECT_EQ(in(UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT), UART_LSR_THRE | UART_LSR_TEMT);
}

TEST_F(hw_uart, fifo_interrupts_at_its_trigger_level) {
    const struct { uint8_t fcr_bits; int level; } cases[] = {
        {UART_FCR_TRIGGER_1, 1}, {UART_FCR_TRIGGER_4, 4},
        {UART_FCR_TRIGGER_8, 8}, {UART_FCR_TRIGGER_14, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Clearing the receiver drops the bytes the previous case left unread, for example three
        // after level 4, which would otherwise count towards this trigger.
        out(UART_FCR, uint8_t(UART_FCR_ENABLE | UART_FCR_CLEAR_RX | c.fcr_bits));
        out(UART_IER, UART_IER_RX_DATA);
        peer->send(std::string(size_t(c.level), 'q'));
        // Stops one byte short of the trigger. For level 4 this is 3136 us: three bytes are in by
        // 3125 and the fourth is due at about 4167, which the next advance passes.
        sim::advance_us(uint64_t(c.level - 1) * BYTE_9600_US + 10);
        EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
        sim::advance_us(BYTE_9600_US);
        // Comparing all of IIR also shows that the time-out bit is off: the interrupt comes from
        // the level, not from idle time.
        EXPECT_EQ(in(UART_IIR), UART_IIR_FIFO_ENABLED | UART_IIR_RX_DATA);
        in(UART_RBR);                        // below the trigger again
        EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
    }
}

TEST_F(hw_uart, character_time_out_after_four_idle_character_times) {
    out(UART_FCR, UART_FCR_ENABLE | UART_FCR_TRIGGER_14);
    out(UART_IER, UART_IER_RX_DATA);
    peer->send("OK\r\n");
    sim::advance_us(4 * BYTE_9600_US);       // all four in, below the trigger
    ASSERT_EQ(uart->rx_level(), 4);
    // The last byte came in at about 4167 us, so the time-out is due some 4167 us later. This
    // stops about 100 us before that, and the next advance goes about 100 us beyond it.
    sim::advance_us(4 * BYTE_9600_US - 100);
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
    sim::advance_us(200);
    EXPECT_EQ(cause(), UART_IIR_RX_DATA | UART_IIR_RX_TIMEOUT);

    EXPECT_EQ(in(UART_RBR), 'O');            // a read clears it and restarts the timer
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
    sim::advance_us(4 * BYTE_9600_US + 100);
    EXPECT_EQ(cause(), UART_IIR_RX_DATA | UART_IIR_RX_TIMEOUT);
    // Takes the three bytes left after 'O', so the long wait that follows runs with nothing in the
    // FIFO.
    in(UART_RBR); in(UART_RBR); in(UART_RBR);
    sim::advance_us(10 * BYTE_9600_US);      // empty FIFO: no time-out
    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);
}

TEST_F(hw_uart, full_fifo_drops_the_new_byte_and_sets_overrun) {
    out(UART_FCR, UART_FCR_ENABLE);
    std::string sent;
    // One byte more than the FIFO holds, each different, so the final comparison shows which one
    // was lost.
    for (int i = 0; i < UART_FIFO_SIZE + 1; ++i) sent += char('A' + i);
    peer->send(sent);
    sim::advance_us(sent.size() * BYTE_9600_US);
    EXPECT_EQ(uart->rx_level(), UART_FIFO_SIZE);
    // With the FIFO on, the bytes already held survive and the newcomer is lost; without it, the
    // newcomer replaces the unread byte.
    EXPECT_EQ(in(UART_LSR) & (UART_LSR_OVERRUN | UART_LSR_DATA_READY),
              UART_LSR_OVERRUN | UART_LSR_DATA_READY);
    EXPECT_EQ(in(UART_LSR) & UART_LSR_OVERRUN, 0);   // cleared by the read
    std::string got;
    while (in(UART_LSR) & UART_LSR_DATA_READY) got += char(in(UART_RBR));
    EXPECT_EQ(got, sent.substr(0, UART_FIFO_SIZE));
}

TEST_F(hw_uart, byte_errors_show_in_lsr_when_the_byte_is_next_and_clear_on_read) {
    out(UART_FCR, UART_FCR_ENABLE);
    out(UART_IER, UART_IER_LINE_STATUS);
    uart->send_to_pc('a');
    uart->send_to_pc_with_errors('b', UART_LSR_PARITY);
    // A break arrives as a zero byte flagged with both break and framing errors, and it takes its
    // place in the FIFO behind 'b'.
    peer->send_break();
    sim::advance_us(3 * BYTE_9600_US);

    EXPECT_EQ(cause(), UART_IIR_NO_INTERRUPT);       // 'a' is on top, clean
    // FIFO_ERROR tells of a bad byte somewhere in the FIFO, while the individual error bits, and
    // the interrupt, wait until that byte is on top.
    EXPECT_EQ(in(UART_LSR), UART_LSR_DATA_READY | UART_LSR_THRE | UART_LSR_TEMT |
                                UART_LSR_FIFO_ERROR);
    EXPECT_EQ(in(UART_RBR), 'a');
    EXPECT_EQ(cause(), UART_IIR_LINE_STATUS);
    EXPECT_EQ(in(UART_LSR) & UART_LSR_ERROR_MASK, UART_LSR_PARITY);
    // The LSR read itself cleared the parity flag: 'b' is still unread at this point.
    EXPECT_EQ(in(UART_LSR) & UART_LSR_ERROR_MASK, 0);
    EXPECT_EQ(in(UART_RBR), 'b');
    EXPECT_EQ(in(UART_LSR) & UART_LSR_ERROR_MASK, UART_LSR_BREAK | UART_LSR_FRAMING);
    EXPECT_EQ(in(UART_RBR), 0);
    EXPECT_EQ(in(UART_LSR) & (UART_LSR_FIFO_ERROR | UART_LSR_DATA_READY), 0);
}

// The latching chips keep an unread byte's errors in LSR past the RBR read;
// those that show only the top byte's lose them with the byte.
TEST_F(hw_uart, errors_of_a_byte_read_before_lsr_stay_only_on_latching_chips) {
    for (bool top_only : {false, true}) {
        SCOPED_TRACE(top_only);
        out(UART_FCR, UART_FCR_ENABLE | UART_FCR_CLEAR_RX);
        uart->show_errors_of_top_byte_only(top_only);
        uart->send_to_pc('a');
        uart->send_to_pc_with_errors('b', UART_LSR_PARITY);
        uart->send_to_pc('c');
        sim::advance_us(3 * BYTE_9600_US);

        EXPECT_EQ(in(UART_RBR), 'a');
        EXPECT_EQ(in(UART_RBR), 'b');
        // 'c' came without errors and is now on top, so a parity bit seen here can only be left
        // over from 'b'.
        EXPECT_EQ(in(UART_LSR) & UART_LSR_ERROR_MASK, top_only ? 0 : UART_LSR_PARITY);
        EXPECT_EQ(in(UART_RBR), 'c');
    }
}

TEST_F(hw_uart, msr_deltas_follow_the_inputs_and_clear_on_read) {
    // Raising RI sets no delta, so its on_delta is 0; the other three inputs flag both edges with
    // the same bit.
    const struct { void (sim::uart_test_peer::*set)(bool); uint8_t line, on_delta, off_delta; } cases[] = {
        {&sim::uart_test_peer::set_cts, UART_MSR_CTS, UART_MSR_DELTA_CTS, UART_MSR_DELTA_CTS},
        {&sim::uart_test_peer::set_dsr, UART_MSR_DSR, UART_MSR_DELTA_DSR, UART_MSR_DELTA_DSR},
        {&sim::uart_test_peer::set_cd, UART_MSR_CD, UART_MSR_DELTA_CD, UART_MSR_DELTA_CD},
        {&sim::uart_test_peer::set_ri, UART_MSR_RI, 0, UART_MSR_TRAILING_RI},   // trailing edge only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.line));
        (peer.get()->*c.set)(true);
        // The first read returns the level and its delta, the second the level alone. Each case
        // ends with the line low and the deltas read away, which lets the next one compare the
        // whole register.
        EXPECT_EQ(in(UART_MSR), c.line | c.on_delta);
        EXPECT_EQ(in(UART_MSR), c.line);
        (peer.get()->*c.set)(false);
        EXPECT_EQ(in(UART_MSR), c.off_delta);
        EXPECT_EQ(in(UART_MSR), 0);
    }
}

TEST_F(hw_uart, out2_gates_the_interrupt_onto_the_irq_line) {
    const uint8_t irq4 = pic_irq_bit(4);
    out(UART_IER, UART_IER_THRE);                    // pending from here on
    ASSERT_EQ(cause(), UART_IIR_THRE);
    // The IIR read above cleared THRE. Switching its enable off and on with THR still empty makes
    // it pending again, so the checks below have a cause that only OUT2 holds back.
    out(UART_IER, 0);
    out(UART_IER, UART_IER_THRE);
    EXPECT_FALSE(uart->irq_output());
    EXPECT_EQ(sim::master_pic().irr() & irq4, 0);

    out(UART_MCR, UART_MCR_OUT2);                    // rising edge reaches the PIC
    EXPECT_TRUE(uart->irq_output());
    EXPECT_EQ(sim::master_pic().irr() & irq4, irq4);
    out(UART_MCR, UART_MCR_OUT2 | UART_MCR_LOOPBACK);   // OUT2 pin forced off
    EXPECT_FALSE(uart->irq_output());
    // The request had not been acknowledged, so it goes away in the PIC along with the line.
    EXPECT_EQ(sim::master_pic().irr() & irq4, 0);
}

TEST_F(hw_uart, loopback_turns_outputs_into_inputs_and_keeps_the_line_quiet) {
    // Both outputs are raised on the real pins first; otherwise finding them off in loopback would
    // prove nothing.
    out(UART_MCR, UART_MCR_DTR | UART_MCR_RTS);
    ASSERT_TRUE(peer->dtr() && peer->rts());
    const struct { uint8_t mcr, msr_lines; } cases[] = {
        {UART_MCR_DTR, UART_MSR_DSR},
        {UART_MCR_RTS, UART_MSR_CTS},
        {UART_MCR_OUT1, UART_MSR_RI},
        {UART_MCR_OUT2, UART_MSR_CD},
        {0x0F, UART_MSR_CTS | UART_MSR_DSR | UART_MSR_RI | UART_MSR_CD},
    };
    for (const auto& c : cases) {
        out(UART_MCR, uint8_t(UART_MCR_LOOPBACK | c.mcr));
        // The mask leaves out the delta bits, which are set as the inputs change from one case to
        // the next.
        EXPECT_EQ(in(UART_MSR) & 0xF0, c.msr_lines) << int(c.mcr);
    }
    // MCR still has DTR and RTS set from the last case, yet the peer sees both off: loopback
    // detaches the pins from the register.
    EXPECT_FALSE(peer->dtr() || peer->rts());

    out(UART_THR, 'L');
    peer->send("X");                                 // lost: the input is cut off
    sim::advance_us(2 * BYTE_9600_US);
    // The byte written to THR came back through the receiver, and the peer's 'X' neither replaced
    // it nor followed it.
    EXPECT_EQ(in(UART_RBR), 'L');
    EXPECT_EQ(in(UART_LSR) & UART_LSR_DATA_READY, 0);
    EXPECT_EQ(peer->text(), "");
    EXPECT_EQ(uart->bytes_lost_in_loopback(), 1u);
}

TEST_F(hw_uart, chip_variants_differ_in_fifo_and_scratch) {
    // The first two chips have no FIFO, so IIR stays at 0x01. The NS16550 sets only bit 7 and the
    // NS16550A bits 7 and 6, which is how a driver tells them apart. The 8250 has no scratch
    // register, so its read gives 0xFF.
    const struct { sim::uart_chip chip; uint8_t iir_after_fcr_c1; uint8_t scratch; } cases[] = {
        {sim::uart_chip::I8250, 0x01, 0xFF},
        {sim::uart_chip::NS16450, 0x01, 0x5A},
        {sim::uart_chip::NS16550, 0x81, 0x5A},
        {sim::uart_chip::NS16550A, 0xC1, 0x5A},
    };
    peer.reset();                                    // its UART is replaced below
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.chip));
        // This replaces the chip that the fixture's uart pointer was taken from, so the rest of
        // the test goes through the ports only.
        sim::install_uart(BASE, 4, c.chip);
        out(UART_FCR, 0xC1);
        EXPECT_EQ(in(UART_IIR), c.iir_after_fcr_c1);
        out(UART_SCR, 0x5A);
        EXPECT_EQ(in(UART_SCR), c.scratch);
        out(UART_FCR, 0);
        EXPECT_EQ(in(UART_IIR), UART_IIR_NO_INTERRUPT);
    }
    sim::remove_uart(BASE);
    EXPECT_EQ(in(UART_IIR), 0xFF);                   // an empty slot floats
}

// Each byte's stop bit leaves one character time after the previous one:
// start bit, data bits, parity, stop bits, at 115200 / divisor.
TEST_F(hw_uart, bytes_take_the_character_time_of_rate_and_framing) {
    // bit_times adds up the frame: 7E1 is 1 + 7 + 1 + 1 = 10. STOP_2 means one and a half stop
    // bits with five data bits, hence 1 + 5 + 1.5 = 7.5.
    const struct { uint16_t divisor; uint8_t lcr; double bit_times; const char* what; } cases[] = {
        {12, UART_LCR_WORD_8, 10, "9600 8N1"},
        {48, UART_LCR_WORD_7 | UART_LCR_PARITY_EVEN, 10, "2400 7E1"},
        {1, UART_LCR_WORD_8 | UART_LCR_STOP_2, 11, "115200 8N2"},
        {384, UART_LCR_WORD_5 | UART_LCR_STOP_2, 7.5, "300 5N1.5"},
    };
    out(UART_FCR, UART_FCR_ENABLE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_line(c.divisor, c.lcr);
        // Divisor 12 with 10 bits gives 1041.67 us, divisor 384 with 7.5 bits gives 25000 us.
        const double char_us = c.bit_times * c.divisor * 1e6 / 115200;
        peer->clear();
        const uint64_t start = sim::now_us();
        out(UART_THR, 0x41);
        for (int i = 0; i < 9; ++i) out(UART_THR, 0x41);
        sim::advance_us(uint64_t(11 * char_us));
        ASSERT_EQ(peer->bytes().size(), 10u);
        EXPECT_NEAR(double(peer->bytes()[0].at_us - start), char_us, 1.5);
        // Nine gaps together must stay within 1.5 us, so rounding each character to whole
        // microseconds would fail: at 115200 8N2 one takes 95.49 us, and 95 would be over 4 us
        // short by the end.
        EXPECT_NEAR(double(peer->bytes()[9].at_us - peer->bytes()[0].at_us), 9 * char_us, 1.5);

        // And towards the PC at the same rate.
        const uint64_t sent_at = sim::now_us();
        peer->send(std::string(10, 'r'));
        // Two microseconds before the tenth byte is complete; the three that follow carry the
        // clock just past it.
        sim::advance_to_us(sent_at + uint64_t(10 * char_us) - 2);
        EXPECT_EQ(uart->rx_level(), 9);
        sim::advance_us(3);
        EXPECT_EQ(uart->rx_level(), 10);
        // Empties the receiver so that the next case counts its bytes from zero.
        out(UART_FCR, UART_FCR_ENABLE | UART_FCR_CLEAR_RX);
    }
}

TEST_F(hw_uart, break_bit_holds_the_line_and_loses_what_is_shifted_meanwhile) {
    out(UART_LCR, UART_LCR_WORD_8 | UART_LCR_BREAK);
    EXPECT_TRUE(peer->break_on());
    out(UART_THR, 'x');
    // Long enough for x to be shifted out completely while the break holds the line, so none of it
    // is left to appear once the break ends.
    sim::advance_us(2 * BYTE_9600_US);
    out(UART_LCR, UART_LCR_WORD_8);
    EXPECT_FALSE(peer->break_on());
    EXPECT_EQ(peer->breaks(), 1u);
    EXPECT_EQ(peer->text(), "");
}

} // namespace
