// The whole simulated PC at once.
#pragma once

namespace sim {

// A fresh machine: time 0 at 12:00:00 on 1994-02-28, no keys, a blank
// screen in mode 3, empty captures, a new empty drive C: as the current
// directory, an empty environment, the BIOS vector table, the runtime in its
// start state (no program has run), and every device model back at power-on
// through its reset hook. Time listeners and events
// are dropped: a device adds its own again from its hook.
void reset();

// Hooks run at each reset after the core machine, in the order added. Adding
// the same hook twice keeps one.
void add_reset_hook(void (*hook)());

} // namespace sim
