/*
 * Emulates a PC serial port chip at register level, on a nanosecond timeline finer than the
 * microsecond clock that drives it. Register accesses and clock events first replay whatever has
 * fallen due; afterwards the interrupt line is set to match and a single clock event is booked for
 * the next deadline. Bytes from the PC pass through tx_fifo_ and the shift register to the peer,
 * while bytes for the PC wait in line_, land one character time apart and queue in rx_fifo_. With
 * the FIFO off, the same two queues act as one-byte holding registers. Interrupt causes are kept
 * as separate state and ranked only when IIR is worked out.
 */
#include "sim/uart8250.h"

#include <algorithm>
#include "dialer/serial/uart_registers.h"
#include "sim/clock.h"
#include "sim/pic8259.h"

namespace sim {

namespace {

struct chip_traits {
    bool scratch;
    bool fifo;
    uint8_t iir_fifo_bits;   // IIR bits 7-6 while the FIFO is on
};

// A chip kind not named here gets the last row. The NS16550 sets only bit 7 of IIR, so a driver
// that looks at both bits can tell it apart.
constexpr chip_traits traits_of(uart_chip chip) {
    return chip == uart_chip::I8250     ? chip_traits{false, false, 0x00}
           : chip == uart_chip::NS16450 ? chip_traits{true, false, 0x00}
           : chip == uart_chip::NS16550 ? chip_traits{true, true, 0x80}
                                        : chip_traits{true, true, UART_IIR_FIFO_ENABLED};
}

// As the BIOS leaves a port: 9600 bit/s, 8 data bits, no parity, 1 stop bit.
constexpr uint16_t POWER_ON_DIVISOR = 12;
constexpr uint8_t POWER_ON_LCR = UART_LCR_WORD_8;
// A divisor of 0 counts as 65536, which also keeps the rate calculation from dividing by zero.
constexpr uint32_t DIVISOR_ZERO_COUNTS = 65536;
constexpr uint8_t IER_WRITABLE = 0x0F;
constexpr uint8_t MCR_WRITABLE = 0x1F;
constexpr uint8_t UNWIRED_SCRATCH = 0xFF;
constexpr uint8_t TRIGGER_LEVELS[4] = {1, 4, 8, 14};
constexpr uint8_t CHAR_ERROR_BITS = UART_LSR_PARITY | UART_LSR_FRAMING | UART_LSR_BREAK;
constexpr uint64_t TIMEOUT_CHARACTERS = 4;
constexpr uint64_t NS_PER_US = 1000;
constexpr uint64_t NS_PER_S = 1000000000;
// Later than any real deadline, so it loses every std::min and never counts as due.
constexpr uint64_t NEVER = UINT64_MAX;

} // namespace

// A negative irq gives a chip with no interrupt line: update_irq then skips the PIC.
uart8250::uart8250(uint16_t base, int16_t irq, uart_chip chip)
    : base_(base), irq_(irq), chip_(chip), lcr_(POWER_ON_LCR), divisor_(POWER_ON_DIVISOR) {
    rx_activity_ns_ = now_ns();
    line_free_ns_ = now_ns();
}

// The clock and the PIC know this object by its address, so the event, the listener and the IRQ
// source must go before the memory does.
uart8250::~uart8250() {
    if (event_id_) cancel_event(event_id_);
    if (peer_) remove_time_listener(&uart8250::on_time, this);
    release_irq_source(this);
}

// ---- Helpers ----------------------------------------------------------------

uint64_t uart8250::now_ns() const { return now_us() * NS_PER_US; }

// Word-length bits 0 give FFh >> 3 = 1Fh (5 bits); bits 3 give FFh (8 bits).
uint8_t uart8250::word_mask() const { return uint8_t(0xFF >> (3 - (lcr_ & UART_LCR_WORD_MASK))); }

bool uart8250::loopback() const { return (mcr_ & UART_MCR_LOOPBACK) != 0; }

bool uart8250::fifo_capable() const { return traits_of(chip_).fifo; }

uint16_t uart8250::rx_capacity() const { return fifo_on_ ? UART_FIFO_SIZE : 1; }

// Under the trigger level this cause stays silent although LSR already shows data ready: with a
// trigger of 8, seven bytes raise nothing until the timeout.
bool uart8250::rx_data_available() const {
    return fifo_on_ ? rx_fifo_.size() >= trigger_ : !rx_fifo_.empty();
}

// Counted in half bits to stay in integers. 8 data bits, no parity, 1 stop bit make 2 * 9 + 2 = 20
// halves; at divisor 12 (9600 bit/s) that is 1041666 ns, rounded down. The product needs 64 bits.
uint64_t uart8250::character_time_ns() const {
    uint64_t data_bits = 5 + (lcr_ & UART_LCR_WORD_MASK);
    uint64_t parity_bits = (lcr_ & UART_LCR_PARITY_ENABLE) ? 1 : 0;
    // In half bits: 1.5 stop bits exist for 5-bit words.
    uint64_t stop_halves = !(lcr_ & UART_LCR_STOP_2) ? 2 : data_bits == 5 ? 3 : 4;
    uint64_t halves = 2 * (1 + data_bits + parity_bits) + stop_halves;
    uint64_t counts = divisor_ ? divisor_ : DIVISOR_ZERO_COUNTS;
    return halves * counts * NS_PER_S / (2 * uint64_t(UART_BASE_RATE));
}

uint32_t uart8250::bits_per_second() const {
    return uint32_t(UART_BASE_RATE) / (divisor_ ? divisor_ : DIVISOR_ZERO_COUNTS);
}

// The levels at the connector, not the MCR bits: in loopback both read off.
bool uart8250::dtr() const { return line_dtr_; }
bool uart8250::rts() const { return line_rts_; }
uint16_t uart8250::bytes_waiting_to_pc() const { return uint16_t(line_.size()); }
bool uart8250::break_on_line() const { return line_break_; }

// ---- Interrupts ---------------------------------------------------------------

uint8_t uart8250::interrupt_identification() const {
    uint8_t fifo_bits = fifo_on_ ? traits_of(chip_).iir_fifo_bits : 0;
    uint8_t cause = UART_IIR_NO_INTERRUPT;
    // The order of the tests is the chip's priority, and only the highest cause shows. The others
    // stay pending and appear once it has been serviced.
    if ((ier_ & UART_IER_LINE_STATUS) && (lsr_errors_ & UART_LSR_ERROR_MASK))
        cause = UART_IIR_LINE_STATUS;
    else if ((ier_ & UART_IER_RX_DATA) && timeout_pending_)
        cause = UART_IIR_RX_DATA | UART_IIR_RX_TIMEOUT;
    else if ((ier_ & UART_IER_RX_DATA) && rx_data_available())
        cause = UART_IIR_RX_DATA;
    else if ((ier_ & UART_IER_THRE) && thre_pending_)
        cause = UART_IIR_THRE;
    else if ((ier_ & UART_IER_MODEM_STATUS) && msr_deltas_)
        cause = UART_IIR_MODEM_STATUS;
    return uint8_t(cause | fifo_bits);
}

void uart8250::update_irq() {
    bool pending = !(interrupt_identification() & UART_IIR_NO_INTERRUPT);
    // With OUT2 off the board does not drive the line: it stays low.
    bool level = pending && (mcr_ & UART_MCR_OUT2) && !loopback();
    // The PIC latches rising edges, so only real changes are passed on. A second cause that comes
    // up while the line is high makes no new edge; a handler has to read IIR until it reports
    // nothing.
    if (level == irq_out_) return;
    irq_out_ = level;
    if (irq_ >= 0) set_irq_level(irq_, this, level);
}

// ---- Registers ----------------------------------------------------------------

// Each register access first brings the chip up to the present: a handler
// run from inside an advance of time (where the clock runs no events) still
// sees bytes finish and arrive.
uint8_t uart8250::port_read(uint16_t port) {
    run_due();
    uint8_t value = 0;
    switch (uint16_t(port - base_)) {
    case UART_RBR: value = (lcr_ & UART_LCR_DLAB) ? uint8_t(divisor_) : read_rbr(); break;
    case UART_IER: value = (lcr_ & UART_LCR_DLAB) ? uint8_t(divisor_ >> 8) : ier_; break;
    case UART_IIR: value = read_iir(); break;
    case UART_LCR: value = lcr_; break;
    case UART_MCR: value = mcr_; break;
    case UART_LSR: value = read_lsr(); break;
    case UART_MSR: value = read_msr(); break;
    case UART_SCR: value = traits_of(chip_).scratch ? scr_ : UNWIRED_SCRATCH; break;
    }
    // Reads change state too: RBR, IIR, LSR and MSR can each clear a cause, and taking a byte
    // moves the timeout.
    update_irq();
    reschedule();
    return value;
}

void uart8250::port_write(uint16_t port, uint8_t value) {
    run_due();
    // With DLAB set the first two ports are the divisor's halves: 0Ch then 00h gives 12. A
    // character already under way keeps the end time it was given.
    bool dlab = (lcr_ & UART_LCR_DLAB) != 0;
    switch (uint16_t(port - base_)) {
    case UART_THR:
        if (dlab) divisor_ = uint16_t((divisor_ & 0xFF00) | value);
        else write_thr(value);
        break;
    case UART_IER:
        if (dlab) divisor_ = uint16_t((divisor_ & 0x00FF) | (value << 8));
        else write_ier(value);
        break;
    case UART_FCR: write_fcr(value); break;
    case UART_LCR: write_lcr(value); break;
    case UART_MCR: write_mcr(value); break;
    case UART_SCR: scr_ = value; break;
    default: break;   // LSR and MSR writes are factory test only
    }
    update_irq();
    reschedule();
}

uint8_t uart8250::read_rbr() {
    rx_activity_ns_ = now_ns();
    timeout_pending_ = false;
    // An empty receiver repeats the last byte read.
    if (rx_fifo_.empty()) return last_rbr_;
    last_rbr_ = rx_fifo_.front().byte;
    rx_fifo_.pop_front();
    // With top_errors_only_ set, a byte's error bits leave LSR together with the byte; otherwise
    // they stay until LSR is read. Overrun is not among these bits and stays either way.
    if (fifo_on_ && top_errors_only_) lsr_errors_ = uint8_t(lsr_errors_ & ~CHAR_ERROR_BITS);
    latch_top_errors();
    return last_rbr_;
}

uint8_t uart8250::read_iir() {
    uint8_t value = interrupt_identification();
    // Reading IIR clears THRE only when THRE is the cause being reported; hidden behind a higher
    // one, it stays pending.
    if ((value & UART_IIR_CAUSE_MASK) == UART_IIR_THRE) thre_pending_ = false;
    return value;
}

uint8_t uart8250::read_lsr() {
    uint8_t value = lsr_errors_;
    if (!rx_fifo_.empty()) value |= UART_LSR_DATA_READY;
    if (tx_fifo_.empty()) value |= UART_LSR_THRE;
    if (tx_fifo_.empty() && !tsr_busy_) value |= UART_LSR_TEMT;
    if (fifo_on_ && std::any_of(rx_fifo_.begin(), rx_fifo_.end(),
                                [](const rx_char& c) { return c.errors != 0; }))
        value |= UART_LSR_FIFO_ERROR;
    // Only the latched errors are cleared by the read. The FIFO error bit is worked out from the
    // queued bytes, so it stays until the faulty ones are taken.
    lsr_errors_ = 0;
    return value;
}

uint8_t uart8250::read_msr() {
    uint8_t value = uint8_t(msr_lines_ | msr_deltas_);
    msr_deltas_ = 0;
    return value;
}

void uart8250::write_thr(uint8_t value) {
    if (fifo_on_) {
        // A byte written to a full FIFO is dropped.
        if (tx_fifo_.size() < UART_FIFO_SIZE) tx_fifo_.push_back(value);
    } else if (tx_fifo_.empty()) {
        tx_fifo_.push_back(value);
    } else {
        tx_fifo_.back() = value;      // THR overwritten: the earlier byte is lost
    }
    thre_pending_ = false;
    // The interrupt output drops here; if the shift register takes the byte
    // at once, THRE comes back and the line rises again: a new edge.
    update_irq();
    start_transmitter(now_ns());
}

void uart8250::write_ier(uint8_t value) {
    bool thre_was_enabled = (ier_ & UART_IER_THRE) != 0;
    ier_ = uint8_t(value & IER_WRITABLE);
    // Turning the THRE interrupt on while the transmitter has room raises it at once, which lets a
    // driver start sending from its handler. Writing the same IER value again does not raise it
    // anew.
    if (!thre_was_enabled && (ier_ & UART_IER_THRE) && tx_fifo_.empty()) thre_pending_ = true;
}

void uart8250::write_fcr(uint8_t value) {
    if (!fifo_capable()) return;
    bool enable = (value & UART_FCR_ENABLE) != 0;
    if (enable != fifo_on_) {
        fifo_on_ = enable;
        // Changing mode empties both queues, so a FIFO's worth of bytes is never left in a
        // one-byte register. The byte in the shift register still goes out.
        clear_rx_fifo();
        clear_tx_fifo();
    }
    if (!enable) return;
    if (value & UART_FCR_CLEAR_RX) clear_rx_fifo();
    if (value & UART_FCR_CLEAR_TX) clear_tx_fifo();
    // Bits 7-6 pick the level: FCR = C1h gives index 3, an interrupt at 14 bytes.
    trigger_ = TRIGGER_LEVELS[(value & UART_FCR_TRIGGER_MASK) >> 6];
}

void uart8250::write_lcr(uint8_t value) {
    lcr_ = value;
    update_line_outputs();
}

void uart8250::write_mcr(uint8_t value) {
    mcr_ = uint8_t(value & MCR_WRITABLE);
    // Switching loopback on or off changes where the inputs come from, so this alone can set delta
    // bits.
    update_modem_inputs();
    update_line_outputs();
}

void uart8250::clear_rx_fifo() {
    rx_fifo_.clear();
    timeout_pending_ = false;
    rx_activity_ns_ = now_ns();
}

void uart8250::clear_tx_fifo() {
    bool was_full = !tx_fifo_.empty();
    tx_fifo_.clear();
    // Emptying an already empty queue is no new event and raises no THRE.
    if (was_full) thre_pending_ = true;
}

// ---- Receiver -------------------------------------------------------------------

// A byte's own error bits show in LSR once it is the next one to read.
void uart8250::latch_top_errors() {
    if (!rx_fifo_.empty()) lsr_errors_ |= rx_fifo_.front().errors;
}

// at_ns is when the character ended, which may be before the present during a catch-up; the
// timeout counts from there.
void uart8250::receive(uint8_t byte, uint8_t errors, uint64_t at_ns) {
    rx_char c{uint8_t(byte & word_mask()), uint8_t(errors & CHAR_ERROR_BITS)};
    if (rx_fifo_.size() < rx_capacity()) {
        rx_fifo_.push_back(c);
        if (rx_fifo_.size() == 1) latch_top_errors();
    } else {
        // On overrun a full FIFO keeps its contents and loses the new byte; without the FIFO the
        // unread byte is the one lost.
        lsr_errors_ |= UART_LSR_OVERRUN;
        if (!fifo_on_) {                // the RBR takes the new byte
            rx_fifo_.back() = c;
            latch_top_errors();
        }
    }
    if (!timeout_pending_) rx_activity_ns_ = at_ns;
}

void uart8250::arrive_from_line() {
    rx_char c = line_.front();
    line_.pop_front();
    line_free_ns_ = line_arrival_ns_;
    // In loopback the receiver is cut off from the line: the byte uses up its time and is only
    // counted.
    if (loopback()) ++lost_in_loopback_;
    else receive(c.byte, c.errors, line_free_ns_);
    // Timed from the previous arrival, not from now, so a late catch-up adds no gap between bytes.
    if (!line_.empty()) line_arrival_ns_ += character_time_ns();
}

void uart8250::send_to_pc(uint8_t byte) { send_to_pc_with_errors(byte, 0); }

void uart8250::send_break() { send_to_pc_with_errors(0, UART_LSR_BREAK | UART_LSR_FRAMING); }

void uart8250::send_to_pc_with_errors(uint8_t byte, uint8_t lsr_error_bits) {
    // Only a byte for an idle line is timed here; those behind it get their time when the one
    // ahead lands.
    if (line_.empty()) line_arrival_ns_ = std::max(now_ns(), line_free_ns_) + character_time_ns();
    line_.push_back({byte, uint8_t(lsr_error_bits & CHAR_ERROR_BITS)});
    reschedule();
}

// ---- Transmitter ------------------------------------------------------------------

void uart8250::start_transmitter(uint64_t at_ns) {
    if (tsr_busy_ || tx_fifo_.empty()) return;
    tsr_ = tx_fifo_.front();
    tx_fifo_.pop_front();
    tsr_busy_ = true;
    tsr_done_ns_ = at_ns + character_time_ns();
    // THRE comes when the last queued byte moves to the shift register, one character time before
    // the transmitter is wholly empty.
    if (tx_fifo_.empty()) thre_pending_ = true;
}

void uart8250::finish_transmission() {
    uint8_t byte = uint8_t(tsr_ & word_mask());
    // Saved first, because start_transmitter overwrites tsr_ and tsr_done_ns_. Starting the next
    // byte at this end time sends them back to back.
    uint64_t done = tsr_done_ns_;
    tsr_busy_ = false;
    start_transmitter(done);
    if (loopback()) {
        receive(byte, 0, done);
    } else if (!(lcr_ & UART_LCR_BREAK) && peer_) {
        peer_->on_byte_from_pc(byte);
    }
}

// ---- Modem lines ------------------------------------------------------------------

void uart8250::update_modem_inputs() {
    // Loopback feeds the outputs back as inputs: RTS to CTS, DTR to DSR, OUT1 to RI, OUT2 to CD.
    bool loop = loopback();
    bool cts = loop ? (mcr_ & UART_MCR_RTS) != 0 : cts_in_;
    bool dsr = loop ? (mcr_ & UART_MCR_DTR) != 0 : dsr_in_;
    bool ri = loop ? (mcr_ & UART_MCR_OUT1) != 0 : ri_in_;
    bool cd = loop ? (mcr_ & UART_MCR_OUT2) != 0 : cd_in_;
    uint8_t lines = uint8_t((cts ? UART_MSR_CTS : 0) | (dsr ? UART_MSR_DSR : 0) |
                            (ri ? UART_MSR_RI : 0) | (cd ? UART_MSR_CD : 0));
    uint8_t changed = uint8_t(lines ^ msr_lines_);
    if (changed & UART_MSR_CTS) msr_deltas_ |= UART_MSR_DELTA_CTS;
    if (changed & UART_MSR_DSR) msr_deltas_ |= UART_MSR_DELTA_DSR;
    if (changed & UART_MSR_CD) msr_deltas_ |= UART_MSR_DELTA_CD;
    // RI is recorded only when it drops, unlike the other three, which record both directions.
    if ((msr_lines_ & UART_MSR_RI) && !ri) msr_deltas_ |= UART_MSR_TRAILING_RI;
    msr_lines_ = lines;
}

void uart8250::update_line_outputs() {
    bool loop = loopback();
    bool dtr = !loop && (mcr_ & UART_MCR_DTR);
    bool rts = !loop && (mcr_ & UART_MCR_RTS);
    bool brk = !loop && (lcr_ & UART_LCR_BREAK);
    bool lines_changed = dtr != line_dtr_ || rts != line_rts_;
    bool break_changed = brk != line_break_;
    // Stored before the peer is called, so that a peer asking dtr() or rts() from its callback
    // gets the new levels.
    line_dtr_ = dtr;
    line_rts_ = rts;
    line_break_ = brk;
    if (!peer_) return;
    if (lines_changed) peer_->on_pc_lines(dtr, rts);
    if (break_changed) peer_->on_pc_break(brk);
}

// In loopback these four only remember the level; it reaches MSR when loopback ends.
void uart8250::set_cts(bool on) { cts_in_ = on; update_modem_inputs(); update_irq(); }
void uart8250::set_dsr(bool on) { dsr_in_ = on; update_modem_inputs(); update_irq(); }
void uart8250::set_cd(bool on) { cd_in_ = on; update_modem_inputs(); update_irq(); }
void uart8250::set_ri(bool on) { ri_in_ = on; update_modem_inputs(); update_irq(); }

void uart8250::attach(line_peer* peer) {
    // Removed even when one peer replaces another, so the listener is not registered twice.
    if (peer_) remove_time_listener(&uart8250::on_time, this);
    peer_ = peer;
    if (!peer_) return;
    add_time_listener(&uart8250::on_time, this);
    peer_->on_pc_lines(line_dtr_, line_rts_);
}

void uart8250::on_time(void* self, uint64_t now) {
    uart8250* u = static_cast<uart8250*>(self);
    if (u->peer_) u->peer_->on_time(now);
}

// ---- Time ---------------------------------------------------------------------------

void uart8250::run_due() {
    uint64_t now = now_ns();
    // Replays deadlines in time order and works them out afresh each round, since one step can
    // create the next: three queued bytes at 9600 bit/s finish at about 1.04, 2.08 and 3.12 ms.
    for (;;) {
        uint64_t tx_at = tsr_busy_ ? tsr_done_ns_ : NEVER;
        uint64_t rx_at = line_.empty() ? NEVER : line_arrival_ns_;
        bool timeout_armed = fifo_on_ && !rx_fifo_.empty() && !timeout_pending_;
        uint64_t timeout_at =
            timeout_armed ? rx_activity_ns_ + TIMEOUT_CHARACTERS * character_time_ns() : NEVER;
        uint64_t first = std::min({tx_at, rx_at, timeout_at});
        if (first > now) break;
        // On a tie an arriving byte goes before the timeout and restarts its count.
        if (first == tx_at) finish_transmission();
        else if (first == rx_at) arrive_from_line();
        else timeout_pending_ = true;
        update_irq();
    }
}

void uart8250::reschedule() {
    uint64_t next = NEVER;
    if (tsr_busy_) next = std::min(next, tsr_done_ns_);
    if (!line_.empty()) next = std::min(next, line_arrival_ns_);
    if (fifo_on_ && !rx_fifo_.empty() && !timeout_pending_)
        next = std::min(next, rx_activity_ns_ + TIMEOUT_CHARACTERS * character_time_ns());
    if (next == NEVER) {
        if (event_id_) cancel_event(event_id_);
        event_id_ = 0;
        return;
    }
    // Rounded up: 1041666 ns books 1042 us. Rounded down, the event would come before the deadline
    // and find nothing due.
    uint64_t at_us = (next + NS_PER_US - 1) / NS_PER_US;
    if (event_id_ && at_us == event_at_us_) return;
    if (event_id_) cancel_event(event_id_);
    event_at_us_ = at_us;
    event_id_ = schedule_event_at_us(at_us, &uart8250::on_event, this);
}

void uart8250::on_event(void* self) {
    uart8250* u = static_cast<uart8250*>(self);
    // The event has fired, so its id is spent. Left set, reschedule could take it for one still
    // booked and book nothing.
    u->event_id_ = 0;
    u->run_due();
    u->reschedule();
}

} // namespace sim
