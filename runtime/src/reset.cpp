/*
 * Clears exit handlers, streams and heap without flushing or closing anything.
 */
#include "rt/host_reset.h"
#include "runtime_state.h"

void rt_reset_for_new_program()
{
    rt::detail::reset_exit_handlers();
    rt::detail::reset_streams();
    rt::detail::reset_heap();
}
