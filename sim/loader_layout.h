// QVLOAD.COM's memory block as the DOS build links it, in paragraphs from
// the PSP: the resident code and data up to the initialisation routine
// (the mouse state buffer, sized at start-up, follows them), and all of
// the image with the start-up stack. Written by tools/loader_layout.sh
// from the link; the DOS build fails while this file differs from it.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint16_t LOADER_RESIDENT_PARAGRAPHS = 0x0114;
constexpr uint16_t LOADER_IMAGE_PARAGRAPHS = 0x02A3;

} // namespace sim
