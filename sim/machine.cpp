#include "sim/machine.h"

#include <vector>

#include "sim/machine_parts.h"

namespace sim {
namespace {

std::vector<void (*)()>& hooks()
{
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
    parts::reset_vectors();
    parts::reset_system_services();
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
