// can_unload and teardown.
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
    // 'M' blocks before the last one count as the free rest too.
    uint16_t header = uint16_t(psp_segment + peek16(uint16_t(psp_segment - 1), MCB_SIZE));
    while (peek8(header, MCB_SIGNATURE) == MCB_MIDDLE && peek16(header, MCB_OWNER) == 0) {
        uint16_t next = uint16_t(header + peek16(header, MCB_SIZE) + 1);
        if (next <= header) return 0;
        header = next;
    }
    if (peek8(header, MCB_SIGNATURE) != MCB_LAST) return 0;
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
