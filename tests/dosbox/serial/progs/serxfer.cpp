// SERXFER rate mode [count [trigger]]
// Moves count bytes (default 65536) over COM1 through a PC8250 and checks
// every one. The far side is a test peer on DOSBox's nullmodem. trigger (1,
// 4, 8 or 14) sets a 16550's receive trigger level after the port opened,
// as another program driving the port may.
//   DUPLEX  receive and send at the same time
//   RX      receive only
//   TX      send only
//   CTS     send with RTS/CTS flow control on; the peer holds CTS
//   WAIT    no transfer: one timed_read_char with a timeout of count ms,
//           its result and elapsed_ms shown (a wait across midnight)
// Both sides generate the same byte sequences (see next_byte), so the
// receiver checks each byte against its position. Each pass takes all that
// was received, then queues at most one piece to send: the program costs
// little beside the driver, whose speed it measures. Before moving data the
// program sends "READY\r\n" and the peer starts only then.
// Prints key=value lines; exit code 0 when every byte arrived intact and
// every byte was sent, 1 otherwise, 2 when the port did not open.
#include "dialer/platform/port_io.h"
#include "dialer/serial/clock_ms.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/uart_registers.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

namespace {

// The byte sequences: an LCG per direction, high bits taken.
constexpr uint32_t SEED_TO_PC = 1;
constexpr uint32_t SEED_FROM_PC = 2;
uint8_t next_byte(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return uint8_t(*state >> 16);
}

// Receive ends after this long without a byte.
constexpr int32_t RX_SILENCE_MS = 3000;
constexpr int32_t RX_START_MS = 15000;
constexpr int32_t TX_LIMIT_MS = 240000;
// Received bytes taken per read, and passes between two clock readings.
constexpr uint16_t RX_PIECE = 256;
constexpr uint16_t CLOCK_PASSES = 64;
// After the last byte left the ring: time for it to leave the UART and for
// DOSBox's nullmodem to pass on what it gathers, before the program ends.
constexpr int32_t LINGER_MS = 1000;

struct receiver {
    uint32_t state = SEED_TO_PC;
    uint32_t received = 0, errors = 0;
    int32_t first_error = -1;
    int32_t first_ms = 0, last_ms = 0;

    void take(const char* buf, uint16_t n)
    {
        for (uint16_t i = 0; i < n; ++i, ++received) {
            if (uint8_t(buf[i]) != next_byte(&state)) {
                if (first_error < 0) first_error = int32_t(received);
                ++errors;
            }
        }
    }
};

// Queues one piece per pass at most, so that receiving, done first in each
// pass, is never held up by filling the transmit ring.
struct sender {
    uint32_t state = SEED_FROM_PC;
    uint32_t queued = 0;
    char chunk[64];
    uint16_t chunk_len = 0, chunk_pos = 0;
    int32_t first_ms = 0, done_ms = 0;

    // True when all count bytes are queued.
    bool feed(PC8250& port, uint32_t count)
    {
        if (chunk_pos == chunk_len) {
            chunk_len = uint16_t(count - queued < sizeof chunk ? count - queued : sizeof chunk);
            for (uint16_t i = 0; i < chunk_len; ++i) chunk[i] = char(next_byte(&state));
            chunk_pos = 0;
        }
        if (queued == 0) first_ms = clock_ms();
        port.write_buffer(chunk + chunk_pos, uint16_t(chunk_len - chunk_pos));
        chunk_pos = uint16_t(chunk_pos + port.byte_count);
        queued += port.byte_count;
        return queued >= count;
    }
};

bool drained(PC8250& port) { return port.tx_used() == 0 && !port.isr->tx_running; }

// Waits until the transmitter has nothing left, up to limit ms.
bool wait_drained(PC8250& port, int32_t limit)
{
    int32_t start = clock_ms();
    while (!drained(port))
        if (clock_elapsed_ms(start) > limit) return false;
    return true;
}

// FCR's trigger bits for a level, or -1.
int16_t trigger_bits(long level)
{
    switch (level) {
    case 1: return UART_FCR_TRIGGER_1;
    case 4: return UART_FCR_TRIGGER_4;
    case 8: return UART_FCR_TRIGGER_8;
    case 14: return UART_FCR_TRIGGER_14;
    default: return -1;
    }
}

// Bytes per second; bytes * 1000 stays within 32 bits for the counts used here.
long rate_of(uint32_t bytes, int32_t ms) { return ms > 0 ? long(bytes * 1000u / uint32_t(ms)) : 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        rt::puts("usage: SERXFER rate DUPLEX|RX|TX|CTS|WAIT [count [trigger]]");
        return 2;
    }
    const long rate = rt::atol(argv[1]);
    const char* mode = argv[2];
    const uint32_t count = argc > 3 ? uint32_t(rt::atol(argv[3])) : 65536u;
    const bool rx_on = !rt::stricmp(mode, "DUPLEX") || !rt::stricmp(mode, "RX");
    const bool tx_on = !rt::stricmp(mode, "DUPLEX") || !rt::stricmp(mode, "TX") || !rt::stricmp(mode, "CTS");
    const bool cts_mode = !rt::stricmp(mode, "CTS");

