// The UART interrupt service: serves every pending cause in the IIR's order,
// moves bytes between the UART and the rings, and runs flow control.
#include "dialer/serial/uart_isr.h"
#include "dialer/platform/port_io.h"
#include "dialer/serial/uart_registers.h"

using platform::inb;
using platform::outb;
using platform::outsb;

// More passes than any working UART needs before IIR reports nothing
// pending; stops a broken or absent UART from holding the CPU forever.
static constexpr int16_t IIR_PASS_LIMIT = 256;
// Looks at LSR per receive interrupt at most (each takes a byte): a FIFO's
// worth and those that arrive meanwhile, bounded for the same reason.
static constexpr uint16_t RX_DRAIN_LIMIT = 256;

static void irq_modem_status(isr_data_block* d)
{
    d->ms_interrupts = uint16_t(d->ms_interrupts + 1);
    uint8_t msr = inb(uint16_t(d->base + UART_MSR));
    d->modem_status = msr;

    struct line_flow { uint16_t kind; uint8_t delta; uint8_t on; };
    static const line_flow flows[] = {
        {HS_RTS_CTS, UART_MSR_DELTA_CTS, UART_MSR_CTS},
        {HS_DTR_DSR, UART_MSR_DELTA_DSR, UART_MSR_DSR},
    };
    for (const line_flow& f : flows) {
        if (!(d->handshake_on & f.kind) || !(msr & f.delta)) continue;
        if (msr & f.on) {
            if (d->blocked & f.kind) {
                d->blocked = uint16_t(d->blocked & ~f.kind);
                kick_tx(d);
            }
        } else {
            d->blocked = uint16_t(d->blocked | f.kind);
        }
    }
}

namespace {
uint8_t* bytes_of(volatile uint8_t* p) { return const_cast<uint8_t*>(p); }
uint16_t lesser(uint16_t a, uint16_t b) { return a < b ? a : b; }
}

// THR, or a 16550's whole transmit FIFO, is empty: sends the waiting
// flow-control character, else queued bytes unless the remote holds this
// side. With a FIFO and no flow control on, the FIFO takes a burst (at most
// two runs, split where the ring wraps): a sixteenth of the interrupts per
// byte sent. While flow control is on, one byte goes at a time, so that a
// stop from the remote holds back all but the byte in progress.
static void irq_send(isr_data_block* d)
{
    const uint16_t thr = uint16_t(d->base + UART_THR);
    int16_t hc = d->handshake_char;
    if (hc >= 0) {
        // Flow-control characters go out even while the remote holds us.
        outb(thr, uint8_t(hc));
        d->handshake_char = -1;
        return;
    }
    if (d->blocked) {
        d->tx_running = 0;      // the unblocking event calls kick_tx
        return;
    }
    uint16_t tail = d->tx.tail;
    const uint16_t head = d->tx.head;
    if (tail == head) {
        d->tx_running = 0;
        return;
    }
    uint16_t room = (d->uart_type == UART_TYPE_16550 && d->handshake_on == 0) ? UART_FIFO_SIZE : 1;
    do {
        uint16_t run = lesser(room, uint16_t((head > tail ? head : RING_SIZE) - tail));
        outsb(thr, bytes_of(&d->tx.data[tail]), run);
        tail = uint16_t((tail + run) & (RING_SIZE - 1));
        room = uint16_t(room - run);
    } while (room && tail != head);
    d->tx.tail = tail;
    d->tx_running = 1;          // whoever wrote, the interrupt follows
}

static void irq_transmitter_empty(isr_data_block* d)
{
    d->tx_interrupts = uint16_t(d->tx_interrupts + 1);
    irq_send(d);
}

// At the end of a receive drain: LSR says THR (or the transmit FIFO) is
// empty while a transmitter-empty interrupt is due. That cause ranks below
// received data in IIR; it is served here without another pass (writing THR
// clears it).
static void irq_send_if_empty(isr_data_block* d, uint8_t lsr)
{
    if ((lsr & UART_LSR_THRE) && d->tx_running) irq_send(d);
}

