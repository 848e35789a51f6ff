// SERPROBE [SET]
// Shows the machine state that an open serial port changes: the vectors of
// IRQ 4 (INT 0Ch), INT 1Bh and INT 23h, the master 8259's mask, COM1's
// divisor, LCR and MCR, and DOS's Ctrl-Break checking flag, one per line.
// SET first leaves a state no program would start with by chance: COM1 at
// 2400 bit/s, 7E1, DTR on, RTS off, and Ctrl-Break checking on.
#include "dialer/platform/dos_services.h"
#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {

constexpr uint16_t COM1 = 0x3F8;
constexpr uint16_t SET_DIVISOR = 48;
constexpr uint8_t SET_LCR = UART_LCR_WORD_7 | UART_LCR_PARITY_EVEN;
constexpr uint8_t SET_MCR = UART_MCR_DTR;

void show_vector(const char* name, uint8_t number)
{
    platform::far_address v = platform::get_vector(number);
    rt::printf("%s=%04x:%04x\n", name, unsigned(v >> 16), unsigned(v & 0xFFFF));
}

} // namespace

int main(int argc, char** argv)
{
    using platform::inb;
    using platform::outb;
    if (argc > 1 && !rt::stricmp(argv[1], "SET")) {
        platform::disable_interrupts();
        outb(COM1 + UART_LCR, UART_LCR_DLAB);
        outb(COM1 + UART_DLL, uint8_t(SET_DIVISOR & 0xFF));
        outb(COM1 + UART_DLM, uint8_t(SET_DIVISOR >> 8));
        outb(COM1 + UART_LCR, SET_LCR);
        outb(COM1 + UART_MCR, SET_MCR);
        platform::enable_interrupts();
        platform::set_break_checking(true);
    }

    show_vector("irq4_vector", PIC_MASTER_VECTOR_BASE + 4);
    show_vector("int1b_vector", 0x1B);
    show_vector("int23_vector", 0x23);
    rt::printf("master_mask=%02x\n", unsigned(inb(PIC_MASTER_MASK)));

    platform::disable_interrupts();
    uint8_t lcr = inb(COM1 + UART_LCR);
    outb(COM1 + UART_LCR, uint8_t(lcr | UART_LCR_DLAB));
    unsigned divisor = inb(COM1 + UART_DLL) | (unsigned(inb(COM1 + UART_DLM)) << 8);
    outb(COM1 + UART_LCR, lcr);
    uint8_t mcr = inb(COM1 + UART_MCR);
    platform::enable_interrupts();
    rt::printf("divisor=%04x\nlcr=%02x\nmcr=%02x\n", divisor, unsigned(lcr), unsigned(mcr));
    rt::printf("break_checking=%d\n", platform::get_break_checking() ? 1 : 0);
    return 0;
}
