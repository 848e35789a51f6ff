// PC8250 flow control and the DTR / RTS lines. The holding half of receive
// flow control runs in the interrupt service; this side lets the remote go
// again and switches the kinds on and off.
#include "dialer/platform/port_io.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/uart_isr.h"
#include "dialer/serial/uart_registers.h"

// Called after reads and by flush_rx(). It undoes a hold for each kind that is both switched on
// and marked in blocking, and returns early when there is none.
void PC8250::release_rx_flow()
{
    isr_data_block* d = isr;
    uint16_t on = d->handshake_on;
    if (!on || !d->blocking) return;
    // A hold lasts until the ring has drained to RX_LOW_WATER, so taking a single byte from a
    // fuller ring does not restart the remote.
    if (d->rx.used() > RX_LOW_WATER) return;

    struct line_release { uint16_t kind; uint8_t mcr_bit; };
    static const line_release lines[] = {{HS_RTS_CTS, UART_MCR_RTS}, {HS_DTR_DSR, UART_MCR_DTR}};
    for (const line_release& l : lines) {
        if (!(on & l.kind) || !(d->blocking & l.kind)) continue;
        // The register and the blocking bit must change together: an interrupt in between could
        // hold the remote again and then have its mark erased.
        platform::interrupt_guard no_interrupts;
        reg_out(UART_MCR, uint8_t(reg_in(UART_MCR) | l.mcr_bit));
        d->blocking = uint16_t(d->blocking & ~l.kind);
    }
    if ((on & HS_XON_XOFF) && (d->blocking & HS_XON_XOFF)) {
        platform::interrupt_guard no_interrupts;
        d->blocking = uint16_t(d->blocking & ~HS_XON_XOFF);
        if (d->handshake_char == XOFF) {
            d->handshake_char = -1;     // never sent: the remote never learns it was to stop
        } else {
            // The XOFF is no longer pending, so the remote may have stopped and needs an XON to go
            // on.
            d->handshake_char = XON;
            kick_tx(d);
        }
    }
}

// Mode -1 only asks, 0 switches off and other values switch on. The result is the state
// afterwards, 1 or 0, or the negative status of a port that failed to open.
int16_t PC8250::xon_xoff(int16_t mode)
{
    if (status < 0) return status;
    isr_data_block* d = isr;
    if (mode != -1) {
        if (mode != 0) {
            platform::interrupt_guard no_interrupts;
            d->handshake_on = uint16_t(d->handshake_on | HS_XON_XOFF);
        } else {
            {
                platform::interrupt_guard no_interrupts;
                d->handshake_on = uint16_t(d->handshake_on & ~HS_XON_XOFF);
                // Forgets a stop requested by the remote. A bit left here would keep
                // write_buffer() and put_char() from calling kick_tx(), since both want blocked to
                // be zero.
                d->blocked = uint16_t(d->blocked & ~HS_XON_XOFF);
                // While this side holds the remote, -1 means the XOFF has gone out, so an XON must
                // follow; otherwise the XOFF is still pending and is simply withdrawn.
                if (d->blocking & HS_XON_XOFF)
                    d->handshake_char = d->handshake_char == -1 ? XON : -1;
            }
            kick_tx(d);
            platform::interrupt_guard no_interrupts;
            d->blocking = uint16_t(d->blocking & ~HS_XON_XOFF);
        }
        current.xon_xoff = mode != 0 ? 1 : 0;
    }
    return (d->handshake_on & HS_XON_XOFF) ? 1 : 0;
}

// RTS/CTS or DTR/DSR: switching on hands the output line to flow control
// and blocks at once if the input line is off.
int16_t PC8250::switch_line_flow(uint16_t kind, int16_t mode)
{
    if (status < 0) return status;
    isr_data_block* d = isr;
    bool rts_kind = kind == HS_RTS_CTS;
    uint8_t input_on = rts_kind ? UART_MSR_CTS : UART_MSR_DSR;
    if (mode != -1) {
        bool was_on;
        {
            // The kind has to leave handshake_on first: set_line_level() refuses with
            // RS_HANDSHAKE_LINE_IN_USE while it is set, and the rts(1) or dtr(1) below would not
            // raise the line.
            platform::interrupt_guard no_interrupts;
            was_on = (d->handshake_on & kind) != 0;
            d->handshake_on = uint16_t(d->handshake_on & ~kind);
            d->blocking = uint16_t(d->blocking & ~kind);
            d->blocked = uint16_t(d->blocked & ~kind);
        }
        if (mode != 0) {
            rts_kind ? rts(1) : dtr(1);
            {
                platform::interrupt_guard no_interrupts;
                // The modem-status interrupt reports changes, so an input that is already off
                // might never cause one; the block is therefore set from the cached state before
                // the kind goes live.
                if (!(d->modem_status & input_on)) d->blocked = uint16_t(d->blocked | kind);
                d->handshake_on = uint16_t(d->handshake_on | kind);
            }
            (rts_kind ? current.rts : current.dtr) = -1;
        } else {
            // Flow control may have left its line dropped, so it is raised again, which also
            // replaces the -1 in current. A line that was not under flow control keeps its level.
            if (was_on) rts_kind ? rts(1) : dtr(1);
            // Another kind may still block the transmitter; then it stays stopped.
            if (!d->blocked) kick_tx(d);
        }
        (rts_kind ? current.rts_cts : current.dtr_dsr) = mode != 0 ? 1 : 0;
    }
    return (d->handshake_on & kind) ? 1 : 0;
}

int16_t PC8250::rts_cts(int16_t mode) { return switch_line_flow(HS_RTS_CTS, mode); }
int16_t PC8250::dtr_dsr(int16_t mode) { return switch_line_flow(HS_DTR_DSR, mode); }

// Mode -1 returns the recorded level without reading the UART, and that is -1 while flow control
// owns the line. Setting a level is refused during that time.
int16_t PC8250::set_line_level(uint16_t kind, uint8_t mcr_bit, int16_t* level, int16_t mode)
{
    if (status < 0) return status;
    if (mode == -1) return *level;
    if (isr->handshake_on & kind) return RS_HANDSHAKE_LINE_IN_USE;
    *level = mode;
    // The interrupt service changes the same register to hold the remote, so the read and the
    // write back must not be split.
    platform::interrupt_guard no_interrupts;
    uint8_t mcr = reg_in(UART_MCR);
    reg_out(UART_MCR, uint8_t(mode ? mcr | mcr_bit : mcr & ~mcr_bit));
    return *level;
}

int16_t PC8250::dtr(int16_t mode) { return set_line_level(HS_DTR_DSR, UART_MCR_DTR, &current.dtr, mode); }
int16_t PC8250::rts(int16_t mode) { return set_line_level(HS_RTS_CTS, UART_MCR_RTS, &current.rts, mode); }
