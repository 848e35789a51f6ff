// The 8259 masks kept per vector-table slot. Interrupt context, interrupts
// disabled.
#include "loader/irq_masks.h"
#include "loader/platform/loader_platform.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint16_t MASTER_PIC_MASK_PORT = 0x21;
constexpr uint16_t SLAVE_PIC_MASK_PORT = 0xA1;
constexpr uint16_t SLOTS = 2;

// Per slot: the master's mask, then the slave's.
uint8_t slot_masks[SLOTS][2];

void write_masks(uint8_t master, uint8_t slave)
{
    port_out(MASTER_PIC_MASK_PORT, master);
    port_out(SLAVE_PIC_MASK_PORT, slave);
}

} // namespace

void save_irq_masks(uint16_t slot)
{
    slot_masks[slot][0] = port_in(MASTER_PIC_MASK_PORT);
    slot_masks[slot][1] = port_in(SLAVE_PIC_MASK_PORT);
}

void narrow_irq_masks(uint16_t slot)
{
    write_masks(uint8_t(port_in(MASTER_PIC_MASK_PORT) | slot_masks[slot][0]),
                uint8_t(port_in(SLAVE_PIC_MASK_PORT) | slot_masks[slot][1]));
}

void load_irq_masks(uint16_t slot) { write_masks(slot_masks[slot][0], slot_masks[slot][1]); }

} // namespace loader
