// The top of conventional memory and the upper memory link around the main
// program. Interrupt context during a pop-up.
#include "loader/conventional_memory.h"
#include "loader/platform/loader_platform.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint16_t BIOS_MEMORY_KB = 0x13;
constexpr uint32_t PARAGRAPHS_PER_KB = 64;
constexpr uint16_t LOW_FIRST_FIT = 0;

} // namespace

uint32_t conventional_top()
{
    return peek16(BIOS_DATA_SEGMENT, BIOS_MEMORY_KB) * PARAGRAPHS_PER_KB;
}

allocation_state keep_to_conventional_memory()
{
    allocation_state in_force{dos_get_strategy(), dos_get_umb_link()};
    dos_set_umb_link(0);
    dos_set_strategy(LOW_FIRST_FIT);
    return in_force;
}

void restore_allocation(const allocation_state& state)
{
    dos_set_umb_link(state.umb_linked);
    dos_set_strategy(state.strategy);
}

} // namespace loader
