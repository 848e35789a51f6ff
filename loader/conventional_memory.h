// Conventional memory as the loader sees it: its top, and DOS's upper
// memory link and allocation strategy kept out of the way while the main
// program is loaded, registers and runs in a pop-up, so that its image and
// every walk of the chain stay below the top of conventional memory.
#pragma once
#include <stdint.h>
#include "loader/platform/loader_platform.h"

namespace loader {

// The first paragraph above conventional memory, from the BIOS's memory
// size at start-up.
extern "C" uint32_t memory_top;
void find_memory_top();

// The block after the one at header in conventional memory: its header,
// LAST_BLOCK when header is the last one there (a 'Z', or the block before
// DOS's link into upper memory in the top paragraph), BROKEN_CHAIN for a
// signature other than 'M' or 'Z' or a block past the top.
constexpr uint16_t LAST_BLOCK = 0;
constexpr uint16_t BROKEN_CHAIN = 0xFFFF;
uint16_t block_after(uint16_t header);

// DOS's allocation strategy and upper memory link, as
// platform::dos_exchange_allocation takes them. Put in force around the
// main program's load, registration and pop-up entry, while the chain in
// memory is the one DOS's link state belongs to; the previous state comes
// back the same way.
using allocation_state = uint16_t;
constexpr allocation_state CONVENTIONAL_ONLY = 0;    // unlinked, low first

} // namespace loader
