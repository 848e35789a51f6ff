// The 8259 pair and interrupt delivery: masking, edge triggering, in-service
// blocking and nesting, priority commands, the cascade and the BIOS default
// handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "sim/clock.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/vectors.h"

namespace {

// One fake device per IRQ line.
char line_source[16];

// The address of the line's own element identifies the device, so raise and drop must pass the
// same one. The char's value plays no part, and irq must lie in 0 to 15.
void raise(int16_t irq) { sim::set_irq_level(irq, &line_source[irq], true); }
void drop(int16_t irq) { sim::set_irq_level(irq, &line_source[irq], false); }

// Log shared by the handlers, which append to it, and the tests, which compare it through
// joined(). It outlives a test, so SetUp has to empty it.
std::vector<std::string> events;

// The slave numbers its lines from 0 again, so IRQ 10 gives PIC_SLAVE_VECTOR_BASE + 2.
uint8_t vector_of(int16_t irq) {
    return irq < 8 ? uint8_t(PIC_MASTER_VECTOR_BASE + irq) : uint8_t(PIC_SLAVE_VECTOR_BASE + irq - 8);
}

void end_of_interrupt(int16_t irq) {
    if (irq >= 8) platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

// A device handler: notes its entry, quiets its device, sends the EOI.
void plain_handler(int16_t irq) {
    events.push_back(std::to_string(irq));
    // The line has to fall before a later raise can count as a new rising edge.
    drop(irq);
    end_of_interrupt(irq);
}

// The IRQ number is registered as the handler's argument, so one function can serve several lines.
// Hooking does not unmask the line.
void hook(int16_t irq, sim::host_handler fn = &plain_handler) {
    sim::set_vector(vector_of(irq), sim::register_host_handler(fn, irq));
}

// A set mask bit blocks its line, so this clears one bit and writes the others back as read. For a
// slave line it leaves the master's mask alone and relies on IRQ 2 being open there already.
void unmask(int16_t irq) {
    uint16_t port = irq < 8 ? PIC_MASTER_MASK : PIC_SLAVE_MASK;
    platform::outb(port, uint8_t(platform::inb(port) & ~pic_irq_bit(irq)));
}

// Events are joined with single spaces, and an event may contain spaces itself: "4 in" and "3"
// give "4 in 3".
std::string joined() {
    std::string s;
    for (const std::string& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
}

class hw_pic : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        events.clear();
    }
};

TEST_F(hw_pic, starts_in_the_bios_state) {
    EXPECT_EQ(platform::inb(PIC_MASTER_MASK), sim::BIOS_MASTER_MASK);
    EXPECT_EQ(platform::inb(PIC_SLAVE_MASK), sim::BIOS_SLAVE_MASK);
    EXPECT_EQ(sim::master_pic().vector_base(), PIC_MASTER_VECTOR_BASE);
    EXPECT_EQ(sim::slave_pic().vector_base(), PIC_SLAVE_VECTOR_BASE);
    EXPECT_TRUE(sim::interrupts_enabled());
}

TEST_F(hw_pic, masked_request_waits_in_irr_and_is_taken_when_unmasked) {
    hook(5);
    raise(5);
    sim::advance_us(100);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(sim::master_pic().irr(), pic_irq_bit(5));
    // The pending request is delivered inside this port write; no simulated time has to pass
    // before the check.
    unmask(5);
    EXPECT_EQ(joined(), "5");
    EXPECT_EQ(sim::master_pic().isr(), 0);
}

TEST_F(hw_pic, edge_triggered_line_asks_once_per_rising_edge) {
    hook(3, [](int16_t irq) { events.push_back("3"); end_of_interrupt(irq); });  // leaves the line high
    unmask(3);
    raise(3);
    sim::advance_us(10);
    EXPECT_EQ(joined(), "3");
    sim::advance_us(1000);
    EXPECT_EQ(joined(), "3");                      // still high, no new edge
    drop(3);
    raise(3);
    sim::advance_us(10);
    EXPECT_EQ(joined(), "3 3");

    // A request that goes away before the CPU takes it is lost.
    drop(3);
    // With interrupts off the line rises and falls before the CPU can acknowledge it, so nothing
    // is pending when they come back on, not even a spurious interrupt.
    platform::disable_interrupts();
    raise(3);
    drop(3);
    platform::enable_interrupts();
    EXPECT_EQ(joined(), "3 3");
    EXPECT_EQ(sim::spurious_interrupts(), 0u);
}

// While IRQ 4 is in service, the higher IRQ 3 nests once the handler
// enables interrupts; IRQ 4 itself and the lower IRQ 5 wait for its EOI.
TEST_F(hw_pic, in_service_line_blocks_itself_and_lower_lines_until_its_eoi) {
    // Static, so that the captureless lambda below can use it. It is zeroed separately because an
    // initialiser would run just once if the test were repeated in one process.
    static int entries;
    entries = 0;
    hook(3);
    hook(5);
    hook(4, [](int16_t) {
        // The second entry comes from the raise(4) below. It must take the plain path, or it would
        // raise the three lines again and the sequence would not end.
        if (++entries > 1) {
            plain_handler(4);
            return;
        }
        events.push_back("4 in");
        // Dropping and raising makes a fresh edge, so IRQ 4 is requested again while its first
        // interrupt is still in service.
        drop(4);
        raise(4);
        raise(5);
        raise(3);
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW3_READ_ISR);
        events.push_back("isr " + std::to_string(platform::inb(PIC_MASTER_COMMAND)));
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW3_READ_IRR);
        platform::enable_interrupts();                      // 3 comes in here
        events.push_back("eoi");
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);   // then 4, then 5
        events.push_back("4 out");
    });
    for (int16_t irq : {3, 4, 5}) unmask(irq);
    raise(4);
    sim::advance_us(10);
    EXPECT_EQ(joined(), "4 in isr 16 3 eoi 4 5 4 out");
    // The outer IRQ 4 handler plus one other at a time. Handlers start with interrupts off and
    // plain_handler does not enable them, so the second 4 and the 5 run one after the other.
    EXPECT_EQ(sim::deepest_nesting(), 2);
    EXPECT_EQ(sim::master_pic().isr(), 0);
}

