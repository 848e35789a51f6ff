// The interrupt controllers' masks travel with the vector table they belong
// to. The masks in force at registration are the main program's and are in
// force during every pop-up; the foreground's are kept before the main
// program's table comes in and come back with the foreground's table. A
// line whose handler is swapped out thus stays masked, and its request
// waits at the controller for that handler's return. While a table is
// exchanged only the lines open in both sets of masks are open.
#pragma once
#include <stdint.h>

namespace loader {

// As platform::pic_masks gave them at registration.
extern "C" uint16_t main_irq_masks;

} // namespace loader
