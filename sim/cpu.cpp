/*
 * Runs simulated code by offering its address to the host handlers first and then to the BIOS
 * defaults. Interrupts, chained calls and far calls all end in that lookup and differ only in how
 * they treat the interrupt flag. They share one register file, so what a handler leaves there is
 * what its caller sees.
 */
#include "sim/cpu.h"

#include <gtest/gtest.h>

#include "dialer/platform/port_io.h"
#include "sim/bios.h"
#include "sim/interrupts.h"
#include "sim/machine_parts.h"

namespace sim {
namespace {

registers file;
void run_code_at(far_address address)
{
    if (!run_host_handler(address) && !run_bios_default(address))
        ADD_FAILURE() << "jump to " << std::hex << far_segment(address) << ":" << far_offset(address)
                      << ", where no code is";
}

// IRET, or the caller's own flags after a call: IF as it was.
void put_back_interrupt_flag(bool enabled)
{
    if (enabled)
        platform::enable_interrupts();
    else
        platform::disable_interrupts();
}

} // namespace

bool registers::operator==(const registers& o) const
{
    return ax == o.ax && bx == o.bx && cx == o.cx && dx == o.dx && si == o.si && di == o.di &&
           bp == o.bp && ds == o.ds && es == o.es && flags == o.flags;
}

registers& regs() { return file; }

void software_interrupt(uint8_t number)
{
    // The flag has to be read before it is cleared, or the return would leave interrupts off for
    // good.
    const bool enabled = interrupts_enabled();
    platform::disable_interrupts();
    run_code_at(vector(number));
    put_back_interrupt_flag(enabled);
}

void call_as_interrupt(far_address handler)
{
    const bool enabled = interrupts_enabled();
    run_code_at(handler);
    put_back_interrupt_flag(enabled);
}

void call_far(far_address entry) { run_code_at(entry); }

namespace parts {
void reset_cpu_registers()
{
    file = registers{};
}
} // namespace parts

} // namespace sim
