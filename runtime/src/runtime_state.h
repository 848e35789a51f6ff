// Start-state resets of the runtime's parts, gathered by
// rt_reset_for_new_program.
#pragma once

namespace rt {
namespace detail {

void reset_streams();        // every slot free, standard streams empty
void reset_exit_handlers();
void reset_heap();           // forgets the arena; the next malloc asks again

} // namespace detail
} // namespace rt
