// The 8259 masks kept with the main program's vector table.
#include "loader/irq_masks.h"

namespace loader {

extern "C" {
uint16_t main_irq_masks;
}

} // namespace loader