TEST_F(hw_pic, priority_command_changes_which_request_goes_first) {
    // Naming line n as lowest makes n + 1 the highest, wrapping after 7. With 3 lowest the order
    // is 4 5 6 7 0 1 2 3, so the requests are served as 7 0 3. The -1 case sends no command and
    // must stay first, because a priority setting carries over to the next case.
    const struct { int16_t command; const char* order; } cases[] = {
        {-1, "0 3 7"},                                   // fixed: IRQ 0 highest
        {PIC_OCW2_SET_PRIORITY | 2, "3 7 0"},            // 2 lowest: 3 highest
        {PIC_OCW2_SET_PRIORITY | 7, "0 3 7"},
        {PIC_OCW2_SET_PRIORITY | 3, "7 0 3"},
    };
    for (int16_t irq : {0, 3, 7}) {
        hook(irq);
        unmask(irq);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        events.clear();
        // The three requests must all be waiting before the first is chosen. They are raised as 7,
        // 3, 0, so arrival order cannot pass for the fixed priority order.
        platform::disable_interrupts();
        if (c.command >= 0) platform::outb(PIC_MASTER_COMMAND, uint8_t(c.command));
        for (int16_t irq : {7, 3, 0}) raise(irq);
        platform::enable_interrupts();
        EXPECT_EQ(joined(), c.order);
    }
}

TEST_F(hw_pic, rotate_on_eoi_makes_the_served_line_lowest) {
    for (int16_t irq : {3, 4}) {
        hook(irq, [](int16_t irq) {
            events.push_back(std::to_string(irq));
            drop(irq);
            platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_ROTATE_EOI);
        });
        unmask(irq);
    }
    platform::disable_interrupts();
    raise(3);
    platform::enable_interrupts();
    EXPECT_EQ(sim::master_pic().lowest_priority_line(), 3);
    platform::disable_interrupts();
    raise(3);
    raise(4);
    platform::enable_interrupts();
    EXPECT_EQ(joined(), "3 4 3");
}

