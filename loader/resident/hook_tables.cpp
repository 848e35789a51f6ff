// The permanent hook table, and putting a table's vectors back. The
// hook_routine fields are filled at start-up.
#include "loader/hook_tables.h"

namespace loader {

HookEntry permanent_hooks[PERMANENT_HOOK_COUNT + 1] = {
    {0x08, &old_int08, 0}, {0x28, &old_int28, 0}, {0x09, &old_int09, 0},
    {0x13, &old_int13, 0}, {0x10, &old_int10, 0}, {0x2F, &old_int2f, 0},
    {0, nullptr, 0},
};

void restore_hooks(const HookEntry* table)
{
    for (; table->vector; ++table)
        platform::dos_set_vector(uint8_t(table->vector), *table->old_slot);
}

} // namespace loader
