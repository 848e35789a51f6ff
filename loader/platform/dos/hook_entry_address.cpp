// Far addresses of the interrupt entries (loader/dos/resident/hook_entries.S).
#include "loader/hook_entries.h"

extern "C" const uint16_t hook_entry_offsets[];

namespace loader {

platform::far_address hook_entry_address(hook_id id)
{
    return platform::make_far(platform::code_segment(), hook_entry_offsets[uint8_t(id)]);
}

} // namespace loader
