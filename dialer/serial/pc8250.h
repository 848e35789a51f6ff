// PC8250: the interrupt-driven driver for an 8250 / 16550 UART, the one
// concrete RS232 port. Construction finds the UART, remembers the line
// configuration it found, programs the requested one and hooks the IRQ;
// destruction puts the rate, framing, DTR and RTS back and unhooks.
#pragma once
#include <stdint.h>
#include "dialer/serial/isr_data_block.h"
#include "dialer/serial/rs232.h"

// Replaces the built-in IRQ hooking when given to the constructor; the
// driver then never touches the interrupt controller or the vectors.
class isr_installer {
public:
    virtual int16_t install(int16_t port, isr_data_block* data) = 0;   // negative: failure
    virtual void remove(int16_t port) = 0;
protected:
    ~isr_installer() = default;
};

// Arguments of the constructor that mean "keep what the UART has" or "default".
constexpr char PC8250_KEEP_PARITY = char(255);
constexpr int16_t PC8250_KEEP = -1;
constexpr uint16_t PC8250_DEFAULT_BASE = 0;
constexpr int16_t PC8250_DEFAULT_IRQ = -1;

class PC8250 : public RS232 {
public:
    // port 0 = COM1. baud, word_length, stop_bits, dtr, rts -1 = keep;
    // parity 255 = keep; the flow-control kinds 1 on, 0 off, -1 untouched
    // (off). base 0 and irq -1 take the defaults of the port. Failure shows
    // only in status.
    PC8250(int16_t port, int32_t baud, char parity, int16_t word_length, int16_t stop_bits,
           int16_t dtr, int16_t rts, int16_t xon_xoff, int16_t rts_cts, int16_t dtr_dsr,
           isr_installer* installer = nullptr, uint16_t base = PC8250_DEFAULT_BASE,
           int16_t irq = PC8250_DEFAULT_IRQ);
    ~PC8250() override;

    int16_t read_buffer(char* buf, uint16_t n) override;
    int16_t write_buffer(const char* data, uint16_t n) override;
    int16_t get_char() override;
    int16_t put_char(int16_t c) override;
    int16_t set_line(int32_t baud, int16_t parity, int16_t word_length, int16_t stop_bits) override;
    int16_t tx_free() override;
    int16_t rx_used() override;
    int16_t carrier() override;
    int16_t ring_indicator() override;
    int16_t cts() override;
    int16_t dsr() override;
    int16_t parity_error(int16_t clear) override;
    int16_t break_detect(int16_t clear) override;
    int16_t framing_error(int16_t clear) override;
    int16_t overrun_error(int16_t clear) override;
    int16_t send_break(int32_t ms) override;
    int16_t rx_overflow(int16_t clear) override;
    int16_t xon_xoff(int16_t mode) override;
    int16_t rts_cts(int16_t mode) override;
    int16_t dtr_dsr(int16_t mode) override;
    int16_t dtr(int16_t mode) override;
    int16_t rts(int16_t mode) override;
    int16_t rx_free() override;
    int16_t tx_used() override;
    int16_t flush_rx() override;
    int16_t flush_tx() override;
    const char* error_text(int16_t code) override;
    int16_t dump(char* line, int16_t n) override;

    // Copies up to n received bytes without removing them; buf holds n + 1.
    virtual int16_t peek(char* buf, int16_t n);

    // The close leaves DTR and RTS raised, all else put back as found: a
    // call that is up outlives the program.
    void keep_line_raised() { line_kept = true; }

    isr_data_block* isr = nullptr;
    int16_t irq = -1;
    int16_t base_dump_lines = 0;
    int16_t fifo_setting = 0;      // receive FIFO trigger level: 14 on a 16550
    isr_installer* installer = nullptr;

private:
    // What the UART held before the port was opened, put back at the close:
    // the interrupt enables, OUT1, OUT2 and loopback, and whether the FIFO was on.
    uint8_t found_ier = 0;
    uint8_t found_mcr = 0;
    bool found_fifo_on = false;
    bool line_kept = false;

    void select_resources(uint16_t base_arg, int16_t irq_arg);
    void detect_uart();
    void read_line_settings();
    int16_t program_line();
    void release_rx_flow();
    int16_t switch_line_flow(uint16_t kind, int16_t mode);
    int16_t set_line_level(uint16_t kind, uint8_t mcr_bit, int16_t* level, int16_t mode);
    int16_t line_status_flag(uint8_t bit, int16_t clear);
    uint8_t reg_in(uint8_t offset) const;
    void reg_out(uint8_t offset, uint8_t value) const;
};
