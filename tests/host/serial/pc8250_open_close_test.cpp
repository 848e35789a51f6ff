// Opening and closing a PC8250: finding the UART, its resources, hooking the
// line, and putting everything back.
#include "tests/host/serial/serial_fixture.h"

namespace {

using OpenClose = SerialTest;

// The BIOS raises 1Bh on Ctrl-Break and DOS raises 23h on Ctrl-C; an open line holds both vectors.
constexpr uint8_t INT_CTRL_BREAK = 0x1B;
constexpr uint8_t INT_CTRL_C = 0x23;

// The state a test compares before opening and after closing.
struct machine_state {
    // The bit rate is 115200 divided by this, so 48 means 2400 bit/s and 6 means 19200.
    uint16_t divisor;
    uint8_t lcr, mcr;
    // In both masks a set bit shuts its interrupt line off.
    uint8_t master_mask, slave_mask;
    sim::far_address irq_vector, break_vector, ctrl_c_vector;
    bool break_checking;
};

// The vector is that of the UART's interrupt line: 08h + IRQ on the master, 70h + IRQ - 8 on the
// slave. The interrupt enable register is not part of the snapshot, so tests that care about it
// check it themselves.
machine_state state_of(const sim::uart8250& uart, uint8_t vector)
{
    return {uart.divisor(), uart.lcr(), uart.mcr(), sim::master_pic().imr(), sim::slave_pic().imr(),
            sim::vector(vector), sim::vector(INT_CTRL_BREAK), sim::vector(INT_CTRL_C),
            sim::break_checking()};
}

// One expectation for each field, so that a failure names the register or vector that was not put
// back.
void expect_same(const machine_state& a, const machine_state& b)
{
    EXPECT_EQ(a.divisor, b.divisor);
    EXPECT_EQ(a.lcr, b.lcr);
    EXPECT_EQ(a.mcr, b.mcr);
    EXPECT_EQ(a.master_mask, b.master_mask);
    EXPECT_EQ(a.slave_mask, b.slave_mask);
    EXPECT_EQ(a.irq_vector, b.irq_vector);
    EXPECT_EQ(a.break_vector, b.break_vector);
    EXPECT_EQ(a.ctrl_c_vector, b.ctrl_c_vector);
    EXPECT_EQ(a.break_checking, b.break_checking);
}

TEST_F(OpenClose, OpensCom1AndPutsEverythingBack)
{
    // 2400 bit/s, 7E1, DTR on, RTS off; Ctrl-Break checking on.
    leave_uart(0x3F8, 48, 0x1A, UART_MCR_DTR);
    sim::set_break_checking(true);
    // Taken after the line and the break flag are set up, since this is the state that closing has
    // to restore.
    const machine_state before = state_of(com(0), 0x0C);
    {
        // KEEP and the two -1 leave parity, word length and stop bits as the UART has them, so 7E1
        // survives while the rate goes from 2400 to 19200.
        PC8250 port(0, 19200, KEEP, -1, -1, 1, 1, 0, 0, 0);
        ASSERT_EQ(port.status, 0);
        EXPECT_EQ(port.irq, 4);
        EXPECT_EQ(port.isr->base, 0x3F8);
        EXPECT_EQ(port.isr->uart_type, UART_TYPE_16550);
        EXPECT_EQ(port.fifo_setting, 14);
        EXPECT_EQ(port.dump_lines, 10);
        EXPECT_EQ(port.base_dump_lines, 4);

        EXPECT_EQ(port.saved.baud, 2400);
        EXPECT_EQ(port.saved.parity, 'E');
        EXPECT_EQ(port.saved.word_length, 7);
        EXPECT_EQ(port.saved.dtr, 1);
        EXPECT_EQ(port.saved.rts, 0);
        EXPECT_EQ(port.current.baud, 19200);
        EXPECT_EQ(port.current.parity, 'E');

        const sim::uart8250& uart = com(0);
        EXPECT_EQ(uart.divisor(), 6);
        EXPECT_EQ(uart.lcr(), 0x1A);
        // On a PC, OUT2 gates the UART's interrupt onto the bus; without it no interrupt would
        // reach the controller.
        EXPECT_EQ(uart.mcr(), UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
        EXPECT_EQ(uart.ier(), UART_IER_ALL);
        EXPECT_TRUE(uart.fifo_enabled());
        EXPECT_EQ(uart.rx_trigger_level(), 14);

        EXPECT_TRUE(sim::is_host_handler(sim::vector(0x0C)));
        // Bit 4 stands for IRQ 4; clear means the line is let through.
        EXPECT_EQ(sim::master_pic().imr() & 0x10, 0);
        EXPECT_EQ(sim::master_pic().lowest_priority_line(), 2);
        EXPECT_TRUE(sim::is_host_handler(sim::vector(INT_CTRL_BREAK)));
        EXPECT_TRUE(sim::is_host_handler(sim::vector(INT_CTRL_C)));
        EXPECT_FALSE(sim::break_checking());
    }
    // The port's destructor has run at the brace above.
    expect_same(state_of(com(0), 0x0C), before);
    EXPECT_EQ(com(0).ier(), 0);
}

TEST_F(OpenClose, PutsBackInterruptEnablesOutputsAndFifoAsFound)
{
    // Another program left interrupts enabled, OUT1 and OUT2 on and the FIFO off.
    leave_uart(0x3F8, 12, 0x03, UART_MCR_DTR | UART_MCR_OUT1 | UART_MCR_OUT2);
    // Base + 1 is the interrupt enable register only while the divisor latch bit is clear, as it
    // is in line control 03h; otherwise this write would change the divisor.
    platform::outb(0x3F8 + UART_IER, UART_IER_RX_DATA);
    {
        PC8250 port(0, 2400, KEEP, -1, -1, 1, 1, 0, 0, 0);
        ASSERT_EQ(port.status, 0);
        // Proves that opening did turn the FIFO on, so that finding it off afterwards shows a
        // restore.
        ASSERT_TRUE(com(0).fifo_enabled());
    }
    EXPECT_EQ(com(0).mcr(), UART_MCR_DTR | UART_MCR_OUT1 | UART_MCR_OUT2);
    EXPECT_EQ(com(0).ier(), UART_IER_RX_DATA);
    EXPECT_FALSE(com(0).fifo_enabled());
}

TEST_F(OpenClose, DetectsTheUartKind)
{
    // Only a working FIFO counts as a 16550 and gets the trigger level 14; the other chips are
    // driven as an 8250 with the FIFO off.
    struct { sim::uart_chip chip; int16_t type; int16_t fifo; bool fifo_left_on; } cases[] = {
        {sim::uart_chip::I8250, UART_TYPE_8250, 0, false},
        {sim::uart_chip::NS16450, UART_TYPE_8250, 0, false},
        {sim::uart_chip::NS16550, UART_TYPE_8250, 0, false},   // FIFO that does not work
        {sim::uart_chip::NS16550A, UART_TYPE_16550, 14, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.chip));
        sim::install_uart(0x2F8, 3, c.chip);
        // The port closes at the end of each turn, before the next chip takes its place at the
        // same address. The FIFO is therefore checked while the line is still open.
        PC8250 port(1, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
        EXPECT_EQ(port.status, 0);
        EXPECT_EQ(port.isr->uart_type, c.type);
        EXPECT_EQ(port.fifo_setting, c.fifo);
        EXPECT_EQ(com(1).fifo_enabled(), c.fifo_left_on);
    }
}

TEST_F(OpenClose, NoUartAtTheAddress)
{
    sim::remove_uart(0x2F8);
    // A failed open must not touch the controller; the mask and vector 0Bh, that of IRQ 3, are
    // checked for it.
    const uint8_t mask = sim::master_pic().imr();
    PC8250 port(1, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(port.status, RS_PORT_NOT_FOUND);
    EXPECT_EQ(port.isr->uart_type, UART_TYPE_NONE);
    EXPECT_EQ(sim::master_pic().imr(), mask);
    EXPECT_FALSE(sim::is_host_handler(sim::vector(0x0B)));
}

TEST_F(OpenClose, PortIndexNeedsTheDefaultTableOnlyForDefaults)
{
    // A base of 0 or an IRQ of -1 asks for the table's default. Index 4 has none in the ordinary
    // table, so it opens only when both 3F8h and IRQ 4 are given; giving one of them is not
    // enough.
    struct { int16_t port; uint16_t base; int16_t irq; int16_t features; int16_t status; } cases[] = {
        {4, 0, -1, sim::DEFAULT_FEATURE_BYTE1, RS_PORT_NOT_FOUND},
        {4, 0x3F8, -1, sim::DEFAULT_FEATURE_BYTE1, RS_PORT_NOT_FOUND},   // the IRQ is a default
        {4, 0, 4, sim::DEFAULT_FEATURE_BYTE1, RS_PORT_NOT_FOUND},        // the base is a default
        {4, 0x3F8, 4, sim::DEFAULT_FEATURE_BYTE1, 0},
        {-1, 0, -1, sim::DEFAULT_FEATURE_BYTE1, RS_PORT_NOT_FOUND},
        {7, 0, -1, 0x72, RS_PORT_NOT_FOUND},                             // no UART at 5228h
        {8, 0, -1, 0x72, RS_PORT_NOT_FOUND},                             // beyond the table
        {0, 0, -1, sim::NO_CONFIGURATION_SERVICE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Has to come before the constructor, which chooses the default table by this byte.
        sim::set_system_feature_byte1(c.features);
        PC8250 port(c.port, 9600, 'N', 8, 1, 1, 1, 0, 0, 0, nullptr, c.base, c.irq);
        EXPECT_EQ(port.status, c.status);
    }
}

TEST_F(OpenClose, MicroChannelTable)
{
    sim::set_system_feature_byte1(0x72);
    sim::install_uart(0x3220, 3, sim::uart_chip::NS16550A);
    PC8250 port(2, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
    ASSERT_EQ(port.status, 0);
    // The same index 2 means 3E8h on IRQ 4 in the ordinary table.
    EXPECT_EQ(port.isr->base, 0x3220);
    EXPECT_EQ(port.irq, 3);
    EXPECT_TRUE(sim::is_host_handler(sim::vector(0x0B)));
}

TEST_F(OpenClose, RefusedIrqLinesLeaveTheLineAsFound)
{
    leave_uart(0x3F8, 48, 0x1A, UART_MCR_DTR | UART_MCR_RTS);
    const machine_state before = state_of(com(0), 0x0C);
    // Covers lines of the master and the slave, and 16, which is beyond both controllers.
    for (int16_t irq : {0, 1, 6, 8, 9, 12, 13, 14, 16}) {
        SCOPED_TRACE(irq);
        // Rate, DTR and RTS all differ from what was left on the UART, so any programming of it
        // would show in the comparison.
        PC8250 port(0, 115200, 'N', 8, 1, 0, 0, 0, 0, 0, nullptr, 0, irq);
        EXPECT_EQ(port.status, RS_ILLEGAL_IRQ);
        // A port that failed to open answers calls with its opening status.
        EXPECT_EQ(port.get_char(), RS_ILLEGAL_IRQ);
        // Compared while the refused port still exists, so the result does not depend on its
        // destructor.
        expect_same(state_of(com(0), 0x0C), before);
    }
    EXPECT_EQ(install_isr(9, nullptr, uart_isr), RS_ILLEGAL_IRQ);
    // Removing is lenient where installing is not: a refused line and a line never hooked both
    // give 0.
    EXPECT_EQ(remove_isr(9), 0);
    EXPECT_EQ(remove_isr(5), 0);   // in the table, never hooked
}

TEST_F(OpenClose, SecondPortOnTheSameIrqIsRefused)
{
    leave_uart(0x3E8, 12, 0x03, 0);
    PC8250 com1(0, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
    ASSERT_EQ(com1.status, 0);
    const sim::far_address vector = sim::vector(0x0C);
    const uint8_t mask = sim::master_pic().imr();
    {
        PC8250 com3(2, 57600, 'N', 8, 1, 1, 1, 0, 0, 0);
        EXPECT_EQ(com3.status, RS_IRQ_IN_USE);
        // 57600 bit/s would need divisor 2; the 12 still there shows that the refusal left COM3
        // unprogrammed.
        EXPECT_EQ(com(2).divisor(), 12);
        EXPECT_EQ(com(2).mcr(), 0);
    }
    // Closing the refused port must not unhook the line that COM1 holds.
    EXPECT_EQ(sim::vector(0x0C), vector);
    EXPECT_EQ(sim::master_pic().imr(), mask);

    // COM1 still works.
    sim::uart_test_peer peer(com(0));
    peer.send("ok");
    wait_ms(20);
    EXPECT_EQ(drain(com1, 0), "ok");
}

TEST_F(OpenClose, Irq10IsOnTheSlave)
{
    sim::install_uart(0x2A0, 10, sim::uart_chip::NS16550A);
    const machine_state before = state_of(*sim::uart_at(0x2A0), 0x72);
    const uint32_t master_eois = sim::master_pic().eoi_count();
    {
        PC8250 port(5, 9600, 'N', 8, 1, 1, 1, 0, 0, 0, nullptr, 0x2A0, 10);
        ASSERT_EQ(port.status, 0);
        EXPECT_TRUE(sim::is_host_handler(sim::vector(0x72)));
        EXPECT_EQ(sim::slave_pic().imr(), before.slave_mask & ~0x04);
        EXPECT_EQ(sim::master_pic().imr(), before.master_mask);

        sim::uart_test_peer peer(*sim::uart_at(0x2A0));
        peer.send("slave");
        wait_ms(20);
        EXPECT_EQ(drain(port, 0), "slave");
        EXPECT_GT(sim::interrupts_taken(10), 0u);
        // An interrupt from the slave needs an end-of-interrupt at both controllers. A bit left in
        // service in either would hold back later interrupts of the same or lower priority.
        EXPECT_EQ(sim::slave_pic().isr(), 0);
        EXPECT_EQ(sim::master_pic().isr(), 0);
        EXPECT_GT(sim::master_pic().eoi_count(), master_eois);
    }
    expect_same(state_of(*sim::uart_at(0x2A0), 0x72), before);
}

TEST_F(OpenClose, CtrlBreakStaysSuppressedUntilTheLastLineGoes)
{
    sim::set_break_checking(true);
    const sim::far_address break_vector = sim::vector(INT_CTRL_BREAK);
    // COM2 is opened first and closed last, so COM1's close happens while another line still needs
    // the suppression.
    auto com2 = std::make_unique<PC8250>(1, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
    {
        PC8250 com1(0, 9600, 'N', 8, 1, 1, 1, 0, 0, 0);
        ASSERT_EQ(com1.status, 0);
        ASSERT_EQ(com2->status, 0);
    }
    EXPECT_FALSE(sim::break_checking());
    EXPECT_NE(sim::vector(INT_CTRL_BREAK), break_vector);
    com2.reset();
    EXPECT_TRUE(sim::break_checking());
    EXPECT_EQ(sim::vector(INT_CTRL_BREAK), break_vector);
}

TEST_F(OpenClose, CloseWithFlowControlOnPutsDtrAndRtsBack)
{
    leave_uart(0x3F8, 12, 0x03, UART_MCR_DTR | UART_MCR_RTS);
    {
        PC8250 port(0, 9600, 'N', 8, 1, 1, 1, 0, 1, 1);
        ASSERT_EQ(port.status, 0);
        EXPECT_EQ(port.rts_cts(-1), 1);
        EXPECT_EQ(port.dtr_dsr(-1), 1);
        // While flow control owns DTR, the current setting reads -1 instead of 0 or 1.
        EXPECT_EQ(port.current.dtr, -1);
    }
    // The outputs come from the state saved at opening, even though flow control drove both lines
    // until the close.
    EXPECT_EQ(com(0).mcr(), UART_MCR_DTR | UART_MCR_RTS);
}

// An installer replaces the built-in hooking; the driver leaves the
// interrupt controllers and vectors alone.
struct recording_installer : isr_installer {
    // What install returns; set it before the port is constructed, because the constructor makes
    // the call.
    int16_t answer = 0;
    int installs = 0, removes = 0;
    isr_data_block* data = nullptr;
    int16_t install(int16_t, isr_data_block* d) override { ++installs; data = d; return answer; }
    void remove(int16_t) override { ++removes; }
};

TEST_F(OpenClose, InstallerTakesOverTheHooking)
{
    const uint8_t mask = sim::master_pic().imr();
    const int16_t priority = sim::master_pic().lowest_priority_line();
    // Zero and positive answers both count as success and give status 0. A negative answer becomes
    // the port's status, and remove is then not called, since nothing was installed.
    struct { int16_t answer; int16_t status; int removes; } cases[] = {
        {0, 0, 1}, {3, 0, 1}, {-42, -42, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        recording_installer installer;
        installer.answer = c.answer;
        {
            PC8250 port(0, 9600, 'N', 8, 1, 1, 1, 0, 0, 0, &installer);
            EXPECT_EQ(port.status, c.status);
            // With an installer the port keeps no IRQ number of its own, even on the default COM1.
            EXPECT_EQ(port.irq, -1);
            EXPECT_EQ(installer.data, port.isr);
        }
        EXPECT_EQ(installer.installs, 1);
        // Checked after the port is gone, because the removal belongs to closing.
        EXPECT_EQ(installer.removes, c.removes);
        EXPECT_EQ(sim::master_pic().imr(), mask);
        EXPECT_EQ(sim::master_pic().lowest_priority_line(), priority);
        EXPECT_FALSE(sim::is_host_handler(sim::vector(0x0C)));
    }
}

} // namespace
