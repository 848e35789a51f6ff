/*
 * Simulates a mouse driver by putting host functions behind INT 33h and, for a mouse with an IRQ,
 * behind that IRQ's vector. Both handlers and the test accessors share one record, which holds the
 * state block, the log of calls and the interrupt count. The reset hook empties that record, so a
 * test installs the mouse after sim::reset.
 */
#include "sim/mouse_driver.h"

#include <string.h>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/memory.h"
#include "sim/vectors.h"

namespace sim {
namespace {

constexpr uint16_t HANDLER_OFFSET = 0x0100;
constexpr uint16_t IRQ_HANDLER_OFFSET = 0x0200;
constexpr uint8_t PUSH_BP_OPCODE = 0x55;
constexpr uint16_t DRIVER_VERSION = 0x0626;
constexpr uint8_t TYPE_PS2 = 4;
constexpr uint8_t TYPE_SERIAL = 2;
constexpr uint8_t STATE_FILL = 0x3C;

struct mouse_state_record {
    uint8_t irq = 0;
    std::vector<uint8_t> state;
    std::vector<uint16_t> calls;
    uint32_t irqs = 0;
};

mouse_state_record& state()
{
    static mouse_state_record s;
    return s;
}

void mouse_interrupt(int16_t)
{
    registers& r = regs();
    state().calls.push_back(r.ax);
    std::vector<uint8_t>& bytes = state().state;
    switch (r.ax) {
    case 0x0024:
        r.bx = DRIVER_VERSION;
        // CH is the type and CL the IRQ: IRQ 4 gives 0204h, no IRQ gives 0400h.
        r.cx = uint16_t((state().irq == 0 ? TYPE_PS2 : TYPE_SERIAL) << 8 | state().irq);
        break;
    case 0x0015:
        r.bx = uint16_t(bytes.size());
        break;
    case 0x0016:
        // Copies the whole block with no length from the caller, so the buffer at ES:DX must hold
        // the size function 15h reports.
        memcpy(memory_at(r.es, r.dx), bytes.data(), bytes.size());
        break;
    case 0x0017:
        memcpy(bytes.data(), memory_at(r.es, r.dx), bytes.size());
        break;
    default:
        break;
    }
}

void mouse_irq(int16_t irq)
{
    ++state().irqs;
    // An IRQ from 8 up is in service on both chips, so the slave needs its end-of-interrupt as
    // well as the master.
    if (irq >= PIC_LINES)
        platform::outb(PIC_SLAVE_COMMAND, PIC_OCW2_EOI);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

void reset_mouse() { state() = mouse_state_record{}; }
// The initialiser exists for its side effect: it registers the hook during static initialisation,
// and the comma expression yields true.
const bool mouse_hooked = (add_reset_hook(&reset_mouse), true);

} // namespace

void install_mouse(uint8_t irq, uint16_t state_bytes, uint16_t segment)
{
    state().irq = irq;
    state().state.assign(state_bytes, STATE_FILL);
    const far_address handler = make_far(segment, HANDLER_OFFSET);
    register_host_handler_at(handler, &mouse_interrupt, 0);
    poke8(segment, HANDLER_OFFSET, PUSH_BP_OPCODE);
    set_vector(MOUSE_VECTOR, handler);
    if (irq != 0) {
        const far_address irq_handler = make_far(segment, IRQ_HANDLER_OFFSET);
        register_host_handler_at(irq_handler, &mouse_irq, irq);
        // IRQ 4 goes to vector 0Ch and IRQ 12 to 74h, the bases the BIOS gives the two
        // controllers.
        set_vector(uint8_t(irq < PIC_LINES ? 8 + irq : 0x70 + irq - PIC_LINES), irq_handler);
    }
}

std::vector<uint8_t>& mouse_driver_state() { return state().state; }
const std::vector<uint16_t>& mouse_calls() { return state().calls; }
uint32_t mouse_irqs_taken() { return state().irqs; }

} // namespace sim
