// PC8250 error texts and diagnostic dump lines.
#include "dialer/serial/pc8250.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdio.h"

const char* PC8250::error_text(int16_t code)
{
    if ((code >= RS_ERROR && code <= RS_NO_MEMORY) || (code >= RS_WARNING && code <= RS_NO_XON_XOFF) ||
        code >= 0)
        return RS232::error_text(code);
    if (code == RS_UART_NOT_FOUND) return "UART not found";
    if (code == RS_HANDSHAKE_LINE_IN_USE) return "Handshake line in use";
    return "Undefined error";
}

// Must equal the number of cases in the switch of dump(), as callers learn the line count from it:
// with base_dump_lines at 4, a null line returns 10 and the valid n are 0 to 9.
static constexpr int16_t DERIVED_DUMP_LINES = 6;

static int bit(uint16_t word, uint16_t mask) { return (word & mask) ? 1 : 0; }

int16_t PC8250::dump(char* line, int16_t n)
{
    if (!line) return int16_t(base_dump_lines + DERIVED_DUMP_LINES);
    // Handled before the block is looked at, so the base lines can still be shown when isr is
    // null.
    if (n < base_dump_lines) return RS232::dump(line, n);
    // The fields are read with interrupts on, so the values within one line may stem from slightly
    // different moments.
    const isr_data_block* d = isr;
    // Without a block (no memory) there is nothing of this class to show.
    if (!d) return RS_ILLEGAL_LINE_NUMBER;
    constexpr size_t size = DUMP_LINE_SIZE;
    switch (n - base_dump_lines) {
    case 0:
        rt::snprintf(line, size,
                     "Derived class: PC8250   UART: %04x  Overflow: %1d  TX Running: %1d  Line Status: %02x",
                     unsigned(d->base), d->overflow ? 1 : 0, d->tx_running ? 1 : 0,
                     unsigned(d->line_status));
        return 0;
    case 1:
        rt::snprintf(line, size, "TX Head, Tail, Count %4d %4d %4d  RX Head,Tail,Count %4d %4d %4d",
                     int(d->tx.head), int(d->tx.tail), int(d->tx.used()), int(d->rx.head),
                     int(d->rx.tail), int(d->rx.used()));
        return 0;
    case 2: {
        uint16_t ms = d->modem_status;
        rt::snprintf(line, size, "Counts: TX: %5u  RX: %5u  MS: %5u  LS: %5u  CTS/DSR/RI/CD: %d%d%d%d",
                     unsigned(d->tx_interrupts), unsigned(d->rx_interrupts),
                     unsigned(d->ms_interrupts), unsigned(d->ls_interrupts), bit(ms, UART_MSR_CTS),
                     bit(ms, UART_MSR_DSR), bit(ms, UART_MSR_RI), bit(ms, UART_MSR_CD));
        return 0;
    }
    case 3: {
        // Masks 1, 2 and 4 print in the order DTR, RTS, XON: a handshake_on of 6 shows as 011.
        uint16_t on = d->handshake_on, ing = d->blocking, ed = d->blocked;
        // The cast to 16 bits keeps handshake_char at four digits: -1, nothing pending, prints as
        // ffff.
        rt::snprintf(line, size,
                     "Handshake DTR/RTS/XON : %d%d%d  Blocking: %d%d%d  Blocked: %d%d%d  Handshake char: %04x",
                     bit(on, 1), bit(on, 2), bit(on, 4), bit(ing, 1), bit(ing, 2), bit(ing, 4),
                     bit(ed, 1), bit(ed, 2), bit(ed, 4), unsigned(uint16_t(d->handshake_char)));
        return 0;
    }
    case 4: {
        // Shows the stored error bits without clearing them, so parity_error() and its siblings
        // still report them afterwards.
        uint16_t ls = d->line_status;
        rt::snprintf(line, size,
                     "Parity Err: %d  Break Det: %d  Overrun Err: %d  Framing Err: %d  FIFO Setting: %2d",
                     bit(ls, UART_LSR_PARITY), bit(ls, UART_LSR_BREAK), bit(ls, UART_LSR_OVERRUN),
                     bit(ls, UART_LSR_FRAMING), int(fifo_setting));
        return 0;
    }
    case 5: {
        // A type other than these two prints as Unknown.
        int16_t t = d->uart_type;
        rt::snprintf(line, size, "Uart type: %-7s",
                     t == UART_TYPE_8250 ? "8250" : t == UART_TYPE_16550 ? "16550" : "Unknown");
        return 0;
    }
    default:
        return RS_ILLEGAL_LINE_NUMBER;
    }
}
