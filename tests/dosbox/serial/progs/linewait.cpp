// LINEWAIT ms
// Looks at COM1 as a program started after QVdial finds it, without
// changing it: writes the modem control and modem status registers, then
// takes every byte that arrives for ms milliseconds (polling; no interrupt)
// and writes them, then the modem status register again:
//   mcr=0b
//   msr=b0
//   received=<the bytes>
//   msr=b0
#include "dialer/platform/port_io.h"
#include "dialer/serial/clock_ms.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"

namespace {
constexpr uint16_t COM1 = 0x3F8;
constexpr int RECEIVED_MAX = 512;
char received[RECEIVED_MAX + 1];
} // namespace

int main(int argc, char** argv)
{
    using platform::inb;
    const int32_t wait_ms = argc > 1 ? int32_t(rt::atol(argv[1])) : 0;
    rt::printf("mcr=%02x\nmsr=%02x\n", unsigned(inb(COM1 + UART_MCR)), unsigned(inb(COM1 + UART_MSR)));
    int count = 0;
    const int32_t start = clock_ms();
    while (clock_elapsed_ms(start) < wait_ms) {
        if ((inb(COM1 + UART_LSR) & UART_LSR_DATA_READY) != 0) {
            char c = char(inb(COM1 + UART_RBR));
            if (count < RECEIVED_MAX)
                received[count++] = c;
        }
    }
    received[count] = '\0';
    rt::printf("received=%s\nmsr=%02x\n", received, unsigned(inb(COM1 + UART_MSR)));
    return 0;
}
