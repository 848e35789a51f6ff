#include "sim/timer_irq.h"

#include "sim/interrupts.h"
#include "sim/pic8259.h"

namespace sim {
namespace {
// The timer's output line as the PIC sees it.
const char timer_output = 0;
} // namespace

// A new rising edge for each tick; the line stays high until the next.
void timer_tick()
{
    set_irq_level(TIMER_IRQ, &timer_output, false);
    set_irq_level(TIMER_IRQ, &timer_output, true);
    deliver_pending_interrupts();
}

} // namespace sim
