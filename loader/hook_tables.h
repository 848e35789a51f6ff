// The two hook tables and the operations on them. Each table ends with a
// record whose vector is 0.
#pragma once
#include "loader/resident_state.h"

namespace loader {

constexpr uint16_t PERMANENT_HOOK_COUNT = 6;   // 08h 28h 09h 13h 10h 2Fh
constexpr uint16_t EXEC_HOOK_COUNT = 3;        // 24h 1Bh 23h

extern HookEntry permanent_hooks[PERMANENT_HOOK_COUNT + 1];
extern HookEntry exec_hooks[EXEC_HOOK_COUNT + 1];

// Fills in every hook_routine, critical_error_routine and
// mouse_irq_stub_routine from the entries' addresses.
void fill_hook_tables();
// For each entry in order: keep the current vector in old_slot, set the
// vector to hook_routine (DOS 35h, 25h).
void install_hooks(HookEntry* table);
// For each entry in order: set the vector back from old_slot.
void restore_hooks(const HookEntry* table);

} // namespace loader