    PC8250 port(0, rate, 'N', 8, 1, 1, 1, 0, 0, 0);
    if (port.status < 0) {
        rt::printf("open=%d %s\n", port.status, port.error_text(port.status));
        return 2;
    }
    rt::printf("rate=%ld uart=%s fifo=%d\n", long(port.current.baud),
               port.isr->uart_type == UART_TYPE_16550 ? "16550" : "8250", port.fifo_setting);
    if (argc > 4) {
        int16_t bits = trigger_bits(rt::atol(argv[4]));
        if (bits < 0 || port.isr->uart_type != UART_TYPE_16550) {
            rt::puts("trigger: 1, 4, 8 or 14, on a 16550");
            return 2;
        }
        platform::outb(uint16_t(port.isr->base + UART_FCR), uint8_t(UART_FCR_ENABLE | bits));
        rt::printf("trigger=%s\n", argv[4]);
    }

    if (!rt::stricmp(mode, "WAIT")) {
        int16_t r = port.timed_read_char(int32_t(count));
        rt::printf("wait_result=%d elapsed_ms=%ld clock_ms=%ld\n", r, long(port.elapsed_ms),
                   long(clock_ms()));
        return r == RS_TIMEOUT ? 0 : 1;
    }

    port.flush_rx();
    port.timed_write("READY\r\n", 0, 2000, nullptr);
    wait_drained(port, 2000);
    if (cts_mode) {
        port.rts_cts(1);
        rt::printf("blocked_at_start=%u\n", unsigned(port.isr->blocked));
    }

    receiver rx;
    sender tx;
    bool tx_all_queued = !tx_on, tx_done = !tx_on, rx_done = !rx_on;
    const int32_t start = clock_ms();
    // The clock is a DOS call: it is read when something starts or ends, and
    // otherwise once every CLOCK_PASSES passes for the time limits.
    int32_t last_seen_ms = start;
    bool seen_since_check = false;
    char buf[RX_PIECE + 1];
    for (uint16_t pass = 1; !(rx_done && tx_done); ++pass) {
        if (!rx_done) {
            while (port.read_buffer(buf, RX_PIECE), port.byte_count > 0) {
                if (rx.received == 0) rx.first_ms = clock_ms();
                rx.take(buf, port.byte_count);
                seen_since_check = true;
            }
            if (rx.received >= count) {
                rx_done = true;
                rx.last_ms = clock_ms();
            }
        }
        if (!tx_all_queued) tx_all_queued = tx.feed(port, count);
        if (tx_all_queued && !tx_done && drained(port)) {
            tx_done = true;
            tx.done_ms = clock_ms();
        }
        if (pass % CLOCK_PASSES != 0) continue;
        const int32_t now = clock_ms();
        if (!tx_done && clock_elapsed_ms(start) > TX_LIMIT_MS) break;
        if (!rx_done) {
            if (seen_since_check) {
                last_seen_ms = rx.last_ms = now;
                seen_since_check = false;
            } else if (clock_elapsed_ms(last_seen_ms) > (rx.received ? RX_SILENCE_MS : RX_START_MS)) {
                rx_done = true;
            }
        }
    }

    const int32_t linger_start = clock_ms();
    while (clock_elapsed_ms(linger_start) < LINGER_MS) {}

    bool ok = true;
    if (rx_on) {
        int32_t ms = rx.last_ms - rx.first_ms;
        if (ms < 0) ms += MS_PER_DAY;
        uint32_t lost = count > rx.received ? count - rx.received : 0;
        rt::printf("rx_bytes=%lu rx_lost=%lu rx_errors=%lu rx_first_error=%ld rx_ms=%ld rx_bytes_per_s=%ld\n",
                   (unsigned long)rx.received, (unsigned long)lost, (unsigned long)rx.errors,
                   long(rx.first_error), long(ms), rate_of(rx.received, ms));
        rt::printf("rx_overflow=%d overrun=%d rx_interrupts=%u\n", port.rx_overflow(0),
                   port.overrun_error(0), unsigned(port.isr->rx_interrupts));
        ok = ok && rx.received == count && rx.errors == 0 && lost == 0;
    }
    if (tx_on) {
        int32_t ms = tx.done_ms - tx.first_ms;
        if (ms < 0) ms += MS_PER_DAY;
        rt::printf("tx_bytes=%lu tx_done=%d tx_ms=%ld tx_bytes_per_s=%ld tx_interrupts=%u\n",
                   (unsigned long)tx.queued, tx_done ? 1 : 0, long(ms), rate_of(tx.queued, ms),
                   unsigned(port.isr->tx_interrupts));
        ok = ok && tx_done && tx.queued == count;
    }
    char line[RS232::DUMP_LINE_SIZE];
    for (int16_t n = 0; n < port.dump_lines; ++n)
        if (port.dump(line, n) == 0) rt::printf("dump: %s\n", line);
    rt::printf("result=%s\n", ok ? "OK" : "FAIL");
    return ok ? 0 : 1;
}