// Holds the remote when more than RX_HIGH_WATER bytes wait, for each kind on.
// Called after a drain while flow control is on.
static void irq_hold_remote(isr_data_block* d)
{
    uint16_t on = d->handshake_on;
    if (d->rx.used() <= RX_HIGH_WATER) return;
    uint16_t mcr_port = uint16_t(d->base + UART_MCR);
    if ((on & HS_RTS_CTS) && !(d->blocking & HS_RTS_CTS)) {
        outb(mcr_port, uint8_t(inb(mcr_port) & ~UART_MCR_RTS));
        d->blocking = uint16_t(d->blocking | HS_RTS_CTS);
    }
    if ((on & HS_DTR_DSR) && !(d->blocking & HS_DTR_DSR)) {
        outb(mcr_port, uint8_t(inb(mcr_port) & ~UART_MCR_DTR));
        d->blocking = uint16_t(d->blocking | HS_DTR_DSR);
    }
    if ((on & HS_XON_XOFF) && !(d->blocking & HS_XON_XOFF)) {
        d->blocking = uint16_t(d->blocking | HS_XON_XOFF);
        if (d->handshake_char == XON) {
            d->handshake_char = -1;     // the XON never went out: withdraw it
        } else {
            d->handshake_char = XOFF;
            kick_tx(d);
        }
    }
}

// The drains work on local copies and store them once at the end. That
// changes nothing the foreground can see: it is the interrupted program and
// cannot run before the service returns, and it alone writes rx.tail,
// handshake_on and uart_type.

// On a 16550, without XON/XOFF (no byte needs looking at), after the bytes
// the cause vouched for: takes bytes while LSR says one waits, in runs up
// to the ring's end, with a string loop of nine instructions a byte. The
// last look also tells whether the transmitter ran empty meanwhile; that
// cause ranks below received data in IIR, so it is served here at once.
static void irq_take_while_ready(isr_data_block* d)
{
    const uint16_t rbr_port = uint16_t(d->base + UART_RBR);
    const uint16_t lsr_port = uint16_t(rbr_port + (UART_LSR - UART_RBR));
    uint16_t head = d->rx.head;
    uint16_t room = uint16_t((d->rx.tail - head - 1) & (RING_SIZE - 1));
    uint8_t lsr_seen = 0, lsr = 0;
    for (uint16_t looks = RX_DRAIN_LIMIT; looks; ) {
        uint16_t space = lesser(lesser(room, uint16_t(RING_SIZE - head)), looks);
        if (space == 0) {
            // rx full: a waiting byte is not kept
            lsr = inb(lsr_port);
            lsr_seen = uint8_t(lsr_seen | lsr);
            if (!(lsr & UART_LSR_DATA_READY)) break;
            inb(rbr_port);
            d->overflow = 1;
            --looks;
            continue;
        }
        uint16_t n = platform::insb_while_ready(lsr_port, UART_LSR_DATA_READY, rbr_port,
                                                bytes_of(&d->rx.data[head]), space, &lsr_seen, &lsr);
        head = uint16_t((head + n) & (RING_SIZE - 1));
        room = uint16_t(room - n);
        looks = uint16_t(looks - n);
        if (n < space) break;           // LSR said none wait
    }
    d->rx.head = head;
    d->line_status = uint16_t(d->line_status | lsr_seen);
    irq_send_if_empty(d, lsr);
}

// The cause means that a byte or more waits: one is taken at once, the rest
// while LSR says one waits. (The DOS build's front serves a received-data
// cause at the trigger level the same way itself before it comes here for
// anything else.)
static void irq_drain_receiver(isr_data_block* d)
{
    uint8_t byte = inb(uint16_t(d->base + UART_RBR));
    uint16_t head = d->rx.head;
    if (uint16_t((d->rx.tail - head - 1) & (RING_SIZE - 1))) {
        d->rx.data[head] = byte;
        d->rx.head = ring_buffer::next(head);
    } else {
        d->overflow = 1;                // rx full: the byte is not kept
    }
    if (d->uart_type != UART_TYPE_8250) irq_take_while_ready(d);
    if (d->handshake_on) irq_hold_remote(d);
}

