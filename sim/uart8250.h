// An 8250-family UART as a PC's serial adapter wires it: the registers at
// base .. base + 7, the interrupt output gated by OUT2 onto one IRQ line,
// and the RS232 side offered to a far-side device as a sim::serial_line.
//
// Behaviour modelled (the real chips', not any emulator's):
// - Interrupt identification in the chips' priority order: line status,
//   then received data or character time-out, then transmitter empty, then
//   modem status. Reading IIR clears a transmitter-empty interrupt it
//   reports; so does writing THR. Setting IER's THRE bit while THR is empty
//   raises that interrupt at once.
// - Transmission takes the character time of the divisor and framing. THR
//   (or the 16-byte transmit FIFO) feeds the shift register, which takes a
//   byte at once when idle; the peer gets the byte when its stop bit has
//   gone. Bytes shifted out while the break bit is set are lost.
// - Reception: bytes the peer sends arrive one character time apart. A full
//   RBR (8250/16450, or a 16550 with FIFO off) is overwritten and OE set; a
//   full receive FIFO drops the new byte and sets OE. In FIFO mode the
//   received-data interrupt comes at the trigger level (1, 4, 8, 14) and the
//   character time-out after four character times without a byte received
//   or read while data sits in the FIFO; reading RBR clears it.
// - LSR: DR, OE, PE, FE, BI (latched until LSR is read; in FIFO mode a
//   byte's PE/FE/BI show when it reaches the top), THRE, TEMT, and the FIFO
//   error bit while an errored byte is in the FIFO. Some chips (TI's
//   TL16C750E, TL16C752B) show in FIFO mode only the PE/FE/BI of the byte
//   at the top: reading it without reading LSR first loses them
//   (show_errors_of_top_byte_only).
// - MSR: CTS, DSR, RI, CD with the delta bits DCTS, DDSR, TERI, DDCD, which
//   clear when MSR is read.
// - MCR: DTR, RTS, OUT1, OUT2, loopback. In loopback DTR->DSR, RTS->CTS,
//   OUT1->RI, OUT2->CD and TX->RX; the line sees DTR, RTS off, no data and
//   no break, bytes from the peer are lost, and (as on a PC, whose OUT2 pin
//   is forced inactive) no interrupt reaches the IRQ line.
// - FCR on a 16550: FIFO enable (changing it empties both FIFOs), receive
//   and transmit FIFO reset, trigger level; ignored while the enable bit is
//   0, and on an 8250/16450. IIR bits 7-6 read 11 with the FIFO on on a
//   16550A, 10 on the 16550 whose FIFO does not work reliably.
// - Divisor 0 counts as 65536, as the chip's counter does.
// - Starts as a BIOS leaves a port: 9600 bit/s (divisor 12), 8N1, IER 0,
//   MCR 0, FIFO off; the modem inputs off until the peer sets them.
#pragma once
#include <stdint.h>
#include <deque>
#include "sim/port_bus.h"
#include "sim/serial_line.h"

namespace sim {

enum class uart_chip : uint8_t {
    I8250,      // no FIFO, no scratch register
    NS16450,    // no FIFO
    NS16550,    // FIFO reported as unusable (IIR bits 7-6 = 10)
    NS16550A,   // working FIFO
};

class uart8250 final : public serial_line, public port_device {
public:
    // irq -1: the interrupt output is not wired to any line.
    uart8250(uint16_t base, int16_t irq, uart_chip chip);
    ~uart8250() override;
    uart8250(const uart8250&) = delete;
    uart8250& operator=(const uart8250&) = delete;

    // serial_line: the far side.
    void attach(line_peer* peer) override;
    void send_to_pc(uint8_t byte) override;
    void set_cts(bool on) override;
    void set_dsr(bool on) override;
    void set_cd(bool on) override;
    void set_ri(bool on) override;
    void send_break() override;
    bool dtr() const override;
    bool rts() const override;
    uint32_t bits_per_second() const override;
    uint16_t bytes_waiting_to_pc() const override;

    // A byte that arrives with a parity and/or framing error (LSR bits
    // UART_LSR_PARITY, UART_LSR_FRAMING).
    void send_to_pc_with_errors(uint8_t byte, uint8_t lsr_error_bits);

