// qvload's interrupt entries on the simulated PC: host functions at far
// addresses of their own, doing what the DOS build's assembly entries do
// around the loader's C++ decisions. The DOS entries save every register
// and switch stacks; here the CPU's register file is what the interrupted
// program gets back, and each entry keeps it as its contract says:
//   timer, idle, keyboard: every register kept; the previous handler is
//     called first (the keyboard's after the hot-key test), and the C++
//     decision only runs when it can matter;
//   disk: counts, and hands back every register and the result flags the
//     BIOS returned (the interrupt flag, which sim/interrupts.h keeps, is
//     the caller's);
//   video: counts; registers as the BIOS left them, the caller's flags;
//   multiplex: AH other than F2h goes to the previous handler untouched;
//     F2h answers in AX, every other register and the flags kept: the
//     entry itself except for the registration;
//   critical error: AX = the loader's answer; break: returns at once;
//   mouse IRQ stub: end-of-interrupt.
// All of them run in interrupt context with interrupts disabled.
#include "loader/hook_entries.h"
#include "loader/resident_hooks.h"
#include "loader/resident_state.h"

#include "dialer/platform/port_io.h"
#include "sim/cpu.h"
#include "sim/keyboard_controller.h"
#include "sim/loader_host.h"
#include "sim/memory.h"

namespace {

using sim::far_address;
using sim::regs;
constexpr uint8_t LOADER_MULTIPLEX_ID = 0xF2;
constexpr uint16_t HOTKEY_SHIFT_OFFSET = 6;      // in the registration block, then the scan code
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;

// The timer and idle entries: the previous handler first, then the
// decision, only when a pop-up is due.
void chain_then_decide(far_address previous, void (*decide)())
{
    const sim::registers interrupted = regs();
    sim::call_as_interrupt(previous);
    if (loader::hotkey_pending)
        decide();
    regs() = interrupted;
}

void timer_entry(int16_t) { chain_then_decide(loader::old_int08, &loader::timer_hook); }
void idle_entry(int16_t) { chain_then_decide(loader::old_int28, &loader::idle_hook); }

void keyboard_entry(int16_t)
{
    const sim::registers interrupted = regs();
    const uint8_t scan = platform::inb(sim::KEYBOARD_DATA_PORT);
    const bool swallowed = !loader::popup_active && !loader::hotkey_pending && loader::keyboard_hook(scan);
    regs() = interrupted;
    if (!swallowed)
        sim::call_as_interrupt(loader::old_int09);
    regs() = interrupted;
}

void disk_entry(int16_t)
{
    ++loader::disk_busy;
    sim::call_as_interrupt(loader::old_int13);
    --loader::disk_busy;
}

void video_entry(int16_t)
{
    const uint16_t caller_flags = regs().flags;
    ++loader::video_busy;
    sim::call_as_interrupt(loader::old_int10);
    --loader::video_busy;
    regs().flags = caller_flags;
}

void multiplex_entry(int16_t)
{
    if (regs().ah() != LOADER_MULTIPLEX_ID) {
        sim::call_as_interrupt(loader::old_int2f);
        return;
    }
    const sim::registers caller = regs();
    uint16_t answer = loader::MULTIPLEX_FAILURE;
    switch (caller.ax) {
    case loader::MULTIPLEX_INSTALLED_CHECK:
        answer = loader::MULTIPLEX_INSTALLED;
        break;
    case loader::MULTIPLEX_UNLOAD:
        loader::unload_requested = 1;
        answer = 0;
        break;
    case loader::MULTIPLEX_REGISTER:
        if (loader::registered) {
            const uint8_t* block = sim::memory_at(caller.es, caller.bx);
            loader::registration.hotkey_shift = block[HOTKEY_SHIFT_OFFSET];
            loader::registration.hotkey_scan = block[HOTKEY_SHIFT_OFFSET + 1];
        } else if (loader::registration_open) {
            loader::interrupt_frame frame{caller.di, caller.si, caller.bp, 0, caller.bx,
                                          caller.dx, caller.cx, caller.ax, 0, 0, caller.es, caller.ds};
            loader::registration_service(frame);
            answer = uint16_t(frame.eax);
        }
        break;
    }
    regs() = caller;
    regs().ax = answer;
}

void critical_error_entry(int16_t) { regs().ax = loader::critical_error_answer; }

void break_entry(int16_t) {}

void mouse_irq_stub_entry(int16_t) { platform::outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT); }

} // namespace

namespace loader {

platform::far_address hook_entry_address(hook_id id)
{
    switch (id) {
    case hook_id::timer: return sim::register_host_handler(&timer_entry, 0);
    case hook_id::idle: return sim::register_host_handler(&idle_entry, 0);
    case hook_id::keyboard: return sim::register_host_handler(&keyboard_entry, 0);
    case hook_id::disk: return sim::register_host_handler(&disk_entry, 0);
    case hook_id::video: return sim::register_host_handler(&video_entry, 0);
    case hook_id::multiplex: return sim::register_host_handler(&multiplex_entry, 0);
    case hook_id::critical_error: return sim::register_host_handler(&critical_error_entry, 0);
    case hook_id::ctrl_break: return sim::register_host_handler(&break_entry, 0);
    case hook_id::mouse_irq_stub: return sim::register_host_handler(&mouse_irq_stub_entry, 0);
    }
    return 0;
}

// The mouse state buffer at the end of the resident part: the room the DOS
// image leaves there.
extern "C" {
uint8_t mouse_state[(sim::LOADER_IMAGE_PARAGRAPHS - sim::LOADER_RESIDENT_PARAGRAPHS) * 16];
}

uint16_t resident_paragraphs()
{
    return uint16_t(sim::LOADER_RESIDENT_PARAGRAPHS + (mouse_state_bytes + 15) / 16);
}
uint16_t image_paragraphs() { return sim::LOADER_IMAGE_PARAGRAPHS; }

} // namespace loader
