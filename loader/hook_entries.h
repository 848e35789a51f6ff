// Where the interrupt entries are, and the loader's own layout. The DOS
// build implements this in loader/platform/dos (the assembly entries of
// loader/dos/resident and the linker script's symbols); the host build's
// simulated PC hands out far addresses for its host entry functions and the
// sizes the DOS image has.
#pragma once
#include <stdint.h>
#include "loader/platform/loader_platform.h"

namespace loader {

enum class hook_id : uint8_t {
    timer,             // 08h
    idle,              // 28h
    keyboard,          // 09h
    disk,              // 13h
    video,             // 10h
    multiplex,         // 2Fh
    critical_error,    // 24h
    ctrl_break,        // 1Bh and 23h
    mouse_irq_stub,    // the mouse's IRQ vector during a pop-up
};

platform::far_address hook_entry_address(hook_id id);

// What stays resident: paragraphs from the PSP to the end of the resident
// code and data (the initialisation routine's first byte, on a paragraph),
// plus the mouse state buffer that follows them (mouse_state_bytes, rounded
// up to paragraphs).
uint16_t resident_paragraphs();
// Paragraphs from the PSP to the end of everything the running loader uses
// (image, initialisation data, start-up stack): the least initial block.
uint16_t image_paragraphs();

} // namespace loader
