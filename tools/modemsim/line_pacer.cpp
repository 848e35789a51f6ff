#include "line_pacer.h"

namespace modemsim {

constexpr uint64_t BITS_PER_BYTE = 10;   // start bit, 8 data bits, stop bit
constexpr uint64_t MS_PER_S = 1000;

void line_pacer::push(const std::string& bytes, uint64_t now_ms) {
    if (bytes.empty()) return;
    if (!pending()) {
        // An idle line: the new run starts now, not when the last one ended.
        queue_.clear();
        sent_ = 0;
        run_start_ms_ = now_ms;
    }
    queue_ += bytes;
}

uint64_t line_pacer::due_by(uint64_t now_ms) const {
    uint64_t elapsed = now_ms > run_start_ms_ ? now_ms - run_start_ms_ : 0;
    return 1 + elapsed * bits_per_second_ / (BITS_PER_BYTE * MS_PER_S);
}

std::string line_pacer::take_due(uint64_t now_ms) {
    if (!pending()) return std::string();
    uint64_t due = due_by(now_ms);
    size_t until = due < queue_.size() ? static_cast<size_t>(due) : queue_.size();
    if (until <= sent_) return std::string();
    std::string out = queue_.substr(sent_, until - sent_);
    sent_ = until;
    return out;
}

uint64_t line_pacer::ms_to_next(uint64_t now_ms) const {
    if (!pending()) return UINT64_MAX;
    if (due_by(now_ms) > sent_) return 0;
    // The byte at index sent_ is due when elapsed * rate >= sent_ * 10 * 1000.
    uint64_t need = (sent_ * BITS_PER_BYTE * MS_PER_S + bits_per_second_ - 1) / bits_per_second_;
    uint64_t at = run_start_ms_ + need;
    return at > now_ms ? at - now_ms : 0;
}

} // namespace modemsim
