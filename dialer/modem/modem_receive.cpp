// Modem: taking received bytes off the line, showing them, and the
// read-ahead that replies are read from.
#include "dialer/modem/modem.h"

namespace {

constexpr uint16_t AHEAD_MASK = MODEM_READ_AHEAD_SIZE - 1;
// A full read-ahead lets this many of its oldest bytes go at once.
constexpr uint16_t AHEAD_DROP = MODEM_READ_AHEAD_SIZE / 4;

} // namespace

uint16_t Modem::take_waiting(bool poll) {
    uint16_t taken = 0;
    for (int16_t run_number = 0; run_number < 2; ++run_number) {
        if (ahead_count_ == MODEM_READ_AHEAD_SIZE) {
            ahead_start_ = uint16_t((ahead_start_ + AHEAD_DROP) & AHEAD_MASK);
            ahead_count_ = uint16_t(ahead_count_ - AHEAD_DROP);
        }
        const uint16_t at = uint16_t((ahead_start_ + ahead_count_) & AHEAD_MASK);
        uint16_t room = uint16_t(MODEM_READ_AHEAD_SIZE - ahead_count_);
        if (room > MODEM_READ_AHEAD_SIZE - at) room = uint16_t(MODEM_READ_AHEAD_SIZE - at);
        port->read_buffer(read_ahead_ + at, room);
        const uint16_t n = port->byte_count;
        if (n == 0) break;
        ahead_count_ = uint16_t(ahead_count_ + n);
        taken = uint16_t(taken + n);
        if (!poll) {
            show_received(read_ahead_ + at, n);
        } else {
            // The polls leave NUL bytes off the screen: each run between them
            // is one write.
            const char* run = read_ahead_ + at;
            const char* end = run + n;
            for (const char* p = run; p <= end; ++p) {
                if (p == end || *p == '\0') {
                    if (p > run) show_received(run, uint16_t(p - run));
                    run = p + 1;
                }
            }
        }
        if (n < room) break;
    }
    return taken;
}

int16_t Modem::next_byte(int32_t timeout) {
    if (ahead_count_ == 0) {
        ahead_start_ = 0;
        if (take_waiting(false) == 0) {
            // Nothing waits: the timed read waits for the first byte, and
            // whatever came with it is taken along.
            int16_t c = port->timed_read_char(timeout);
            if (c < 0) return c;
            read_ahead_[0] = char(c);
            ahead_count_ = 1;
            port->read_buffer(read_ahead_ + 1, MODEM_READ_AHEAD_SIZE - 1);
            ahead_count_ = uint16_t(ahead_count_ + port->byte_count);
            show_received(read_ahead_, ahead_count_);
        }
    }
    const uint8_t c = uint8_t(read_ahead_[ahead_start_]);
    ahead_start_ = uint16_t((ahead_start_ + 1) & AHEAD_MASK);
    --ahead_count_;
    return c;
}

void Modem::poll_line(bool keep) {
    if (!keep) {
        ahead_start_ = 0;
        ahead_count_ = 0;
    }
    take_waiting(true);
}
