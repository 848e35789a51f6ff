#include "sim/keyboard.h"

#include <deque>

#include "sim/clock.h"
#include "sim/machine_parts.h"

namespace sim {
namespace {

struct typed_key { uint64_t at_us; uint8_t code; };

// In the order the program reads them: by time, and in typing order for
// keys typed at the same moment.
std::deque<typed_key>& queue()
{
    static std::deque<typed_key> q;
    return q;
}

void enqueue(uint8_t code, uint64_t at_us)
{
    auto& q = queue();
    auto it = q.end();
    while (it != q.begin() && (it - 1)->at_us > at_us)
        --it;
    q.insert(it, typed_key{at_us, code});
}

} // namespace

void type_keys(const char* text, uint64_t at_ms, uint64_t interval_ms)
{
    for (uint64_t i = 0; text[i] != '\0'; ++i)
        enqueue(uint8_t(text[i]), (at_ms + i * interval_ms) * 1000);
}

void type_key(uint8_t code, uint64_t at_ms) { enqueue(code, at_ms * 1000); }

void type_extended_key(uint8_t scan_code, uint64_t at_ms)
{
    enqueue(0, at_ms * 1000);
    enqueue(scan_code, at_ms * 1000);
}

size_t keys_not_read() { return queue().size(); }

bool key_waiting()
{
    advance_us(KEY_POLL_COST_US);
    return !queue().empty() && queue().front().at_us <= now_us();
}

uint8_t read_key()
{
    // An event run by the advance may type a key of its own, so look again.
    for (;;) {
        if (queue().empty())
            throw no_more_input{};
        if (queue().front().at_us <= now_us()) {
            const uint8_t code = queue().front().code;
            queue().pop_front();
            return code;
        }
        advance_to_us(queue().front().at_us);
    }
}

namespace parts {
void reset_keyboard() { queue().clear(); }
} // namespace parts

} // namespace sim
