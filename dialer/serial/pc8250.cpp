// PC8250 construction and destruction: finding the UART and its resources,
// opening the line, hooking the IRQ, and putting everything back.
#include "dialer/serial/pc8250.h"
#include "dialer/platform/port_io.h"
#include "dialer/serial/irq_table.h"
#include "dialer/serial/machine.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_isr.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdlib.h"

namespace {

struct default_resource { uint16_t base; int16_t irq; };

constexpr int16_t STANDARD_PORTS = 4;
constexpr default_resource STANDARD_TABLE[STANDARD_PORTS] = {
    {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3},
};
constexpr int16_t MICRO_CHANNEL_PORTS = 8;
constexpr default_resource MICRO_CHANNEL_TABLE[MICRO_CHANNEL_PORTS] = {
    {0x3F8, 4}, {0x2F8, 3}, {0x3220, 3}, {0x3228, 3},
    {0x4220, 3}, {0x4228, 3}, {0x5220, 3}, {0x5228, 3},
};

// The port's row of the default table for this machine, or null.
const default_resource* default_for(int16_t port)
{
    if (is_micro_channel())
        return port >= 0 && port < MICRO_CHANNEL_PORTS ? &MICRO_CHANNEL_TABLE[port] : nullptr;
    return port >= 0 && port < STANDARD_PORTS ? &STANDARD_TABLE[port] : nullptr;
}

// Receive trigger level that detect_uart programs (fifo_setting). The
// service counts on none: FCR cannot be read back and another program may
// set it lower, so past the one byte a received-data cause vouches for,
// each is taken only after LSR says it is there.
constexpr uint8_t FCR_OPEN = UART_FCR_ENABLE | UART_FCR_TRIGGER_14;
static_assert(RX_FIFO_TRIGGER_LEVEL == 14, "FCR_OPEN programs the level fifo_setting shows");

// Set-priority command: IRQ 2 lowest, so IRQ 3 is served first, then 4, 5,
// 6, 7, 0, 1, 2.
constexpr uint8_t PIC_PRIORITY_IRQ3_FIRST = PIC_OCW2_SET_PRIORITY | 2;

} // namespace

uint8_t PC8250::reg_in(uint8_t offset) const { return platform::inb(uint16_t(isr->base + offset)); }
void PC8250::reg_out(uint8_t offset, uint8_t value) const
{
    platform::outb(uint16_t(isr->base + offset), value);
}

PC8250::PC8250(int16_t port_, int32_t baud, char parity, int16_t word_length, int16_t stop_bits,
               int16_t dtr_, int16_t rts_, int16_t xon_xoff_, int16_t rts_cts_, int16_t dtr_dsr_,
               isr_installer* installer_, uint16_t base_arg, int16_t irq_arg)
{
    port = port_;
    installer = installer_;
    status = 0;

    isr = static_cast<isr_data_block*>(rt::malloc(sizeof(isr_data_block)));
    if (!isr) {
        status = RS_NO_MEMORY;
        return;
    }
    isr->tx.head = isr->tx.tail = 0;
    isr->rx.head = isr->rx.tail = 0;

    select_resources(base_arg, irq_arg);
    if (status < 0) return;

    isr->overflow = 0;
    isr->tx_running = 0;
    isr->rx_interrupts = isr->tx_interrupts = isr->ms_interrupts = isr->ls_interrupts = 0;
    isr->line_status = 0;
    isr->handshake_on = isr->blocking = isr->blocked = 0;
    isr->handshake_char = -1;
    isr->modem_status = 0;

    base_dump_lines = RS232::dump(nullptr, 0);
    dump_lines = dump(nullptr, 0);

    detect_uart();
    if (status < 0) return;

    read_line_settings();
    saved = current;
    // Parity 255 arrives as -1 and keeps the UART's parity.
    current.update(baud, int16_t(static_cast<signed char>(parity)), word_length, stop_bits, dtr_,
                   rts_, xon_xoff_, rts_cts_, dtr_dsr_);
    program_line();

    found_ier = reg_in(UART_IER);
    found_mcr = reg_in(UART_MCR);
    reg_out(UART_IER, 0);
    // OUT2 connects the UART's interrupt output to the IRQ line. It goes on
    // while IER is 0: DOSBox delivers no interrupt pending when OUT2 rises.
    reg_out(UART_MCR, uint8_t((found_mcr | UART_MCR_OUT2) & ~UART_MCR_LOOPBACK));

    int16_t hooked = installer ? installer->install(port, isr) : install_isr(irq, isr, uart_isr);
    if (hooked < 0) {
        // The port stays unusable and its destructor will not run the close:
        // put the line back as it was found now.
        status = hooked;
        reg_out(UART_IER, found_ier);
        reg_out(UART_MCR, found_mcr);
        current = saved;
        program_line();
        return;
    }

    (void)reg_in(UART_RBR);
    (void)reg_in(UART_IIR);
    platform::disable_interrupts();
    isr->modem_status = reg_in(UART_MSR);
    reg_out(UART_IER, UART_IER_ALL);
    // An installer owns the interrupt controllers.
    if (!installer) platform::outb(PIC_MASTER_COMMAND, PIC_PRIORITY_IRQ3_FIRST);
    platform::enable_interrupts();

    dtr(current.dtr);
    rts(current.rts);
    xon_xoff(current.xon_xoff);
    rts_cts(current.rts_cts);
    dtr_dsr(current.dtr_dsr);
}

