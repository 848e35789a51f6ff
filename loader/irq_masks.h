// The interrupt controllers' masks travel with the vector table they belong
// to. The masks in force at registration are the main program's and are in
// force during every pop-up; the foreground's are kept before the main
// program's table comes in and come back last, after its table and its
// memory. While either side's table or memory is exchanged only the lines
// open in both sets are open; a side's own masks come in only once its
// table and memory are whole. A line whose handler is swapped out thus
// stays masked, and its request waits at the controller for that
// handler's return.
#pragma once
#include <stdint.h>

namespace loader {

// As platform::pic_masks gave them at registration.
extern "C" uint16_t main_irq_masks;

} // namespace loader
