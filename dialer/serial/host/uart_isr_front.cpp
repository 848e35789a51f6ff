// The interrupt service's front in the host build: no fast path, the C++
// service serves every cause.
#include "dialer/platform/port_io.h"
#include "dialer/serial/uart_isr.h"
#include "dialer/serial/uart_registers.h"

// Interrupt context: entered with interrupts disabled.
void uart_isr(isr_data_block* d)
{
    platform::enable_interrupts();
    uart_isr_serve(d, platform::inb(uint16_t(d->base + UART_IIR)));
}
