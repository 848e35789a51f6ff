// What the interrupt entries call. In the DOS build the entries are assembly
// (loader/dos/*.S, each with its contract at its head): they save every
// register of the interrupted program (32-bit halves, FS and GS included),
// switch to a stack the loader owns, call these with interrupts disabled and
// put everything back. In the host build the simulated PC's entries call
// them the same way. The chaining to the previous handler is the entries'
// work; these functions decide.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace loader {

// The interrupted program's registers as the entry saved them (PUSHAD,
// then GS FS ES DS above it); what the C++ leaves in them comes back. The
// registration writes its answer into AX, the low half of eax.
struct interrupt_frame {
    uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    uint16_t gs, fs, es, ds;
};
static_assert(offsetof(interrupt_frame, eax) == 28, "FRAME_EAX in the entries");
static_assert(sizeof(interrupt_frame) == 40, "the entries' frame");

// The multiplex functions, INT 2Fh with AH = F2h, and their answers in AX.
// The entry answers all but the registration itself, every other register
// and the flags kept: F200h 00FFh; F202h sets unload_requested, 0; F201h
// once registered copies the block's hotkey_shift and hotkey_scan, FFFFh;
// F201h neither registered nor while registration_open, and any other AL,
// FFFFh.
constexpr uint16_t MULTIPLEX_INSTALLED_CHECK = 0xF200;
constexpr uint16_t MULTIPLEX_REGISTER = 0xF201;
constexpr uint16_t MULTIPLEX_UNLOAD = 0xF202;
constexpr uint16_t MULTIPLEX_INSTALLED = 0x00FF;
constexpr uint16_t MULTIPLEX_FAILURE = 0xFFFF;

// The first F201h while registration_open: register_popup with the block
// at ES:BX; its answer in AX.
void registration_service(interrupt_frame& frame);

// INT 09h, before the previous handler, with the byte read from port 60h;
// the entry calls it only while no pop-up is due or running. True when the
// event was taken as the hot key and swallowed (port 61h acknowledge and
// end-of-interrupt done): the entry returns without chaining. False: the
// entry calls the previous handler.
bool keyboard_hook(uint8_t scan);

// INT 08h after the previous handler, and INT 28h after the previous
// handler; the entries call them only while a pop-up is due: start it when
// it is safe (the timer: DOS, the disk BIOS and the video BIOS idle; both:
// no hardware interrupt but the timer's in service at the 8259s).
void timer_hook();

// The pop-up, entered with interrupts disabled (from timer_hook or
// idle_hook) on the pop-up's own stack.
void popup();
// The idle decision is the pop-up's own (the DOS entry calls popup).
inline void idle_hook() { popup(); }
uint16_t can_unload();

} // namespace loader
