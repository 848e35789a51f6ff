// The BIOS's own handlers: what runs behind a vector that still holds its
// reset value, and what a hook reaches when it chains to such a vector.
//
// 08h  timer tick: the tick count at 0040:006Ch, INT 1Ch, end-of-interrupt.
// 09h  keyboard (an AT BIOS): the byte at port 60h; the shift keys' make and
//      break codes update the flag byte at 0040:0017h, the lock keys toggle
//      theirs; every byte is kept for the test; end-of-interrupt.
// 10h  video: 0Eh teletype to the screen, 0Fh the mode.
// 13h  disk: the answer a test set (by default AH = 0 and carry clear).
// The other hardware interrupt vectors send the end-of-interrupt(s), as in
// sim/interrupts.h; every other vector is an IRET.
#pragma once
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

#include "sim/cpu.h"

namespace sim {

constexpr uint8_t BIOS_VIDEO = 0x10;
constexpr uint8_t BIOS_DISK = 0x13;
constexpr uint8_t BIOS_TIMER = 0x08;
constexpr uint8_t BIOS_KEYBOARD = 0x09;
constexpr uint8_t BIOS_USER_TICK = 0x1C;
constexpr uint8_t VIDEO_TELETYPE = 0x0E;
constexpr uint8_t VIDEO_GET_MODE = 0x0F;

// Keyboard flag bits (0040:0017h).
constexpr uint8_t KB_RIGHT_SHIFT = 0x01;
constexpr uint8_t KB_LEFT_SHIFT = 0x02;
constexpr uint8_t KB_CTRL = 0x04;
constexpr uint8_t KB_ALT = 0x08;
constexpr uint8_t KB_SCROLL_LOCK = 0x10;
constexpr uint8_t KB_NUM_LOCK = 0x20;
constexpr uint8_t KB_CAPS_LOCK = 0x40;
constexpr uint8_t KB_INSERT = 0x80;
// Make codes; the break code is the make code with bit 7 set.
constexpr uint8_t SCAN_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_ALT = 0x38;
constexpr uint8_t SCAN_CAPS_LOCK = 0x3A;
constexpr uint8_t SCAN_NUM_LOCK = 0x45;
constexpr uint8_t SCAN_BREAK_BIT = 0x80;

// Runs the BIOS handler at a far address; false when none is there.
bool run_bios_default(far_address address);

// Every byte the teletype service wrote since reset.
const std::string& teletype_output();
// The bytes the BIOS keyboard handler received, in order.
const std::vector<uint8_t>& bios_keyboard_bytes();
uint32_t bios_timer_ticks();
// Registers the disk BIOS answers with: AX, BX, CX, DX, ES, DI and the carry.
void set_disk_bios_answer(const registers& answer);
// Something that happens while the BIOS works on the next call of the
// vector (10h or 13h), with interrupts enabled, e.g. a timer tick or a
// nested call; queued in order.
void during_next_bios_call(uint8_t vector, std::function<void()> action);

} // namespace sim
