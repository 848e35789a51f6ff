// PC8250 data operations on the two rings and the cached line state. The
// rings are single producer, single consumer: only the flushes, which move
// the other side's index, need interrupts off.
#include "dialer/platform/port_io.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/uart_isr.h"
#include "dialer/serial/uart_registers.h"

int16_t PC8250::read_buffer(char* buf, uint16_t n)
{
    if (status < 0) return status;
    // The polls of a busy line come often and mostly find nothing: that
    // costs a test. Flow control is let go only when this side holds the
    // remote.
    if (isr->rx.empty()) {
        byte_count = 0;
        buf[0] = '\0';
        return n ? RS_TIMEOUT : 0;
    }
    byte_count = isr->rx.take_into(buf, n);
    buf[byte_count] = '\0';
    if (isr->blocking) release_rx_flow();
    return byte_count < n ? RS_TIMEOUT : 0;
}

int16_t PC8250::write_buffer(const char* data, uint16_t n)
{
    if (status < 0) return status;
    byte_count = isr->tx.put_from(data, n);
    if (!isr->tx_running && !isr->blocked) kick_tx(isr);
    return byte_count < n ? RS_TIMEOUT : 0;
}

int16_t PC8250::get_char()
{
    if (status < 0) return status;
    int16_t byte = isr->rx.take();
    if (byte < 0) return RS_TIMEOUT;
    if (isr->blocking) release_rx_flow();
    return byte;
}

int16_t PC8250::put_char(int16_t c)
{
    if (status < 0) return status;
    if (!isr->tx.put(uint8_t(c))) return RS_TIMEOUT;
    if (!isr->tx_running && !isr->blocked) kick_tx(isr);
    return 0;
}

int16_t PC8250::peek(char* buf, int16_t n)
{
    if (status < 0) return status;
    int16_t copied = isr->rx.peek(buf, n);
    byte_count = uint16_t(copied);
    buf[copied] = '\0';
    return 0;
}

int16_t PC8250::tx_free() { return status < 0 ? status : int16_t(isr->tx.free_space()); }
int16_t PC8250::rx_used() { return status < 0 ? status : int16_t(isr->rx.used()); }
int16_t PC8250::rx_free() { return status < 0 ? status : int16_t(isr->rx.free_space()); }
int16_t PC8250::tx_used() { return status < 0 ? status : int16_t(isr->tx.used()); }

int16_t PC8250::flush_rx()
{
    if (status < 0) return status;
    {
        platform::interrupt_guard no_interrupts;
        isr->rx.tail = isr->rx.head;
    }
    release_rx_flow();
    return 0;
}

int16_t PC8250::flush_tx()
{
    if (status < 0) return status;
    platform::interrupt_guard no_interrupts;
    isr->tx.tail = isr->tx.head;
    return 0;
}

// Modem lines as last seen by the modem-status interrupt (or construction).
static int16_t bit_set(uint16_t word, uint8_t bit) { return (word & bit) ? 1 : 0; }

int16_t PC8250::carrier() { return status < 0 ? status : bit_set(isr->modem_status, UART_MSR_CD); }
int16_t PC8250::ring_indicator() { return status < 0 ? status : bit_set(isr->modem_status, UART_MSR_RI); }
int16_t PC8250::cts() { return status < 0 ? status : bit_set(isr->modem_status, UART_MSR_CTS); }
int16_t PC8250::dsr() { return status < 0 ? status : bit_set(isr->modem_status, UART_MSR_DSR); }

int16_t PC8250::line_status_flag(uint8_t bit, int16_t clear)
{
    if (status < 0) return status;
    int16_t was = bit_set(isr->line_status, bit);
    if (clear != 0 && clear != -1) {
        platform::interrupt_guard no_interrupts;
        isr->line_status = uint16_t(isr->line_status & ~bit);
    }
    return was;
}

int16_t PC8250::parity_error(int16_t clear) { return line_status_flag(UART_LSR_PARITY, clear); }
int16_t PC8250::break_detect(int16_t clear) { return line_status_flag(UART_LSR_BREAK, clear); }
int16_t PC8250::framing_error(int16_t clear) { return line_status_flag(UART_LSR_FRAMING, clear); }
int16_t PC8250::overrun_error(int16_t clear) { return line_status_flag(UART_LSR_OVERRUN, clear); }

int16_t PC8250::rx_overflow(int16_t clear)
{
    if (status < 0) return status;
    platform::interrupt_guard no_interrupts;
    int16_t was = isr->overflow ? 1 : 0;
    if (clear != 0) isr->overflow = 0;
    return was;
}
