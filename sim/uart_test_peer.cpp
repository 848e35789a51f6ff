/*
 * Records bytes, line states and breaks as the line calls back, and feeds a string to the PC one
 * byte at a time, in order.
 */
#include "sim/uart_test_peer.h"

#include "sim/clock.h"

namespace sim {

uart_test_peer::uart_test_peer(serial_line& line) : line_(line) { line_.attach(this); }

uart_test_peer::~uart_test_peer() { line_.attach(nullptr); }

void uart_test_peer::send(const std::string& bytes) {
    for (char c : bytes) line_.send_to_pc(uint8_t(c));
}

std::string uart_test_peer::text() const {
    std::string s;
    for (const received& r : bytes_) s += char(r.byte);
    return s;
}

void uart_test_peer::on_byte_from_pc(uint8_t byte) { bytes_.push_back({byte, now_us()}); }

void uart_test_peer::on_pc_lines(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
}

void uart_test_peer::on_pc_break(bool on) {
    // Only a change from off to on counts, so a repeated on adds no second break.
    if (on && !break_on_) ++breaks_;
    break_on_ = on;
}

} // namespace sim