// With XON/XOFF every byte is looked at as it is read.
static void irq_drain_receiver_xon_xoff(isr_data_block* d)
{
    const uint16_t rbr_port = uint16_t(d->base + UART_RBR);
    const bool fifo = d->uart_type != UART_TYPE_8250;
    uint16_t head = d->rx.head;
    uint16_t room = uint16_t((d->rx.tail - head - 1) & (RING_SIZE - 1));
    uint8_t lsr_seen = 0;
    for (int16_t n = RX_DRAIN_LIMIT; n > 0; --n) {
        uint8_t byte = inb(rbr_port);
        if (byte == XON || byte == XOFF) {
            // Bytes still in the FIFO are served on the next pass of the IIR loop.
            d->rx.head = head;
            d->line_status = uint16_t(d->line_status | lsr_seen);
            if (byte == XON) {
                d->blocked = uint16_t(d->blocked & ~HS_XON_XOFF);
                kick_tx(d);
            } else {
                d->blocked = uint16_t(d->blocked | HS_XON_XOFF);
            }
            return;
        }
        if (room) {
            d->rx.data[head] = byte;
            head = ring_buffer::next(head);
            --room;
        } else {
            d->overflow = 1;            // rx full: the byte is not kept
        }
        if (!fifo) break;               // one byte per interrupt
        uint8_t lsr = inb(uint16_t(rbr_port + (UART_LSR - UART_RBR)));
        lsr_seen = uint8_t(lsr_seen | lsr);
        if (!(lsr & UART_LSR_DATA_READY)) {
            irq_send_if_empty(d, lsr);
            break;
        }
    }
    d->rx.head = head;
    d->line_status = uint16_t(d->line_status | lsr_seen);
    if (d->handshake_on) irq_hold_remote(d);
}

static void irq_received_data(isr_data_block* d)
{
    d->rx_interrupts = uint16_t(d->rx_interrupts + 1);
    if (d->handshake_on & HS_XON_XOFF)
        irq_drain_receiver_xon_xoff(d);
    else
        irq_drain_receiver(d);
}

static void irq_line_status(isr_data_block* d)
{
    d->ls_interrupts = uint16_t(d->ls_interrupts + 1);
    d->line_status = uint16_t(d->line_status | inb(uint16_t(d->base + UART_LSR)));
}

// The PC's 8259 takes a request on the rising edge of the UART's interrupt
// output. A service that stops while a cause is still pending leaves that
// output high, and no further cause would ever interrupt: dropping every
// enable and setting them again makes a new edge for what is pending.
static void irq_rearm_interrupt_output(isr_data_block* d)
{
    uint16_t ier_port = uint16_t(d->base + UART_IER);
    uint8_t enabled = inb(ier_port);
    outb(ier_port, 0);
    outb(ier_port, enabled);
}

// Interrupt context, interrupts enabled: serves the cause of iir, the IIR
// value the caller read, then reads IIR again until nothing is pending.
void uart_isr_serve(isr_data_block* d, uint8_t iir)
{
    const uint16_t iir_port = uint16_t(d->base + UART_IIR);
    for (int16_t pass = IIR_PASS_LIMIT; pass > 0; --pass) {
        switch (iir & UART_IIR_CAUSE_MASK) {
        case UART_IIR_RX_DATA:      irq_received_data(d); break;
        case UART_IIR_THRE:         irq_transmitter_empty(d); break;
        case UART_IIR_LINE_STATUS:  irq_line_status(d); break;
        case UART_IIR_MODEM_STATUS: irq_modem_status(d); break;
        default: return;            // bit 0 set: nothing pending
        }
        iir = inb(iir_port);
    }
    irq_rearm_interrupt_output(d);
}

void uart_isr_take_rest(isr_data_block* d)
{
    irq_take_while_ready(d);
    uart_isr_serve(d, inb(uint16_t(d->base + UART_IIR)));
}

// Called from the foreground and from uart_isr. Restores the caller's
// interrupt flag; every caller runs with interrupts enabled.
void kick_tx(isr_data_block* d)
{
    platform::interrupt_guard no_interrupts;
    if (d->tx_running) return;
    int16_t byte = d->handshake_char;
    if (byte >= 0)
        d->handshake_char = -1;
    else if (!d->blocked)
        byte = d->tx.take();
    if (byte < 0) return;
    outb(uint16_t(d->base + UART_THR), uint8_t(byte));
    d->tx_running = 1;
}
