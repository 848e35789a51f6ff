// Modem: taking received bytes off the line, the read-ahead that replies
// are read from, and showing them.
#include "dialer/modem/modem.h"

#include "rt/string.h"

namespace {

// A full read-ahead lets this many of its oldest bytes go at once.
constexpr uint16_t AHEAD_DROP = MODEM_READ_AHEAD_SIZE / 4;

// The first NUL at or after p, where one is known to follow within the
// buffer and three bytes more may be read. Four bytes a test: a word holds a
// zero byte exactly when (w - 0x01010101) & ~w & 0x80808080 is not zero.
const char* next_nul(const char* p) {
    for (;; p += 4) {
        uint32_t w;
        __builtin_memcpy(&w, p, sizeof w);
        if ((w - 0x01010101u) & ~w & 0x80808080u) break;
    }
    while (*p != '\0') ++p;
    return p;
}

} // namespace

uint16_t Modem::take_waiting() {
    if (ahead_end_ == MODEM_READ_AHEAD_SIZE) {
        // Full: bytes that are read and shown make room; failing that, the
        // oldest that are shown go.
        uint16_t keep_from = ahead_start_ < ahead_shown_ ? ahead_start_ : ahead_shown_;
        if (keep_from == 0 && ahead_shown_ >= AHEAD_DROP) {
            keep_from = AHEAD_DROP;
            if (ahead_start_ < keep_from) ahead_start_ = keep_from;
        }
        rt::memmove(read_ahead_, read_ahead_ + keep_from, size_t(ahead_end_ - keep_from));
        ahead_start_ = uint16_t(ahead_start_ - keep_from);
        ahead_end_ = uint16_t(ahead_end_ - keep_from);
        ahead_shown_ = uint16_t(ahead_shown_ - keep_from);
    }
    int16_t result = port->read_buffer(read_ahead_ + ahead_end_,
                                       uint16_t(MODEM_READ_AHEAD_SIZE - ahead_end_));
    // A failed read moves nothing; byte_count may still hold the count of
    // an earlier transfer. RS_TIMEOUT is a read that took what there was.
    if (result < 0 && result != RS_TIMEOUT) return 0;
    ahead_end_ = uint16_t(ahead_end_ + port->byte_count);
    return port->byte_count;
}

void Modem::show_consumed() {
    if (ahead_shown_ < ahead_start_) {
        show_received(read_ahead_ + ahead_shown_, uint16_t(ahead_start_ - ahead_shown_));
        ahead_shown_ = ahead_start_;
    }
}

void Modem::show_held() {
    show_consumed();
    // The polls leave NUL bytes off the screen: each run between them is one
    // write. A NUL behind the last byte (the read-ahead has room for it) ends
    // the last run.
    read_ahead_[ahead_end_] = '\0';
    const char* from = read_ahead_ + ahead_shown_;
    const char* const end = read_ahead_ + ahead_end_;
    while (from < end) {
        const char* p = next_nul(from);
        if (p > from) show_received(from, uint16_t(p - from));
        from = p + 1;
    }
    ahead_shown_ = ahead_end_;
}

int16_t Modem::next_byte(int32_t timeout) {
    if (ahead_start_ == ahead_end_ && take_waiting() == 0) {
        // What this read took so far shows before the wait for more.
        show_consumed();
        ahead_start_ = ahead_end_ = ahead_shown_ = 0;
        int16_t c = port->timed_read_char(timeout);
        if (c < 0) return c;
        read_ahead_[ahead_end_++] = char(c);
        take_waiting();
    }
    return uint8_t(read_ahead_[ahead_start_++]);
}

void Modem::let_go_of_read_ahead() {
    show_held();
    ahead_start_ = ahead_end_ = ahead_shown_ = 0;
}

void Modem::poll_line(bool keep) {
    take_waiting();
    if (keep)
        show_held();
    else
        let_go_of_read_ahead();
}
