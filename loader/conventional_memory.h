// Conventional memory as the loader sees it: its top, and DOS's upper
// memory link and allocation strategy kept out of the way while the main
// program is loaded, registers and runs in a pop-up, so that its image and
// every walk of the chain stay below the top of conventional memory.
#pragma once
#include <stdint.h>

namespace loader {

// The first paragraph above conventional memory (the BIOS's memory size).
uint32_t conventional_top();

// DOS's allocation strategy and upper memory link, as a program left them.
struct allocation_state {
    uint16_t strategy;
    uint8_t umb_linked;
};
// Keeps what is in force and sets upper memory unlinked and low-first
// allocation. Call it while the chain in memory is the one DOS's link state
// belongs to, and put it back likewise.
allocation_state keep_to_conventional_memory();
void restore_allocation(const allocation_state& state);

} // namespace loader