PC8250::~PC8250()
{
    if (status == 0 && isr) {
        // Lines that are to stay raised never drop, not even for a moment:
        // the modem would take that as the end of the call.
        const uint8_t kept = line_kept ? uint8_t(UART_MCR_DTR | UART_MCR_RTS) : uint8_t(0);
        reg_out(UART_IER, 0);
        reg_out(UART_MCR, kept);
        if (installer)
            installer->remove(port);
        else
            remove_isr(irq);
        // Flow control ends with the port, or it would refuse the DTR and
        // RTS levels being put back.
        isr->handshake_on = isr->blocking = isr->blocked = 0;
        current = saved;
        if (line_kept) current.dtr = current.rts = 1;
        program_line();
        reg_out(UART_MCR, uint8_t(found_mcr | kept));
        dtr(current.dtr);
        rts(current.rts);
        if (!found_fifo_on) reg_out(UART_FCR, 0);
        reg_out(UART_IER, found_ier);
    }
    rt::free(isr);
    isr = nullptr;
}

void PC8250::select_resources(uint16_t base_arg, int16_t irq_arg)
{
    if (!installer && irq_arg == PC8250_DEFAULT_IRQ) {
        const default_resource* d = default_for(port);
        if (!d) {
            status = RS_PORT_NOT_FOUND;
            return;
        }
        irq = d->irq;
    } else {
        irq = irq_arg;
    }
    if (base_arg == PC8250_DEFAULT_BASE) {
        const default_resource* d = default_for(port);
        if (!d) {
            status = RS_PORT_NOT_FOUND;
            return;
        }
        isr->base = d->base;
    } else {
        isr->base = base_arg;
    }
}

void PC8250::detect_uart()
{
    found_fifo_on = (reg_in(UART_IIR) & UART_IIR_UNUSED_MASK) == UART_IIR_FIFO_ENABLED;
    reg_out(UART_FCR, 0);
    if (reg_in(UART_IIR) & UART_IIR_UNUSED_MASK) {
        isr->uart_type = UART_TYPE_NONE;
        status = RS_PORT_NOT_FOUND;
        return;
    }
    reg_out(UART_FCR, FCR_OPEN);
    if ((reg_in(UART_IIR) & UART_IIR_UNUSED_MASK) == UART_IIR_FIFO_ENABLED) {
        isr->uart_type = UART_TYPE_16550;
        fifo_setting = RX_FIFO_TRIGGER_LEVEL;
    } else {
        isr->uart_type = UART_TYPE_8250;
        fifo_setting = 0;
        reg_out(UART_FCR, 0);
    }
}
