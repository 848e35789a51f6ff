// The keyboard hook's hot-key rules, and when the armed pop-up starts: at a
// timer tick once DOS, the disk BIOS and the video BIOS are idle, or at
// DOS's idle call.
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using hot_key = loader_test;

// Lies outside the 0 to 255 range of a real flag byte, which is why key_event holds its flags in a
// signed 16-bit field. It leaves the flags as the earlier keys of the same case left them.
constexpr int16_t FLAGS_AS_THEY_ARE = -1;
constexpr uint8_t SCAN_A = 0x1E;
constexpr uint8_t ALL_LOCKS = sim::KB_SCROLL_LOCK | sim::KB_NUM_LOCK | sim::KB_CAPS_LOCK | sim::KB_INSERT;

// One byte from the keyboard, with the BIOS shift flags to set just before it is sent.
struct key_event { int16_t flags; uint8_t byte; };

TEST_F(hot_key, keyboard_rules)
{
    // shift and scan are what the main program registers; scan 0 stands for a hot key made of
    // shift keys alone. armed is the state expected after the last event, with no timer tick in
    // between. The Ctrl-then-Alt pair shows that the hook judges the flags as they stand before
    // the BIOS has handled the current byte: the Alt make code still finds only Ctrl held, and the
    // next byte finds both.
    const struct {
        const char* name;
        uint8_t shift, scan;
        std::vector<key_event> events;
        bool armed;
    } cases[] = {
        {"the hot key", CTRL_ALT, HOT_SCAN, {{CTRL_ALT, HOT_SCAN}}, true},
        {"Ctrl, then Alt: not on the Alt make code", CTRL_ALT, 0,
         {{0, sim::SCAN_CTRL}, {FLAGS_AS_THEY_ARE, sim::SCAN_ALT}}, false},
        {"Ctrl, then Alt: the next event with both held", CTRL_ALT, 0,
         {{0, sim::SCAN_CTRL}, {FLAGS_AS_THEY_ARE, sim::SCAN_ALT}, {FLAGS_AS_THEY_ARE, sim::SCAN_ALT}}, true},
        {"shift keys alone: any key", CTRL_ALT, 0, {{CTRL_ALT, SCAN_A}}, true},
        {"an extra shift key spoils it", CTRL_ALT, HOT_SCAN, {{CTRL_ALT | sim::KB_LEFT_SHIFT, HOT_SCAN}}, false},
        {"a shift key missing", CTRL_ALT, HOT_SCAN, {{sim::KB_CTRL, HOT_SCAN}}, false},
        {"lock bits are ignored", CTRL_ALT, HOT_SCAN, {{CTRL_ALT | ALL_LOCKS, HOT_SCAN}}, true},
        {"the break code is not the scan", CTRL_ALT, HOT_SCAN, {{CTRL_ALT, HOT_SCAN | sim::SCAN_BREAK_BIT}}, false},
        {"another key", CTRL_ALT, HOT_SCAN, {{CTRL_ALT, SCAN_A}}, false},
        {"no shift mask: no hot key", 0, HOT_SCAN, {{0, HOT_SCAN}}, false},
        {"no shift mask, no scan", 0, 0, {{0, SCAN_A}, {CTRL_ALT, SCAN_A}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once per test, so each further case has to reset the machine
        // and the recorded calls itself.
        SetUp();
        sim::install_ems();
        main_program m;
        m.hotkey_shift = c.shift;
        m.hotkey_scan = c.scan;
        start_resident("", m);
        for (const key_event& e : c.events) {
            if (e.flags != FLAGS_AS_THEY_ARE)
                sim::set_keyboard_flags(uint8_t(e.flags));
            sim::keyboard_send(e.byte);
        }
        EXPECT_EQ(loader::hotkey_pending != 0, c.armed);
        // A swallowed event is acknowledged and never reaches the BIOS.
        const std::vector<uint8_t>& bios = sim::bios_keyboard_bytes();
        // In the armed cases the last event is the one that arms, so exactly one byte is missing.
        // With three events for Ctrl, Alt, Alt, the BIOS gets two bytes and the hook acknowledges
        // one.
        EXPECT_EQ(bios.size(), c.events.size() - (c.armed ? 1 : 0));
        EXPECT_EQ(sim::keyboard_acknowledges(), c.armed ? 1u : 0u);
        EXPECT_EQ(sim::master_pic().isr(), 0);            // every event ended its interrupt
        EXPECT_TRUE(entry_calls().empty());
    }
}

TEST_F(hot_key, while_a_pop_up_is_due_or_running_every_key_goes_on)
{
    sim::install_ems();
    start_resident();
    press_hot_key();
    press_hot_key();                                        // due: passed on
    EXPECT_EQ(sim::bios_keyboard_bytes(), std::vector<uint8_t>{HOT_SCAN});
    entry_action() = [] { press_hot_key(); };               // running: reaches the main program
    sim::timer_tick();
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(sim::bios_keyboard_bytes(), (std::vector<uint8_t>{HOT_SCAN, HOT_SCAN}));
    EXPECT_EQ(loader::hotkey_pending, 0);
    // The press made inside the entry must not have armed a second pop-up, so this tick leaves the
    // count at one.
    sim::timer_tick();
    EXPECT_EQ(entry_calls().size(), 1u);
}

// Before the loader is resident no pop-up can be armed.
TEST_F(hot_key, no_pop_up_while_the_main_program_registers_and_runs)
{
    sim::install_ems();
    main_program m;
    // Runs after the registration call but before the main program ends. The hot key is therefore
    // already known to the loader, yet must be treated as an ordinary key.
    m.also = [](uint16_t) {
        pop_up();
        EXPECT_EQ(loader::hotkey_pending, 0);
    };
    start_resident("", m);
    EXPECT_EQ(sim::bios_keyboard_bytes(), std::vector<uint8_t>{HOT_SCAN});
    sim::timer_tick();
    EXPECT_TRUE(entry_calls().empty());
    // The same key works once start_resident has returned, which shows that the earlier silence
    // was not due to a bad registration.
    pop_up();
    EXPECT_EQ(entry_calls().size(), 1u);
}

// The hot key armed while something is busy: no pop-up at the ticks until
// it is idle again.
TEST_F(hot_key, the_timer_waits_for_dos_disk_and_video_to_be_idle)
{
    // Reads one sector through INT 13h. The register contents are not put back, so callers must
    // not rely on them afterwards.
    const auto disk_call = [] {
        sim::registers& r = sim::regs();
        r.ax = 0x0201;
        sim::software_interrupt(sim::BIOS_DISK);
    };
    // Each busy_tick lets timer ticks come while one thing is busy and leaves the machine idle
    // again, so that the tick after it can start the pop-up.
    const struct { const char* name; std::function<void()> busy_tick; } cases[] = {
        {"InDOS set", [] { sim::set_indos(1); sim::timer_tick(); sim::set_indos(0); }},
        {"in a disk BIOS call", [=] {
             sim::during_next_bios_call(sim::BIOS_DISK, [] { sim::timer_tick(); });
             disk_call();
         }},
        {"in nested disk BIOS calls", [=] {
             // The outer call's action makes the inner call and ticks once that has returned. The
             // disk is still busy then, so a mark simply cleared at the end of the inner call
             // would start the pop-up too early.
             sim::during_next_bios_call(sim::BIOS_DISK, [=] { disk_call(); sim::timer_tick(); });
             sim::during_next_bios_call(sim::BIOS_DISK, [] { sim::timer_tick(); });
             disk_call();
         }},
        {"in a video BIOS call", [] {
             sim::during_next_bios_call(sim::BIOS_VIDEO, [] { sim::timer_tick(); });
             // Teletype output of the letter A on page 0, a video call that programs make all the
             // time.
             sim::regs().ax = 0x0E41;
             sim::regs().bx = 0;
             sim::software_interrupt(sim::BIOS_VIDEO);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::install_ems();
        start_resident();
        press_hot_key();
        // Taken before the busy ticks, so that a missing pop-up cannot be explained by ticks that
        // never came.
        const uint32_t ticks = sim::bios_timer_ticks();
        c.busy_tick();
        EXPECT_GT(sim::bios_timer_ticks(), ticks);          // the ticks came, and were chained
        EXPECT_TRUE(entry_calls().empty());
        EXPECT_EQ(loader::hotkey_pending, 1);
        EXPECT_EQ(loader::disk_busy, 0);
        EXPECT_EQ(loader::video_busy, 0);
        // No new key press is needed: the request outlived the busy time and is met at the first
        // idle tick.
        sim::timer_tick();
        EXPECT_EQ(entry_calls().size(), 1u);
    }
}

// A device's handler that, before its end of interrupt, enables interrupts
// and lets a tick or an idle call in; then ends its interrupt as an AT
// handler does (the slave first for a slave line).
struct device_in_service {
    int16_t irq;
    std::function<void()> inside;
    bool pending_inside;                // the pop-up still due there
    bool irr_reads_after;               // the command ports give IRR again
};
device_in_service device;

void device_handler(int16_t)
{
    platform::enable_interrupts();
    device.inside();
    platform::disable_interrupts();
    device.pending_inside = loader::hotkey_pending != 0;
    device.irr_reads_after = platform::inb(PIC_MASTER_COMMAND) == sim::master_pic().irr() &&
                             platform::inb(PIC_SLAVE_COMMAND) == sim::slave_pic().irr();
    sim::set_irq_level(device.irq, &device, false);
    if (device.irq >= PIC_LINES)
        platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

// No pop-up starts inside another device's handler: a tick or an idle
// call while its line is in service leaves the pop-up due, the next one
// after its end of interrupt starts it.
TEST_F(hot_key, no_pop_up_while_a_devices_interrupt_is_in_service)
{
    const auto tick = [] { sim::timer_tick(); };
    const auto idle_call = [] { sim::software_interrupt(0x28); };
    const struct { const char* name; int16_t irq; std::function<void()> call; bool ticks; } cases[] = {
        {"tick in IRQ 3's handler", 3, tick, true},
        {"tick in IRQ 14's handler, on the slave", 14, tick, true},
        {"idle call in IRQ 3's handler", 3, idle_call, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::install_ems();
        start_resident();
        const uint8_t vector = uint8_t(c.irq < PIC_LINES ? PIC_MASTER_VECTOR_BASE + c.irq
                                                         : PIC_SLAVE_VECTOR_BASE + c.irq - PIC_LINES);
        device = {c.irq, c.call, false, false};
        sim::set_vector(vector, sim::register_host_handler(&device_handler, 0));
        if (c.irq < PIC_LINES)
            platform::outb(PIC_MASTER_MASK, uint8_t(platform::inb(PIC_MASTER_MASK) & ~pic_irq_bit(c.irq)));
        else
            platform::outb(PIC_SLAVE_MASK, uint8_t(platform::inb(PIC_SLAVE_MASK) & ~pic_irq_bit(c.irq)));
        press_hot_key();
        const uint32_t ticks = sim::bios_timer_ticks();
        sim::set_irq_level(c.irq, &device, true);
        sim::deliver_pending_interrupts();
        EXPECT_EQ(sim::interrupts_taken(c.irq), 1u);
        EXPECT_TRUE(device.pending_inside);
        EXPECT_TRUE(device.irr_reads_after);
        EXPECT_TRUE(entry_calls().empty());
        EXPECT_EQ(sim::master_pic().isr(), 0);
        EXPECT_EQ(sim::slave_pic().isr(), 0);
        if (c.ticks) {
            EXPECT_GT(sim::bios_timer_ticks(), ticks);      // the tick came and was chained
        }
        c.call();
        EXPECT_EQ(entry_calls().size(), 1u);
        EXPECT_EQ(loader::hotkey_pending, 0);
    }
}

// DOS issues INT 28h while it waits for input, with InDOS set. A pop-up that relied on the timer
// alone would be held off for as long as a program sits at such a prompt. InDOS stays 1 throughout
// this test, so the start can only come from the idle call.
TEST_F(hot_key, dos_idle_call_starts_a_due_pop_up_even_inside_dos)
{
    sim::install_ems();
    start_resident();
    sim::set_indos(1);
    sim::software_interrupt(0x28);
    EXPECT_TRUE(entry_calls().empty());                     // nothing due
    press_hot_key();
    sim::software_interrupt(0x28);
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(loader::hotkey_pending, 0);
}

} // namespace
} // namespace qvload_test
