// RS232 base bodies: defaults of the optional operations, the error texts and
// the four base dump lines.
#include "dialer/serial/rs232.h"
#include "rt/stdio.h"

// Being virtual, it lets a port deleted through an RS232 pointer run the driver's own close.
RS232::~RS232() = default;

// A driver overrides what its hardware can do; for the rest the caller gets this code back, and
// status stays as it was.
int16_t RS232::send_break(int32_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::rx_overflow(int16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::xon_xoff(int16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::rts_cts(int16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::dtr_dsr(int16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::dtr(int16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::rts(int16_t) { return RS_NOT_SUPPORTED; }
// PC8250 does not override this one: its look-ahead is peek(), so a call through RS232 ends here.
int16_t RS232::peek_buffer(char*, uint16_t) { return RS_NOT_SUPPORTED; }
int16_t RS232::rx_free() { return RS_NOT_SUPPORTED; }
int16_t RS232::tx_used() { return RS_NOT_SUPPORTED; }
int16_t RS232::flush_tx() { return RS_NOT_SUPPORTED; }
// Hook for work to be done during a wait; the default does nothing.
int16_t RS232::idle() { return 0; }

// Reads and discards until a pass moves no bytes: 70 waiting bytes take reads of 32, 32, 6 and 0.
// The result of read_buffer() is ignored, because a short read is normal here.
int16_t RS232::flush_rx()
{
    constexpr uint16_t SCRATCH = 32;
    // One byte more than is asked for, as read_buffer() adds a terminating zero.
    char scratch[SCRATCH + 1];
    do {
        // Tested before each read: on a failed port read_buffer() may leave byte_count unchanged,
        // and the loop would not end.
        if (status != 0) return status;
        read_buffer(scratch, SCRATCH);
    } while (byte_count != 0);
    return 0;
}

const char* RS232::error_text(int16_t code)
{
    switch (code) {
    case RS_OK: return "Success";
    case RS_NO_XON_XOFF: return "XON/XOFF handshaking not supported";
    case RS_NO_DTR_DSR: return "DTR/DSR handshaking not supported";
    case RS_NO_RTS_CTS: return "RTS/CTS handshaking not supported";
    case RS_NO_RTS_CONTROL: return "RTS control not supported";
    case RS_NO_DTR_CONTROL: return "DTR control not supported";
    case RS_NO_TERMINATOR: return "No terminator";
    case RS_NO_MODEM_RESPONSE: return "No modem response";
    case RS_ILLEGAL_LINE_NUMBER: return "Illegal line number";
    case RS_ILLEGAL_STOP_BITS: return "Illegal stop bits";
    case RS_ILLEGAL_WORD_LENGTH: return "Illegal word length";
    case RS_ILLEGAL_PARITY: return "Illegal parity setting";
    case RS_ILLEGAL_BAUD_RATE: return "Illegal baud rate";
    case RS_TIMEOUT: return "Timeout";
    case RS_NOT_SUPPORTED: return "Function not supported";
    case RS_WARNING: return "General Warning";
    case RS_NO_MEMORY: return "Memory allocation error";
    case RS_ILLEGAL_IRQ: return "Illegal IRQ";
    case RS_PORT_IN_USE: return "Port in use";
    case RS_PORT_NOT_FOUND: return "Port not found";
    case RS_IRQ_IN_USE: return "IRQ line in use";
    case RS_ERROR: return "General Error";
    default: return "???";
    }
}

// Must match the cases below; a driver numbers its own lines from here on.
static constexpr int16_t BASE_DUMP_LINES = 4;

int16_t RS232::dump(char* line, int16_t n)
{
    if (!line) return BASE_DUMP_LINES;
    const port_settings& s = n == 2 ? saved : current;
    switch (n) {
    case 0:
        // The call to error_text() is virtual, so a driver's own codes are named too; the text is
        // cut at 35 characters to fit the line.
        rt::snprintf(line, DUMP_LINE_SIZE, "Base class: RS232  COM%-2d  Status: %-35.35s",
                     port + 1, error_text(status));
        return 0;
    case 1:
        // On a failed port tx_free() and rx_used() return a negative code. The 16-bit cast keeps
        // that within five digits: -198 prints as 65338.
        rt::snprintf(line, DUMP_LINE_SIZE,
                     "Byte count: %5u  Elapsed time: %9ld  TX Free: %5u  RX Used: %5u",
                     unsigned(byte_count), long(elapsed_ms), unsigned(uint16_t(tx_free())),
                     unsigned(uint16_t(rx_used())));
        return 0;
    case 2:
        rt::snprintf(line, DUMP_LINE_SIZE,
                     "Saved port: %6ld,%c,%2d,%2d  DTR,RTS: %2d,%2d  XON/OFF,RTS/CTS,DTR/DSR: %2d,%2d,%2d",
                     long(s.baud), s.parity, s.word_length, s.stop_bits, s.dtr, s.rts, s.xon_xoff,
                     s.rts_cts, s.dtr_dsr);
        return 0;
    case 3:
        rt::snprintf(line, DUMP_LINE_SIZE,
                     "Current port: %6ld,%c,%1d,%1d  DTR,RTS: %2d,%2d  XON/OFF,RTS/CTS,DTR/DSR: %2d,%2d,%2d",
                     long(s.baud), s.parity, s.word_length, s.stop_bits, s.dtr, s.rts, s.xon_xoff,
                     s.rts_cts, s.dtr_dsr);
        return 0;
    default:
        return RS_ILLEGAL_LINE_NUMBER;
    }
}
