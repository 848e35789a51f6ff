// Program end: exit handlers, then the streams, then the machine layer.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "runtime_state.h"

namespace rt {
namespace {

constexpr int MAX_EXIT_HANDLERS = 16;
void (*handlers[MAX_EXIT_HANDLERS])();
int handler_count = 0;

} // namespace

bool atexit(void (*handler)())
{
    if (!handler || handler_count == MAX_EXIT_HANDLERS) return false;
    handlers[handler_count++] = handler;
    return true;
}

void exit(int code)
{
    // Each handler is taken off the list before it runs, so one that calls
    // exit again does not run twice and the others still run once.
    while (handler_count > 0) {
        void (*handler)() = handlers[--handler_count];
        handler();
    }
    close_all_streams();
    sys::terminate(uint8_t(code));
}

namespace detail {
void reset_exit_handlers() { handler_count = 0; }
} // namespace detail

} // namespace rt
