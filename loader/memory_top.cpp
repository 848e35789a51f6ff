// The top of conventional memory, once at start-up, and the chain's last
// block there. Initialisation code.
#include "loader/conventional_memory.h"
#include "loader/dos_layout.h"
#include "loader/platform/loader_platform.h"
#include "loader/swap_engine.h"

namespace loader {

namespace {

constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint16_t BIOS_MEMORY_KB = 0x13;
constexpr uint32_t PARAGRAPHS_PER_KB = 64;
constexpr uint32_t LAST_SEGMENT = 0xFFFF;

} // namespace

void find_memory_top()
{
    uint32_t top = platform::peek16(BIOS_DATA_SEGMENT, BIOS_MEMORY_KB) * PARAGRAPHS_PER_KB;
    memory_top = top > LAST_SEGMENT ? LAST_SEGMENT : top;
}

bool last_memory_block(memory_block& last)
{
    uint16_t header = uint16_t(psp_segment - 1), next;
    while ((next = block_after(header)) != LAST_BLOCK) {
        if (next == BROKEN_CHAIN) return false;
        header = next;
    }
    last.header = header;
    last.owner = platform::peek16(header, MCB_OWNER);
    last.size = platform::peek16(header, MCB_SIZE);
    return true;
}

} // namespace loader
