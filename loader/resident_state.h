// The loader's state: one set of variables in its one data segment, shared
// by the start-up, the swap engine and the resident hooks. No heap. Flags are
// 16-bit words, 0 = off. The assembly entries (loader/dos) reach the fields
// by symbol name; keep them extern "C" and at their widths.
#pragma once
#include <stdint.h>
#include "loader/platform/loader_platform.h"

namespace loader {

using platform::far_address;

// The 8-byte block the main program passes with its first F201h call.
struct __attribute__((packed)) registration_block {
    uint16_t unused;              // copied, never read
    far_address popup_entry;      // offset word first, then segment word
    uint8_t hotkey_shift;         // BIOS flag byte bits 0-3; 0 = no hot key
    uint8_t hotkey_scan;          // make code; 0 = the shift keys alone
};
static_assert(sizeof(registration_block) == 8, "interface layout");

// One record of a hook table; a record with vector 0 ends the table.
// Packed: the permanent table stays resident.
struct __attribute__((packed)) HookEntry {
    uint16_t vector;
    far_address* old_slot;        // where install_hooks keeps the previous vector
    far_address hook_routine;     // the new handler
};

// The XMS move record, in the XMS driver's layout.
struct __attribute__((packed)) xms_move_record {
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t destination_handle;
    uint32_t destination_offset;
};
static_assert(sizeof(xms_move_record) == 16, "XMS layout");

// Answers of the critical-error hook (AL).
constexpr uint16_t CRITICAL_ERROR_IGNORE = 0;
constexpr uint16_t CRITICAL_ERROR_FAIL = 3;

extern "C" {
// Read only by the initialisation (the switches, what detection found, the
// EXEC-time hooks' old vectors): not kept resident.
extern uint16_t xms_allowed;
extern uint16_t ems_allowed;
extern char ems_name[9];
extern uint16_t ems_usable;
extern uint16_t xms_present;
extern far_address old_int1b, old_int23, old_int24;

extern uint16_t popup_active;
extern uint16_t psp_segment;
extern char swap_path[90];
extern uint16_t ems_frame;
extern uint16_t ems_handle;          // EMS handle plus one; 0 = EMS not in use
extern far_address xms_entry;
extern uint16_t xms_handle;          // 0 = XMS not in use
extern xms_move_record xms_move;
extern uint16_t swap_handle;         // 0 = the disk not in use
extern uint16_t image_paras;
extern uint16_t foreground_paras;
extern uint16_t region_base;
extern uint16_t registered;
extern uint16_t unload_requested;
extern uint16_t hotkey_pending;
extern uint16_t swap_error;
extern registration_block registration;
extern far_address indos_flag;
extern far_address loader_dta;
extern uint16_t mouse_irq_vector;
extern uint16_t mouse_segment;
// The mouse driver's state during a pop-up: mouse_state_bytes (INT 33h 15h
// at start-up; 0 without a driver or when it does not fit) at the end of the
// resident part, which grows by that much when the loader stays resident.
extern uint8_t mouse_state[];
extern uint16_t mouse_state_bytes;
extern uint16_t disk_busy;
extern uint16_t video_busy;          // in the code segment in the DOS build
// The interrupted program's SS:SP at the last switch to the pop-up stack.
// The way back takes the copy pushed on that stack, which nesting cannot
// overwrite.
extern far_address saved_stack;
extern uint16_t saved_psp;
extern far_address saved_dta;
extern uint16_t saved_break;
extern uint16_t full_block_paras;
extern uint16_t saved_mcb_paras;
// Set while the main program runs under the loader's EXEC and has not yet
// made its first F201h: the registration code is still in memory then.
extern uint16_t registration_open;
// What the critical-error hook answers: ignore for the main program's own
// errors, fail while the loader's own swap transfers run, so that they see
// the failure.
extern uint16_t critical_error_answer;
extern far_address old_int08, old_int09, old_int10, old_int13, old_int28, old_int2f;
// The critical-error hook and the mouse IRQ stub (hook_entry_address), for
// the pop-up's vector changes; set at start-up.
extern far_address critical_error_routine, mouse_irq_stub_routine;
}

} // namespace loader
