// IRQLATE [HOLD]
// A foreground whose device requests an interrupt while a pop-up runs: COM1
// in loopback at 50 bit/s with its received-data interrupt on IRQ 4 and a
// handler of its own. It sends one byte, which comes back 200 ms later,
// and presses the hot key at once, so that the request comes while the
// stand-in holds its pop-up (QVMSHOW). Then it waits up to 5 s for the
// pop-up and 3 s more for its handler, and prints
//   irqlate popped=P calls=N byte=BB cause=II ticks=T isr=MMSS inside=I
// (T: timer ticks from the byte sent to the handler's call; isr: the 8259s'
// in-service registers afterwards). The UART, the mask and the vector are
// put back. Exit code 0.
// HOLD: the hot key is pressed inside the handler instead, which keeps
// IRQ 4 in service for HOLD_TICKS ticks with interrupts enabled before its
// end-of-interrupt; I counts the pop-ups that started meanwhile, and the
// wait for the pop-up comes after the handler's.
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdio.h"
#include "rt/string.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "tests/dosbox/progs/loader_probe.h"

using namespace loader_probe;

extern "C" {
void irqlate_handler();
extern uint16_t irqlate_count, irqlate_tick, irqlate_hold, irqlate_inside;
extern uint8_t irqlate_byte, irqlate_cause;
}

namespace {

constexpr uint16_t COM1 = 0x3F8;
constexpr int16_t COM1_IRQ = 4;
constexpr uint8_t COM1_VECTOR = PIC_MASTER_VECTOR_BASE + COM1_IRQ;
constexpr uint16_t DIVISOR_50_BIT_S = 2304;
constexpr uint8_t SENT_BYTE = 0x5A;
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t KEYBOARD_ENABLE = 0xF4;        // answered with FAh and IRQ 1
constexpr uint8_t SHIFT_BITS = 0x0F;
constexpr uint16_t POPUP_TIMEOUT_TICKS = 91;
constexpr uint16_t HANDLER_TIMEOUT_TICKS = 55;
constexpr uint16_t HOLD_TICKS = 9;

uint8_t in(uint16_t port)
{
    uint8_t v;
    asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(port));
    return v;
}

void out(uint16_t port, uint8_t v) { asm volatile("outb %b0, %w1" : : "a"(v), "Nd"(port)); }

uint8_t in_service(uint16_t command_port)
{
    out(command_port, PIC_OCW3_READ_ISR);
    uint8_t isr = in(command_port);
    out(command_port, PIC_OCW3_READ_IRR);
    return isr;
}

struct uart_state { uint8_t lcr, mcr, ier, dll, dlm; };

uart_state read_uart()
{
    uart_state s;
    s.lcr = in(COM1 + UART_LCR);
    s.mcr = in(COM1 + UART_MCR);
    s.ier = in(COM1 + UART_IER);
    out(COM1 + UART_LCR, uint8_t(s.lcr | UART_LCR_DLAB));
    s.dll = in(COM1 + UART_DLL);
    s.dlm = in(COM1 + UART_DLM);
    out(COM1 + UART_LCR, s.lcr);
    return s;
}

void write_uart(uint8_t lcr, uint16_t divisor)
{
    out(COM1 + UART_LCR, UART_LCR_DLAB);
    out(COM1 + UART_DLL, uint8_t(divisor));
    out(COM1 + UART_DLM, uint8_t(divisor >> 8));
    out(COM1 + UART_LCR, lcr);
}

uint32_t get_vector(uint8_t v)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, v));
    call_int21(&r);
    return uint32_t(r.es) << 16 | r.bx;
}

void set_vector(uint8_t v, uint16_t segment, uint16_t offset)
{
    x86_regs r = make_regs(dos_ax(DOS_SET_VECTOR, v));
    r.ds = segment;
    r.dx = offset;
    call_int21(&r);
}

bool wait_for(uint16_t ticks, bool (*done)())
{
    uint16_t start = bios_ticks();
    while (!done())
        if (uint16_t(bios_ticks() - start) >= ticks) return false;
    return true;
}

uint16_t count_before;
bool popped() { return popup_count() != count_before; }
bool handled() { return irqlate_count != 0; }

} // namespace

int main(int argc, char** argv)
{
    const bool hold = argc >= 2 && rt::strcmp(argv[1], "HOLD") == 0;
    irqlate_hold = hold ? HOLD_TICKS : 0;
    uart_state saved = read_uart();
    uint32_t old_vector = get_vector(COM1_VECTOR);
    uint8_t old_mask = in(PIC_MASTER_MASK);

    write_uart(UART_LCR_WORD_8, DIVISOR_50_BIT_S);
    out(COM1 + UART_FCR, 0);
    out(COM1 + UART_MCR, UART_MCR_LOOPBACK | UART_MCR_OUT2);
    in(COM1 + UART_LSR);
    in(COM1 + UART_RBR);
    in(COM1 + UART_IIR);
    set_vector(COM1_VECTOR, program_segment(), near_offset(reinterpret_cast<const void*>(&irqlate_handler)));
    out(PIC_MASTER_MASK, uint8_t(old_mask & ~pic_irq_bit(COM1_IRQ)));
    out(COM1 + UART_IER, UART_IER_RX_DATA);

    count_before = popup_count();
    uint8_t flags = far_read8(BIOS_DATA, BIOS_KEYBOARD_FLAGS);
    asm volatile("cli");
    uint16_t sent_at = bios_ticks();
    out(COM1 + UART_THR, SENT_BYTE);
    if (!hold) {
        far_write8(BIOS_DATA, BIOS_KEYBOARD_FLAGS, uint8_t((flags & ~SHIFT_BITS) | DEFAULT_HOTKEY_SHIFT));
        out(KEYBOARD_DATA_PORT, KEYBOARD_ENABLE);
    }
    asm volatile("sti");
    bool came;
    if (hold) {
        wait_for(HANDLER_TIMEOUT_TICKS, &handled);
        came = wait_for(POPUP_TIMEOUT_TICKS, &popped);
    } else {
        came = wait_for(POPUP_TIMEOUT_TICKS, &popped);
        far_write8(BIOS_DATA, BIOS_KEYBOARD_FLAGS, flags);
        wait_for(HANDLER_TIMEOUT_TICKS, &handled);
    }

    asm volatile("cli");
    out(COM1 + UART_IER, 0);
    out(PIC_MASTER_MASK, old_mask);
    uint8_t isr_master = in_service(PIC_MASTER_COMMAND), isr_slave = in_service(PIC_SLAVE_COMMAND);
    asm volatile("sti");
    set_vector(COM1_VECTOR, uint16_t(old_vector >> 16), uint16_t(old_vector));
    write_uart(saved.lcr, uint16_t(saved.dlm << 8 | saved.dll));
    out(COM1 + UART_MCR, saved.mcr);
    out(COM1 + UART_IER, saved.ier);

    rt::printf("irqlate popped=%d calls=%u byte=%02X cause=%02X ticks=%u isr=%02X%02X inside=%u\n", came ? 1 : 0,
               unsigned(irqlate_count), unsigned(irqlate_byte), unsigned(irqlate_cause),
               unsigned(irqlate_count ? uint16_t(irqlate_tick - sent_at) : 0), unsigned(isr_master),
               unsigned(isr_slave), unsigned(irqlate_inside));
    return 0;
}
