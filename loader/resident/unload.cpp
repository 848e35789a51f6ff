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
    // Every block after the loader's, the last one included, is free or
    // belongs to the loader's parent: the shell that started it may keep
    // blocks of its own there (a transient part swapped back in, blocks at
    // the top), but no program started later may. The walk ends with
    // conventional memory, as compute_footprint's does; a broken chain
    // refuses.
    const uint16_t parent = peek16(psp_segment, PSP_PARENT);
    uint16_t header = uint16_t(psp_segment - 1), owner;
    while ((header = block_after(header)) != LAST_BLOCK) {
        if (header == BROKEN_CHAIN) return 0;
        owner = peek16(header, MCB_OWNER);
        if (owner != 0 && owner != parent) return 0;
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
