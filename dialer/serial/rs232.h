// RS232: the abstract serial port. Everything above the port reaches the line
// only through these operations. The virtual operations never wait (except
// send_break); the timed operations wrap them in a wait measured on clock_ms
// that calls idle() on every pass.
#pragma once
#include <stdint.h>

// Result codes. Every port operation returns int16; negative values are these.
constexpr int16_t RS_OK = 0;
constexpr int16_t RS_HANDSHAKE_LINE_IN_USE = -85;
constexpr int16_t RS_NO_XON_XOFF = -86;
constexpr int16_t RS_NO_DTR_DSR = -87;
constexpr int16_t RS_NO_RTS_CTS = -88;
constexpr int16_t RS_NO_RTS_CONTROL = -89;
constexpr int16_t RS_NO_DTR_CONTROL = -90;
constexpr int16_t RS_NO_TERMINATOR = -91;
constexpr int16_t RS_NO_MODEM_RESPONSE = -92;
constexpr int16_t RS_ILLEGAL_LINE_NUMBER = -93;
constexpr int16_t RS_ILLEGAL_STOP_BITS = -94;
constexpr int16_t RS_ILLEGAL_WORD_LENGTH = -95;
constexpr int16_t RS_ILLEGAL_PARITY = -96;
constexpr int16_t RS_ILLEGAL_BAUD_RATE = -97;
constexpr int16_t RS_TIMEOUT = -98;
constexpr int16_t RS_NOT_SUPPORTED = -99;
constexpr int16_t RS_WARNING = -100;
constexpr int16_t RS_UART_NOT_FOUND = -194;
constexpr int16_t RS_NO_MEMORY = -195;
constexpr int16_t RS_ILLEGAL_IRQ = -196;
constexpr int16_t RS_PORT_IN_USE = -197;
constexpr int16_t RS_PORT_NOT_FOUND = -198;
constexpr int16_t RS_IRQ_IN_USE = -199;
constexpr int16_t RS_ERROR = -200;

// Timeout argument of the timed operations: wait without limit.
constexpr int32_t RS_FOREVER = -1;

// One complete line configuration. -1 in a field means unknown, or (dtr,
// rts) that the line belongs to flow control.
struct port_settings {
    int32_t baud;
    char parity;          // 'N', 'E', 'O', 'M' or 'S'
    int16_t word_length;  // 5 to 8
    int16_t stop_bits;    // 1 or 2
    int16_t dtr;          // 1 raised, 0 dropped
    int16_t rts;
    int16_t xon_xoff;     // 1 on, 0 off
    int16_t rts_cts;
    int16_t dtr_dsr;

    // Overwrites each field whose argument is not -1; parity is upper-cased.
    void update(int32_t baud, int16_t parity, int16_t word_length, int16_t stop_bits,
                int16_t dtr, int16_t rts, int16_t xon_xoff, int16_t rts_cts, int16_t dtr_dsr);
};

class RS232 {
public:
    // Virtual operations, in slot order.
    virtual int16_t read_buffer(char* buf, uint16_t n) = 0;          // buf holds n + 1
    virtual int16_t write_buffer(const char* data, uint16_t n) = 0;
    virtual int16_t get_char() = 0;
    virtual int16_t put_char(int16_t c) = 0;
    virtual int16_t set_line(int32_t baud, int16_t parity, int16_t word_length, int16_t stop_bits) = 0;
    virtual int16_t tx_free() = 0;
    virtual int16_t rx_used() = 0;
    virtual int16_t carrier() = 0;
    virtual int16_t ring_indicator() = 0;
    virtual int16_t cts() = 0;
    virtual int16_t dsr() = 0;
    virtual int16_t parity_error(int16_t clear) = 0;
    virtual int16_t break_detect(int16_t clear) = 0;
    virtual int16_t framing_error(int16_t clear) = 0;
    virtual int16_t overrun_error(int16_t clear) = 0;
    virtual ~RS232();
    virtual int16_t send_break(int32_t ms);
    virtual int16_t rx_overflow(int16_t clear);
    virtual int16_t xon_xoff(int16_t mode);
    virtual int16_t rts_cts(int16_t mode);
    virtual int16_t dtr_dsr(int16_t mode);
    virtual int16_t dtr(int16_t mode);
    virtual int16_t rts(int16_t mode);
    virtual int16_t peek_buffer(char* buf, uint16_t n);
    virtual int16_t rx_free();
    virtual int16_t tx_used();
    virtual int16_t flush_rx();
    virtual int16_t flush_tx();
    virtual const char* error_text(int16_t code);
    virtual int16_t idle();
    virtual int16_t dump(char* line, int16_t n);                     // null line: line count

    // Timed operations. timeout in ms: RS_FOREVER waits without limit, 0 or
    // any other negative value makes a single attempt.
    int16_t timed_read_char(int32_t timeout);
    int16_t timed_write_char(int16_t c, int32_t timeout);
    int16_t timed_write(const char* data, uint16_t n, int32_t timeout, const char* suffix = nullptr);
    int16_t timed_read(char* buf, uint16_t n, int32_t timeout);
    int16_t timed_read_until(char* buf, uint16_t max, int32_t timeout, const char* terminator);
    int16_t peek_char();

    int16_t port = 0;            // 0 = COM1
    port_settings saved{};       // found on the hardware when opened; put back when closed
    port_settings current{};     // in force
    int16_t status = 0;          // 0, or the error that stopped construction
    int16_t dump_lines = 0;
    uint16_t byte_count = 0;     // bytes moved by the latest transfer
    int32_t elapsed_ms = 0;      // duration of the latest timed operation

    // Size of the line buffer dump() is given; every line fits.
    static constexpr int16_t DUMP_LINE_SIZE = 80;

protected:
    RS232() = default;
    RS232(const RS232&) = delete;
    RS232& operator=(const RS232&) = delete;
};
