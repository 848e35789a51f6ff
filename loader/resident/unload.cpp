// can_unload and teardown.
#include "loader/conventional_memory.h"
#include "loader/dos_layout.h"
#include "loader/hook_tables.h"
#include "loader/resident_hooks.h"
#include "loader/swap_engine.h"
#include "loader/teardown.h"

namespace loader {

using namespace platform;

uint16_t can_unload()
{
    // Nothing but free memory may follow the loader's block. DOS leaves
    // neighbouring free blocks unmerged until it next allocates, so free
    // 'M' blocks before the last one count as the free rest too. The walk
    // ends with conventional memory, as compute_footprint's does.
    uint16_t header = uint16_t(psp_segment + peek16(uint16_t(psp_segment - 1), MCB_SIZE)), next;
    while ((next = block_after(header)) != LAST_BLOCK) {
        if (next == BROKEN_CHAIN || peek16(header, MCB_OWNER) != 0) return 0;
        header = next;
    }
    for (const HookEntry* hook = permanent_hooks; hook->vector; ++hook)
        if (dos_get_vector(uint8_t(hook->vector)) != hook->hook_routine) return 0;
    return 1;
}

void teardown(uint16_t free_memory)
{
    saved_psp = dos_get_psp();
    dos_set_psp(psp_segment);
    release_swap();
    restore_hooks(permanent_hooks);
    dos_set_psp(saved_psp);
    if (free_memory) {
        dos_free_block(peek16(psp_segment, PSP_ENVIRONMENT));
        dos_free_block(psp_segment);
    }
}

} // namespace loader
