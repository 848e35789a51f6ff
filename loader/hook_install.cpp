// Filling the hook tables and hooking their vectors, and the EXEC-time
// table: start-up only.
#include "loader/hook_entries.h"
#include "loader/hook_tables.h"

namespace loader {

namespace {

// Pairs vector records with the far addresses of their handlers, then puts those into the
// interrupt vectors. fill_hook_tables must run before install_hooks, as exec_hooks starts with
// zero routine addresses. Handler lists and tables match by index alone, so reordering one means
// reordering the other.
constexpr hook_id PERMANENT_HANDLERS[PERMANENT_HOOK_COUNT] = {
    hook_id::timer, hook_id::idle, hook_id::keyboard,
    hook_id::disk, hook_id::video, hook_id::multiplex,
};
constexpr hook_id EXEC_HANDLERS[EXEC_HOOK_COUNT] = {
    hook_id::critical_error, hook_id::ctrl_break, hook_id::ctrl_break,
};

} // namespace

// Only the start-up hooks and unhooks these.
HookEntry exec_hooks[EXEC_HOOK_COUNT + 1] = {
    {0x24, &old_int24, 0}, {0x1B, &old_int1b, 0}, {0x23, &old_int23, 0},
    {0, nullptr, 0},
};

void fill_hook_tables()
{
    for (uint16_t i = 0; i < PERMANENT_HOOK_COUNT; ++i)
        permanent_hooks[i].hook_routine = hook_entry_address(PERMANENT_HANDLERS[i]);
    for (uint16_t i = 0; i < EXEC_HOOK_COUNT; ++i)
        exec_hooks[i].hook_routine = hook_entry_address(EXEC_HANDLERS[i]);
    critical_error_routine = hook_entry_address(hook_id::critical_error);
    mouse_irq_stub_routine = hook_entry_address(hook_id::mouse_irq_stub);
}

void install_hooks(HookEntry* table)
{
    for (; table->vector; ++table) {
        uint8_t vector = uint8_t(table->vector);
        *table->old_slot = platform::dos_get_vector(vector);
        // The old vector must be saved first: from here on DOS reports hook_routine, so installing
        // a table twice loses the original.
        platform::dos_set_vector(vector, table->hook_routine);
    }
}

} // namespace loader
