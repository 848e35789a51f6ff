// PC8250 line settings: reading what the UART has, programming rate and
// framing with corrections of illegal values, and the break.
#include "dialer/platform/port_io.h"
#include "dialer/serial/clock_ms.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/uart_registers.h"
#include "rt/string.h"

namespace {

// Serves both directions: read_line_settings() looks up the letter for the bits, program_line()
// the bits for the letter.
struct parity_bits { char letter; uint8_t bits; };
constexpr parity_bits PARITIES[] = {
    {'N', UART_LCR_PARITY_NONE}, {'O', UART_LCR_PARITY_ODD}, {'E', UART_LCR_PARITY_EVEN},
    {'M', UART_LCR_PARITY_MARK}, {'S', UART_LCR_PARITY_SPACE},
};

} // namespace

void PC8250::read_line_settings()
{
    uint8_t lcr = reg_in(UART_LCR);
    uint16_t divisor;
    {
        // With DLAB set, the first two register offsets reach the divisor instead of the data and
        // interrupt-enable registers. An interrupt service running now would take a divisor byte
        // for a received one.
        platform::interrupt_guard no_interrupts;
        reg_out(UART_LCR, uint8_t(lcr | UART_LCR_DLAB));
        divisor = uint16_t(reg_in(UART_DLL) | (reg_in(UART_DLM) << 8));
        reg_out(UART_LCR, uint8_t(lcr & ~UART_LCR_DLAB));
    }
    // A zero divisor gives no rate, so it is recorded as -1, unknown, instead of being divided by.
    current.baud = divisor ? UART_BASE_RATE / divisor : -1;

    current.parity = 'N';
    uint8_t parity = uint8_t(lcr & UART_LCR_PARITY_MASK);
    for (const parity_bits& p : PARITIES)
        if (p.bits == parity && p.bits != UART_LCR_PARITY_NONE) current.parity = p.letter;

    // The two word bits count up from 5: a value of 3 means 8 bits.
    current.word_length = int16_t((lcr & UART_LCR_WORD_MASK) + 5);
    current.stop_bits = (lcr & UART_LCR_STOP_2) ? 2 : 1;

    uint8_t mcr = reg_in(UART_MCR);
    current.dtr = (mcr & UART_MCR_DTR) ? 1 : 0;
    current.rts = (mcr & UART_MCR_RTS) ? 1 : 0;
    // Flow control is not visible in these registers, so the three kinds start as unknown.
    current.xon_xoff = current.rts_cts = current.dtr_dsr = -1;
}

// An illegal value is replaced in current and programming goes on, so a negative result still
// leaves the UART set up. The last correction wins: a bad rate together with a bad parity returns
// RS_ILLEGAL_PARITY.
int16_t PC8250::program_line()
{
    int16_t result = 0;

    if (current.baud < 1 || current.baud > UART_BASE_RATE) {
        current.baud = 9600;
        result = RS_ILLEGAL_BAUD_RATE;
    }
    // The division drops the remainder. At a base rate of 115200, a request for 50000 gives
    // divisor 2, so current.baud becomes 57600 and the result RS_ILLEGAL_BAUD_RATE.
    uint16_t divisor = uint16_t(UART_BASE_RATE / current.baud);
    if (UART_BASE_RATE / divisor != current.baud) {
        current.baud = UART_BASE_RATE / divisor;     // the rate really obtained
        result = RS_ILLEGAL_BAUD_RATE;
    }

    uint8_t v = uint8_t(reg_in(UART_LCR) | UART_LCR_DLAB);
    {
        // Both divisor halves are written and DLAB is cleared before an interrupt can reach the
        // data register again.
        platform::interrupt_guard no_interrupts;
        reg_out(UART_LCR, v);
        reg_out(UART_DLL, uint8_t(divisor & 0xFF));
        reg_out(UART_DLM, uint8_t(divisor >> 8));
        reg_out(UART_LCR, uint8_t(v & ~UART_LCR_DLAB));
    }
    // The copy still has DLAB set; without this the final write would switch the divisor registers
    // back in.
    v = uint8_t(v & ~UART_LCR_DLAB);

    v = uint8_t(v & ~UART_LCR_PARITY_MASK);
    char letter = char(rt::toupper(uint8_t(current.parity)));
    const parity_bits* match = nullptr;
    for (const parity_bits& p : PARITIES)
        if (p.letter == letter) match = &p;
    if (match) {
        v = uint8_t(v | match->bits);
    } else {
        current.parity = 'N';
        result = RS_ILLEGAL_PARITY;
    }

    v = uint8_t(v & ~UART_LCR_WORD_MASK);
    if (current.word_length >= 5 && current.word_length <= 8) {
        v = uint8_t(v | (current.word_length - 5));
    } else {
        current.word_length = 8;
        v = uint8_t(v | UART_LCR_WORD_8);
        result = RS_ILLEGAL_WORD_LENGTH;
    }

    v = uint8_t(v & ~UART_LCR_STOP_2);
    if (current.stop_bits == 2) {
        v = uint8_t(v | UART_LCR_STOP_2);
    } else if (current.stop_bits != 1) {
        current.stop_bits = 1;
        result = RS_ILLEGAL_STOP_BITS;
    }

    reg_out(UART_LCR, v);     // the break bit keeps its value
    return result;
}

// Arguments of -1 keep the value in force, and the kept values are programmed again with the new
// ones. DTR, RTS and flow control are not touched.
int16_t PC8250::set_line(int32_t baud, int16_t parity, int16_t word_length, int16_t stop_bits)
{
    if (status < 0) return status;
    current.update(baud, parity, word_length, stop_bits, -1, -1, -1, -1, -1);
    return program_line();
}

// Waits in place for the whole break, calling idle() on each pass. With ms at 0 or below the bit
// is set and cleared again without a pass.
int16_t PC8250::send_break(int32_t ms)
{
    if (status < 0) return status;
    ms_stopwatch watch;
    uint8_t v = reg_in(UART_LCR);
    reg_out(UART_LCR, uint8_t(v | UART_LCR_BREAK));
    while (watch.elapsed() < ms) idle();
    reg_out(UART_LCR, uint8_t(v & ~UART_LCR_BREAK));
    return 0;
}
