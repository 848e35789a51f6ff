// The interrupt-line table: hooking and unhooking IRQ lines on the 8259s,
// and Ctrl-Break suppression while any line is hooked. The dispatch from the
// slots' interrupt entries is platform code (in line in dos/irq_entries.S,
// host/irq_dispatch.cpp) reading irq_dispatch_slots.
#include "dialer/serial/irq_table.h"
#include "dialer/platform/dos_services.h"
#include "dialer/platform/irq_entries.h"
#include "dialer/platform/port_io.h"
#include "dialer/serial/irq_dispatch.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/rs232.h"

using platform::far_address;

namespace {

// The lines in slot order; the slave 8259's come from IRQ_FIRST_SLAVE_SLOT on.
constexpr int16_t SLOT_IRQ[platform::IRQ_SLOT_COUNT] = {2, 3, 4, 5, 7, 10, 11, 15};
static_assert(SLOT_IRQ[IRQ_FIRST_SLAVE_SLOT - 1] < PIC_LINES && SLOT_IRQ[IRQ_FIRST_SLAVE_SLOT] >= PIC_LINES,
              "the dispatch tells the slave's lines by their slot");

// What hooking saved; the routine and data are in irq_dispatch_slots.
struct irq_slot {
    far_address previous_vector;
    uint8_t previous_mask_bit;          // 0, or the line's bit when it was masked
};

constexpr uint8_t INT_BIOS_CTRL_BREAK = 0x1B;
constexpr uint8_t INT_DOS_CTRL_C = 0x23;

irq_slot slots[platform::IRQ_SLOT_COUNT] = {};
int16_t hooked_count = 0;
far_address saved_ctrl_break_vector = 0;
far_address saved_ctrl_c_vector = 0;
bool saved_break_checking = false;

int16_t find_slot(int16_t irq)
{
    for (int16_t i = 0; i < platform::IRQ_SLOT_COUNT; ++i)
        if (SLOT_IRQ[i] == irq) return i;
    return -1;
}

uint16_t mask_port(int16_t irq) { return irq < PIC_LINES ? PIC_MASTER_MASK : PIC_SLAVE_MASK; }

far_address exchange_vector(uint8_t vector, far_address handler)
{
    far_address old = platform::get_vector(vector);
    platform::set_vector(vector, handler);
    return old;
}

void suppress_ctrl_break()
{
    far_address null_handler = platform::null_interrupt_handler_address();
    saved_ctrl_break_vector = exchange_vector(INT_BIOS_CTRL_BREAK, null_handler);
    saved_ctrl_c_vector = exchange_vector(INT_DOS_CTRL_C, null_handler);
    saved_break_checking = platform::get_break_checking();
    platform::set_break_checking(false);
}

void restore_ctrl_break()
{
    platform::set_vector(INT_BIOS_CTRL_BREAK, saved_ctrl_break_vector);
    platform::set_vector(INT_DOS_CTRL_C, saved_ctrl_c_vector);
    platform::set_break_checking(saved_break_checking);
}

} // namespace

irq_dispatch_slot irq_dispatch_slots[platform::IRQ_SLOT_COUNT] = {};

void reset_irq_table()
{
    for (irq_dispatch_slot& slot : irq_dispatch_slots) {
        slot.routine = nullptr;
        slot.data = nullptr;
    }
    hooked_count = 0;
}

uint8_t irq_vector(int16_t irq)
{
    return irq < PIC_LINES ? uint8_t(PIC_MASTER_VECTOR_BASE + irq)
                           : uint8_t(PIC_SLAVE_VECTOR_BASE + irq - PIC_LINES);
}

int16_t install_isr(int16_t irq, isr_data_block* data, isr_routine routine)
{
    int16_t i = find_slot(irq);
    if (i < 0) return RS_ILLEGAL_IRQ;
    irq_slot& slot = slots[i];
    irq_dispatch_slot& dispatch = irq_dispatch_slots[i];
    if (dispatch.routine) return RS_IRQ_IN_USE;

    if (hooked_count++ == 0) suppress_ctrl_break();
    dispatch.data = data;
    dispatch.routine = routine;

    // The vector is in place before the line is unmasked.
    slot.previous_vector = exchange_vector(irq_vector(irq), platform::irq_entry_address(i));
    uint16_t port = mask_port(irq);
    uint8_t bit = pic_irq_bit(irq);
    platform::interrupt_guard no_interrupts;
    uint8_t mask = platform::inb(port);
    slot.previous_mask_bit = uint8_t(mask & bit);
    platform::outb(port, uint8_t(mask & ~bit));
    return 0;
}

int16_t remove_isr(int16_t irq)
{
    int16_t i = find_slot(irq);
    if (i < 0 || !irq_dispatch_slots[i].routine) return 0;
    irq_slot& slot = slots[i];
    irq_dispatch_slots[i].routine = nullptr;
    irq_dispatch_slots[i].data = nullptr;

    // The mask is back before the vector.
    {
        uint16_t port = mask_port(irq);
        platform::interrupt_guard no_interrupts;
        uint8_t mask = platform::inb(port);
        platform::outb(port, uint8_t((mask & ~pic_irq_bit(irq)) | slot.previous_mask_bit));
    }
    platform::set_vector(irq_vector(irq), slot.previous_vector);

    if (--hooked_count == 0) restore_ctrl_break();
    return 1;
}
