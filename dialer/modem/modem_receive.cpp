// Modem: taking received bytes off the line, the read-ahead that replies
// are read from, and showing them.
#include "dialer/modem/modem.h"

namespace {

constexpr uint16_t AHEAD_MASK = MODEM_READ_AHEAD_SIZE - 1;
// A full read-ahead lets this many of its oldest bytes go at once.
constexpr uint16_t AHEAD_DROP = MODEM_READ_AHEAD_SIZE / 4;

uint16_t ring_at(uint16_t i) { return uint16_t(i & AHEAD_MASK); }

} // namespace

void Modem::show_ring(uint16_t at, uint16_t n, bool leave_out_nuls) {
    while (n > 0) {
        uint16_t run = uint16_t(MODEM_READ_AHEAD_SIZE - at);
        if (run > n) run = n;
        const char* p = read_ahead_ + at;
        if (!leave_out_nuls) {
            show_received(p, run);
        } else {
            const char* from = p;
            for (const char* end = p + run; p <= end; ++p) {
                if (p == end || *p == '\0') {
                    if (p > from) show_received(from, uint16_t(p - from));
                    from = p + 1;
                }
            }
        }
        n = uint16_t(n - run);
        at = 0;
    }
}

uint16_t Modem::take_waiting() {
    uint16_t taken = 0;
    for (int16_t run_number = 0; run_number < 2; ++run_number) {
        uint16_t used = uint16_t(ahead_count_ + consumed_unshown_);
        if (used == MODEM_READ_AHEAD_SIZE && ahead_shown_ >= AHEAD_DROP) {
            // Full of bytes already shown that no read wanted: the oldest go.
            ahead_start_ = ring_at(uint16_t(ahead_start_ + AHEAD_DROP));
            ahead_count_ = uint16_t(ahead_count_ - AHEAD_DROP);
            ahead_shown_ = uint16_t(ahead_shown_ - AHEAD_DROP);
            used = uint16_t(used - AHEAD_DROP);
        }
        const uint16_t at = ring_at(uint16_t(ahead_start_ + ahead_count_));
        uint16_t room = uint16_t(MODEM_READ_AHEAD_SIZE - used);
        if (room > MODEM_READ_AHEAD_SIZE - at) room = uint16_t(MODEM_READ_AHEAD_SIZE - at);
        if (room == 0) break;
        port->read_buffer(read_ahead_ + at, room);
        const uint16_t n = port->byte_count;
        ahead_count_ = uint16_t(ahead_count_ + n);
        taken = uint16_t(taken + n);
        if (n < room) break;
    }
    return taken;
}

void Modem::show_consumed() {
    if (consumed_unshown_ == 0) return;
    show_ring(ring_at(uint16_t(ahead_start_ - consumed_unshown_)), consumed_unshown_, false);
    consumed_unshown_ = 0;
}

void Modem::show_held() {
    show_ring(ring_at(uint16_t(ahead_start_ + ahead_shown_)), uint16_t(ahead_count_ - ahead_shown_), true);
    ahead_shown_ = ahead_count_;
}

int16_t Modem::next_byte(int32_t timeout) {
    if (ahead_count_ == 0 && take_waiting() == 0) {
        // What this read took so far shows before the wait for more.
        show_consumed();
        ahead_start_ = 0;
        int16_t c = port->timed_read_char(timeout);
        if (c < 0) return c;
        read_ahead_[0] = char(c);
        ahead_count_ = 1;
        take_waiting();
    }
    const uint8_t c = uint8_t(read_ahead_[ahead_start_]);
    ahead_start_ = ring_at(uint16_t(ahead_start_ + 1));
    --ahead_count_;
    if (ahead_shown_ > 0)
        --ahead_shown_;
    else
        ++consumed_unshown_;
    return c;
}

void Modem::let_go_of_read_ahead() {
    show_consumed();
    show_held();
    ahead_start_ = 0;
    ahead_count_ = 0;
    ahead_shown_ = 0;
}

void Modem::poll_line(bool keep) {
    take_waiting();
    if (keep) {
        show_consumed();
        show_held();
    } else {
        let_go_of_read_ahead();
    }
}