    // In FIFO mode, LSR's PE, FE and BI belong to the byte at the top only
    // and go when it is read, whether LSR was read meanwhile or not.
    void show_errors_of_top_byte_only(bool on) { top_errors_only_ = on; }

    // port_device
    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;

    // Inspection, with none of the side effects of a register read.
    uint16_t base() const { return base_; }
    int16_t irq() const { return irq_; }
    uart_chip chip() const { return chip_; }
    uint16_t divisor() const { return divisor_; }
    uint8_t lcr() const { return lcr_; }
    uint8_t mcr() const { return mcr_; }
    uint8_t ier() const { return ier_; }
    bool fifo_enabled() const { return fifo_on_; }
    uint8_t rx_trigger_level() const { return trigger_; }
    uint16_t rx_level() const { return uint16_t(rx_fifo_.size()); }
    uint16_t tx_level() const { return uint16_t(tx_fifo_.size() + (tsr_busy_ ? 1 : 0)); }
    uint8_t interrupt_identification() const;   // what IIR would read
    bool irq_output() const { return irq_out_; } // what the board drives onto its IRQ line
    bool break_on_line() const;
    uint64_t character_time_ns() const;
    uint32_t bytes_lost_in_loopback() const { return lost_in_loopback_; }

private:
    struct rx_char { uint8_t byte; uint8_t errors; };

    uint64_t now_ns() const;
    uint8_t word_mask() const;
    bool loopback() const;
    bool fifo_capable() const;
    uint16_t rx_capacity() const;
    bool rx_data_available() const;

    uint8_t read_rbr();
    uint8_t read_lsr();
    uint8_t read_msr();
    uint8_t read_iir();
    void write_thr(uint8_t value);
    void write_ier(uint8_t value);
    void write_fcr(uint8_t value);
    void write_lcr(uint8_t value);
    void write_mcr(uint8_t value);

    void receive(uint8_t byte, uint8_t errors, uint64_t at_ns);
    void latch_top_errors();
    void clear_rx_fifo();
    void clear_tx_fifo();
    void start_transmitter(uint64_t at_ns);
    void finish_transmission();
    void arrive_from_line();
    void update_modem_inputs();
    void update_line_outputs();
    void update_irq();

    // Runs whatever fell due, then books the next moment with the clock.
    void run_due();
    void reschedule();
    static void on_event(void* self);
    static void on_time(void* self, uint64_t now_us);

    uint16_t base_;
    int16_t irq_;
    uart_chip chip_;
    line_peer* peer_ = nullptr;

    uint8_t ier_ = 0;
    uint8_t lcr_;
    uint8_t mcr_ = 0;
    uint8_t scr_ = 0;
    uint16_t divisor_;
    bool fifo_on_ = false;
    uint8_t trigger_ = 1;

    // Receiver: the RBR (capacity 1) or the receive FIFO.
    std::deque<rx_char> rx_fifo_;
    uint8_t last_rbr_ = 0;
    uint8_t lsr_errors_ = 0;        // OE, PE, FE, BI until LSR is read
    bool top_errors_only_ = false;
    bool timeout_pending_ = false;
    uint64_t rx_activity_ns_ = 0;   // last byte received or read

    // Transmitter: THR (capacity 1) or the transmit FIFO, and the shift register.
    std::deque<uint8_t> tx_fifo_;
    bool tsr_busy_ = false;
    uint8_t tsr_ = 0;
    uint64_t tsr_done_ns_ = 0;
    bool thre_pending_ = false;

    // The line from the peer: bytes sent but not yet arrived.
    std::deque<rx_char> line_;
    uint64_t line_arrival_ns_ = 0;  // of line_.front()
    uint64_t line_free_ns_ = 0;     // end of the last byte's stop bit
    uint32_t lost_in_loopback_ = 0;

    bool cts_in_ = false, dsr_in_ = false, cd_in_ = false, ri_in_ = false;
    uint8_t msr_lines_ = 0;         // CTS, DSR, RI, CD as the chip sees them
    uint8_t msr_deltas_ = 0;
    bool line_dtr_ = false, line_rts_ = false, line_break_ = false;  // as the peer was told

    bool irq_out_ = false;
    uint32_t event_id_ = 0;
    uint64_t event_at_us_ = 0;
};

} // namespace sim
