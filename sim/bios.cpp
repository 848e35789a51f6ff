/*
 * Plays the part of the BIOS interrupt handlers for the simulated machine. run_bios_default finds
 * the vector whose BIOS address was reached and passes control to the timer, keyboard, video or
 * disk handler, or just acknowledges another hardware interrupt. The handlers work on the shared
 * registers, ports and BIOS data area, and record what they did in one bios_state that the query
 * functions read. A test sets the disk answer and queues its actions before the call they are
 * meant for.
 */
#include "sim/bios.h"

#include <deque>
#include <map>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "sim/interrupts.h"
#include "sim/keyboard_controller.h"
#include "sim/machine_parts.h"
#include "sim/memory.h"
#include "sim/pic8259.h"
#include "sim/screen.h"

namespace sim {
namespace {

constexpr uint8_t TEXT_COLUMNS = 80;

struct bios_state {
    std::string teletype;
    std::vector<uint8_t> keyboard_bytes;
    uint32_t ticks = 0;
    bool disk_answer_set = false;
    registers disk_answer{};
    std::map<uint8_t, std::deque<std::function<void()>>> during;
};

bios_state& state()
{
    static bios_state s;
    return s;
}

// The BIOS works with interrupts enabled, as real disk and video BIOSes do.
void run_during_call(uint8_t vector)
{
    auto& queue = state().during[vector];
    if (queue.empty())
        return;
    // The action is copied and taken off the queue before it runs, so a nested call of the same
    // vector meets the next action and not this one again.
    const std::function<void()> action = queue.front();
    queue.pop_front();
    const bool enabled = interrupts_enabled();
    platform::enable_interrupts();
    action();
    if (!enabled)
        platform::disable_interrupts();
}

void end_of_interrupt(int16_t irq)
{
    // A line of the slave controller reaches the processor through the master, so both have to be
    // told.
    if (irq >= PIC_LINES)
        platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

void timer_tick()
{
    parts::count_default_handler(0);
    ++state().ticks;
    poke32(BIOS_DATA_SEGMENT, BDA_TICK_COUNT, peek32(BIOS_DATA_SEGMENT, BDA_TICK_COUNT) + 1);
    // The user tick runs before the end-of-interrupt, so a hook on it works while the controller
    // still holds the timer line in service.
    software_interrupt(BIOS_USER_TICK);
    end_of_interrupt(0);
}

void shift_key(uint8_t byte)
{
    static const struct { uint8_t scan, bit; } shifts[] = {
        {SCAN_RIGHT_SHIFT, KB_RIGHT_SHIFT}, {SCAN_LEFT_SHIFT, KB_LEFT_SHIFT},
        {SCAN_CTRL, KB_CTRL}, {SCAN_ALT, KB_ALT},
    };
    static const struct { uint8_t scan, bit; } locks[] = {
        {SCAN_CAPS_LOCK, KB_CAPS_LOCK}, {SCAN_NUM_LOCK, KB_NUM_LOCK},
    };
    // Without the break bit, press and release give the same code: AAh becomes 2Ah with released
    // set, which clears the left shift's flag 02h.
    const uint8_t make = uint8_t(byte & ~SCAN_BREAK_BIT);
    const bool released = (byte & SCAN_BREAK_BIT) != 0;
    uint8_t flags = keyboard_flags();
    for (const auto& s : shifts)
        if (s.scan == make)
            flags = released ? uint8_t(flags & ~s.bit) : uint8_t(flags | s.bit);
    // Locks toggle on the make code alone; toggling on the release too would undo each key press.
    for (const auto& l : locks)
        if (l.scan == make && !released)
            flags ^= l.bit;
    set_keyboard_flags(flags);
}

void keyboard()
{
    parts::count_default_handler(1);
    const uint8_t byte = platform::inb(KEYBOARD_DATA_PORT);
    state().keyboard_bytes.push_back(byte);
    shift_key(byte);
    end_of_interrupt(1);
}

void video()
{
    registers& r = regs();
    switch (r.ah()) {
    case VIDEO_TELETYPE:
        state().teletype += char(r.al());
        console_put(r.al());
        break;
    case VIDEO_GET_MODE:
        // AH takes the columns and AL the mode: 80 columns in mode 3 give 5003h. The next line
        // clears BH, the display page, and keeps BL.
        r.ax = uint16_t(TEXT_COLUMNS << 8 | video_mode());
        r.bx &= 0x00FF;
        break;
    default:
        break;
    }
    run_during_call(BIOS_VIDEO);
}

void disk()
{
    registers& r = regs();
    // The action runs before the answer is stored, so the answer replaces whatever the action left
    // in the registers it covers. In video() the action comes after the service's work.
    run_during_call(BIOS_DISK);
    if (!state().disk_answer_set) {
        r.set_ah(0);
        r.flags &= uint16_t(~FLAGS_CARRY);
        return;
    }
    const registers& a = state().disk_answer;
    r.ax = a.ax;
    r.bx = a.bx;
    r.cx = a.cx;
    r.dx = a.dx;
    r.es = a.es;
    r.di = a.di;
    // Only the carry comes from the answer; the other flags stay as they were.
    r.flags = uint16_t((r.flags & ~FLAGS_CARRY) | (a.flags & FLAGS_CARRY));
}

// The IRQ a vector serves with the BIOS's controller setup, or -1.
int16_t irq_of_vector(uint8_t vector)
{
    // The bases are read from the controllers at each call, so the result follows their present
    // setup.
    const uint8_t master = master_pic().vector_base();
    const uint8_t slave = slave_pic().vector_base();
    if (vector >= master && vector < master + PIC_LINES)
        return int16_t(vector - master);
    if (vector >= slave && vector < slave + PIC_LINES)
        return int16_t(PIC_LINES + vector - slave);
    return -1;
}

} // namespace

bool run_bios_default(far_address address)
{
    int vector = -1;
    for (int n = 0; n < VECTOR_COUNT && vector < 0; ++n)
        if (bios_vector(uint8_t(n)) == address)
            vector = n;
    // False tells the caller that the address is no BIOS handler. A BIOS vector without an IRQ or
    // a service here does nothing and still gives true.
    if (vector < 0)
        return false;
    switch (vector) {
    case BIOS_TIMER: timer_tick(); break;
    case BIOS_KEYBOARD: keyboard(); break;
    case BIOS_VIDEO: video(); break;
    case BIOS_DISK: disk(); break;
    default: {
        const int16_t irq = irq_of_vector(uint8_t(vector));
        if (irq >= 0) {
            parts::count_default_handler(irq);
            end_of_interrupt(irq);
        }
        break;
    }
    }
    return true;
}

const std::string& teletype_output() { return state().teletype; }
const std::vector<uint8_t>& bios_keyboard_bytes() { return state().keyboard_bytes; }
uint32_t bios_timer_ticks() { return state().ticks; }

void set_disk_bios_answer(const registers& answer)
{
    // The answer holds for every later disk call until reset_bios.
    state().disk_answer = answer;
    state().disk_answer_set = true;
}

void during_next_bios_call(uint8_t vector, std::function<void()> action)
{
    state().during[vector].push_back(std::move(action));
}

namespace parts {
void reset_bios() { state() = bios_state{}; }
} // namespace parts

} // namespace sim
