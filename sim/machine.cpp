/*
 * Returns the simulated PC to power-on by resetting the core parts in a fixed order, then the
 * runtime, then the registered device hooks, so a hook finds the core machine already fresh.
 */
#include "sim/machine.h"

#include <vector>

#include "rt/host_reset.h"
#include "sim/machine_parts.h"

namespace sim {
namespace {

std::vector<void (*)()>& hooks()
{
    // Local to the function so that the list exists when a static initialiser elsewhere, such as
    // the mouse driver's, adds its hook before main.
    static std::vector<void (*)()> h;
    return h;
}

} // namespace

void reset()
{
    parts::reset_clock();
    parts::reset_keyboard();
    parts::reset_screen();
    parts::reset_console();
    parts::reset_disk();
    parts::reset_file_handles();
    parts::reset_process();
    parts::reset_memory();
    parts::reset_vectors();
    parts::reset_dos_memory();
    parts::reset_system_services();
    parts::reset_bios();
    parts::reset_cpu_registers();
    parts::reset_program_runs();
    // The runtime's streams and heap lived in the old machine's handles and
    // memory.
    rt_reset_for_new_program();
    for (void (*hook)() : hooks())
        hook();
}

void add_reset_hook(void (*hook)())
{
    for (void (*h)() : hooks())
        if (h == hook)
            return;
    hooks().push_back(hook);
}

} // namespace sim