TEST_F(hw_pic, slave_line_comes_through_irq2_and_needs_both_eois) {
    hook(11);
    hook(10, [](int16_t) {
        events.push_back("10");
        drop(10);
        raise(11);                                          // lower: waits
        EXPECT_EQ(sim::slave_pic().isr(), pic_irq_bit(2));
        EXPECT_EQ(sim::master_pic().isr(), pic_irq_bit(PIC_CASCADE_IRQ));
        platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
        platform::enable_interrupts();
        events.push_back("slave eoi");                      // master's IRQ 2 still in service
        // This frees the cascade line, so IRQ 11 is taken inside the write and its entry lands
        // before "10 out".
        platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
        events.push_back("10 out");
    });
    unmask(10);
    unmask(11);
    raise(10);
    sim::advance_us(10);
    EXPECT_EQ(joined(), "10 slave eoi 11 10 out");
    EXPECT_EQ(sim::interrupts_taken(10), 1u);
    EXPECT_EQ(sim::interrupts_taken(11), 1u);
}

TEST_F(hw_pic, unhooked_lines_meet_the_bios_default_handler) {
    const struct { int16_t irq; uint32_t master_eois, slave_eois; } cases[] = {
        {3, 1, 0}, {7, 1, 0}, {10, 1, 1}, {15, 1, 1},
        {9, 1, 1},    // IRQ 9 goes on to IRQ 2's vector, which ends the master's part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.irq);
        // The EOI counters run on through the loop, so a case is judged by the difference.
        const uint32_t master_before = sim::master_pic().eoi_count();
        const uint32_t slave_before = sim::slave_pic().eoi_count();
        unmask(c.irq);
        raise(c.irq);
        sim::advance_us(10);
        EXPECT_EQ(sim::default_handler_calls(c.irq), 1u);
        EXPECT_EQ(sim::master_pic().eoi_count() - master_before, c.master_eois);
        EXPECT_EQ(sim::slave_pic().eoi_count() - slave_before, c.slave_eois);
        EXPECT_EQ(sim::master_pic().isr() | sim::slave_pic().isr(), 0);
        // No device handler is hooked here, so the test lowers the line itself.
        drop(c.irq);
    }
}

TEST_F(hw_pic, irq9_reaches_a_handler_on_the_irq2_vector) {
    hook(2);                                                // EOI to the master only
    unmask(9);
    raise(2);                                               // the ISA pin IRQ 2 is IRQ 9
    sim::advance_us(10);
    EXPECT_EQ(joined(), "2");
    // plain_handler(2) sends no slave EOI, so this one comes from the default handling on the IRQ
    // 9 vector.
    EXPECT_EQ(sim::slave_pic().eoi_count(), 1u);
    EXPECT_EQ(sim::master_pic().isr() | sim::slave_pic().isr(), 0);
}

TEST_F(hw_pic, reinitialisation_moves_the_vectors) {
    hook(1);
    platform::disable_interrupts();
    // ICW1 on the command port starts the sequence, and the next three writes to the mask port are
    // taken as ICW2, ICW3 and ICW4, in that order. Interrupts stay off until the chip is usable
    // again.
    platform::outb(PIC_MASTER_COMMAND, PIC_ICW1 | PIC_ICW1_ICW4_NEEDED);
    platform::outb(PIC_MASTER_MASK, 0x50);                  // ICW2: vectors 50h-57h
    platform::outb(PIC_MASTER_MASK, 0x04);                  // ICW3: slave on IRQ 2
    platform::outb(PIC_MASTER_MASK, PIC_ICW4_8086);
    EXPECT_EQ(platform::inb(PIC_MASTER_MASK), 0);           // ICW1 clears the mask
    // IRQ 1 now arrives at 50h + 1, so the handler hooked on the old vector is copied there. No
    // unmask is needed, as the mask is already 0.
    sim::set_vector(0x51, sim::vector(vector_of(1)));
    raise(1);
    platform::enable_interrupts();
    EXPECT_EQ(joined(), "1");
}

} // namespace
