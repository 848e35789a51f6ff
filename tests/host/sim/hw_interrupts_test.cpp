// The CPU's interrupt flag and the points where interrupts come in, the
// nesting guard, and the serial IRQ slots' entries.
#include <gtest/gtest.h>

#include <vector>

#include "dialer/platform/irq_entries.h"
#include "dialer/platform/port_io.h"
#include "dialer/serial/irq_table.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_registers.h"
#include "sim/clock.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/port_bus.h"
#include "sim/uart_ports.h"
#include "sim/uart_test_peer.h"
#include "sim/vectors.h"

namespace {

constexpr uint16_t COM1 = 0x3F8;
constexpr int16_t COM1_IRQ = 4;
constexpr uint8_t COM1_VECTOR = PIC_MASTER_VECTOR_BASE + COM1_IRQ;

std::vector<uint64_t> entry_times;
char test_line;

// COM1's receive handler: takes the byte, notes the time, ends the interrupt.
void com1_handler(int16_t) {
    entry_times.push_back(sim::now_us());
    platform::inb(COM1 + UART_RBR);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

class hw_interrupts : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        entry_times.clear();
    }
    // COM1 interrupting on received data into a handler of the test's.
    static void hook_com1_receive() {
        sim::set_vector(COM1_VECTOR, sim::register_host_handler(&com1_handler, 0));
        platform::outb(PIC_MASTER_MASK, uint8_t(platform::inb(PIC_MASTER_MASK) & ~pic_irq_bit(COM1_IRQ)));
        platform::outb(COM1 + UART_MCR, UART_MCR_OUT2);
        platform::outb(COM1 + UART_IER, UART_IER_RX_DATA);
    }
};

TEST_F(hw_interrupts, disabled_interrupts_wait_for_sti_or_a_restore_that_enables) {
    hook_com1_receive();
    sim::uart_test_peer peer(*sim::com_port(0));
    const struct { const char* how; void (*enable)(); } ways[] = {
        {"sti", [] { platform::enable_interrupts(); }},
        {"restore", [] { platform::restore_interrupts(sim::FLAGS_INTERRUPT_ENABLE); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        entry_times.clear();
        uint16_t saved = platform::save_and_disable_interrupts();
        EXPECT_EQ(saved, sim::FLAGS_INTERRUPT_ENABLE);
        peer.send('a');
        sim::advance_ms(5);
        platform::inb(COM1 + UART_LSR);                     // a port access: no delivery
        platform::restore_interrupts(platform::save_and_disable_interrupts());   // IF stays 0
        EXPECT_TRUE(entry_times.empty());
        w.enable();
        EXPECT_EQ(entry_times.size(), 1u);
    }
    {
        platform::interrupt_guard outer;
        {
            platform::interrupt_guard inner;
        }
        EXPECT_FALSE(sim::interrupts_enabled());            // the inner one put back IF = 0
    }
    EXPECT_TRUE(sim::interrupts_enabled());
}

// A program that polls only the clock still gets its interrupt at the
// moment the byte arrives.
TEST_F(hw_interrupts, interrupt_comes_in_while_time_passes) {
    hook_com1_receive();
    sim::uart_test_peer peer(*sim::com_port(0));
    const uint64_t sent = sim::now_us();
    peer.send("xy");
    for (int i = 0; i < 100; ++i) sim::advance_us(50);
    ASSERT_EQ(entry_times.size(), 2u);
    const uint64_t byte_us = sim::com_port(0)->character_time_ns() / 1000;
    EXPECT_NEAR(double(entry_times[0] - sent), double(byte_us), 2);
    EXPECT_NEAR(double(entry_times[1] - sent), double(2 * byte_us), 2);
}

// Time moves while a handler runs from inside an advance, and the UART keeps
// up with it: a handler that waits for its transmitter sees it finish.
TEST_F(hw_interrupts, handler_polling_the_uart_sees_time_pass) {
    static uint32_t polls;
    polls = 0;
    sim::set_vector(COM1_VECTOR, sim::register_host_handler([](int16_t) {
        platform::inb(COM1 + UART_RBR);
        platform::outb(COM1 + UART_THR, '!');
        while (!(platform::inb(COM1 + UART_LSR) & UART_LSR_TEMT) && polls < 100000) ++polls;
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
    }, 0));
    platform::outb(PIC_MASTER_MASK, uint8_t(platform::inb(PIC_MASTER_MASK) & ~pic_irq_bit(COM1_IRQ)));
    platform::outb(COM1 + UART_MCR, UART_MCR_OUT2);
    platform::outb(COM1 + UART_IER, UART_IER_RX_DATA);
    sim::uart_test_peer peer(*sim::com_port(0));
    peer.send('?');
    sim::advance_ms(10);
    EXPECT_EQ(peer.text(), "!");
    // One microsecond per LSR read: the byte took its character time.
    EXPECT_NEAR(double(polls * sim::PORT_ACCESS_US), double(sim::com_port(0)->character_time_ns() / 1000), 5);
}

// A handler that ends its own interrupt, re-raises its line and enables
// interrupts recurses; the CPU model stops it at a fixed depth.
TEST_F(hw_interrupts, runaway_nesting_is_cut_off) {
    sim::set_vector(PIC_MASTER_VECTOR_BASE + 3, sim::register_host_handler([](int16_t) {
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
        sim::set_irq_level(3, &test_line, false);
        sim::set_irq_level(3, &test_line, true);
        platform::enable_interrupts();
    }, 0));
    platform::outb(PIC_MASTER_MASK, 0);
    sim::set_irq_level(3, &test_line, true);
    sim::advance_us(10);
    EXPECT_EQ(sim::deepest_nesting(), sim::MAX_INTERRUPT_NESTING);
    EXPECT_GT(sim::refused_for_nesting(), 0u);
    EXPECT_GT(sim::bursts_cut_off(), 0u);
    EXPECT_EQ(sim::interrupt_depth(), 0);
}

isr_data_block blocks[platform::IRQ_SLOT_COUNT];
std::vector<const isr_data_block*> served;

void note_service(isr_data_block* data) { served.push_back(data); }

// Every slot's entry, reached through its line's vector, runs that slot's
// routine with that slot's block, and the line is ended afterwards.
TEST_F(hw_interrupts, each_irq_slot_entry_serves_its_own_slot) {
    const int16_t irqs[platform::IRQ_SLOT_COUNT] = {2, 3, 4, 5, 7, 10, 11, 15};
    served.clear();
    for (int16_t i = 0; i < platform::IRQ_SLOT_COUNT; ++i)
        ASSERT_EQ(install_isr(irqs[i], &blocks[i], &note_service), 0);
    for (int16_t i = 0; i < platform::IRQ_SLOT_COUNT; ++i) {
        SCOPED_TRACE(irqs[i]);
        EXPECT_EQ(sim::vector(irq_vector(irqs[i])), platform::irq_entry_address(i));
        sim::set_irq_level(irqs[i], &test_line, true);
        sim::advance_us(10);
        sim::set_irq_level(irqs[i], &test_line, false);
        ASSERT_EQ(served.size(), size_t(i + 1));
        EXPECT_EQ(served.back(), &blocks[i]);
        EXPECT_EQ(sim::master_pic().isr() | sim::slave_pic().isr(), 0);
    }
    for (int16_t irq : irqs) EXPECT_EQ(remove_isr(irq), 1);
    EXPECT_TRUE(sim::is_host_handler(platform::null_interrupt_handler_address()));
}

} // namespace
