// The interrupt controllers' masks travel with the vector table they belong
// to: a line whose handler is swapped out stays masked, and its request
// waits at the controller for that handler's return. Called by
// swap_vectors with interrupts disabled.
#pragma once
#include <stdint.h>

namespace loader {

// The masks in force, kept as the slot's (with its vector table going out).
void save_irq_masks(uint16_t slot);
// Before the slot's table comes in: only the lines open in both the masks
// in force and the slot's stay open while the table is exchanged.
void narrow_irq_masks(uint16_t slot);
// After the slot's table came in: the slot's masks.
void load_irq_masks(uint16_t slot);

} // namespace loader
