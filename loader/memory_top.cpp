// The top of conventional memory, once at start-up. Initialisation code.
#include "loader/conventional_memory.h"
#include "loader/platform/loader_platform.h"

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

} // namespace loader
