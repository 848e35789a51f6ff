// The system timer's interrupt, IRQ 0, one tick at a time as a test asks
// for it (the simulated PC runs no periodic tick of its own, so that
// programs that do not care see none). Taken at once when interrupts are
// enabled, else when they next are.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int16_t TIMER_IRQ = 0;

void timer_tick();

} // namespace sim
