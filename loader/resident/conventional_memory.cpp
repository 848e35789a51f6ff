// The walk of DOS's chain of memory blocks, which ends with conventional
// memory. Interrupt context during a pop-up.
#include "loader/conventional_memory.h"
#include "loader/dos_layout.h"

namespace loader {

using namespace platform;

extern "C" {
uint32_t memory_top;
}

uint16_t block_after(uint16_t header)
{
    uint32_t next = uint32_t(header) + peek16(header, MCB_SIZE) + 1;
    uint8_t signature = peek8(header, MCB_SIGNATURE);
    if (next > memory_top) return BROKEN_CHAIN;
    if (signature == MCB_LAST) return LAST_BLOCK;
    if (signature != MCB_MIDDLE) return BROKEN_CHAIN;
    return next + 1 >= memory_top ? LAST_BLOCK : uint16_t(next);
}

} // namespace loader
