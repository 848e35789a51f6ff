#include "dialer/serial/isr_data_block.h"
#include <atomic>

int16_t ring_buffer::peek(char* dst, int16_t n) const
{
    uint16_t i = tail, h = head;
    int16_t count = 0;
    while (count < n && i != h) {
        dst[count++] = char(data[i]);
        i = next(i);
    }
    return count;
}

// The bulk moves copy contiguous runs (at most two per call, split where the
// ring wraps) with the compiler's block copy, a string instruction in the DOS
// build. The other side is an interrupt service on this same CPU, so a
// compiler fence orders the copy against the index it publishes or reads.
namespace {
uint8_t* bytes_of(volatile uint8_t* p) { return const_cast<uint8_t*>(p); }
uint16_t run_length(uint16_t from, uint16_t to) { return uint16_t((to > from ? to : RING_SIZE) - from); }
}

uint16_t ring_buffer::take_into(char* dst, uint16_t n)
{
    const uint16_t h = head;
    std::atomic_signal_fence(std::memory_order_acquire);    // data up to h is stored
    uint16_t t = tail, count = 0;
    while (count < n && t != h) {
        uint16_t run = run_length(t, h);
        if (run > n - count) run = uint16_t(n - count);
        __builtin_memcpy(dst + count, bytes_of(&data[t]), run);
        count = uint16_t(count + run);
        t = uint16_t((t + run) & (RING_SIZE - 1));
    }
    std::atomic_signal_fence(std::memory_order_release);    // copied before tail frees it
    tail = t;
    return count;
}

uint16_t ring_buffer::put_from(const char* src, uint16_t n)
{
    // The last free slot stays empty: the one before tail.
    const uint16_t stop = uint16_t((tail - 1) & (RING_SIZE - 1));
    std::atomic_signal_fence(std::memory_order_acquire);    // tail read before its slots are reused
    uint16_t h = head, count = 0;
    while (count < n && h != stop) {
        uint16_t run = run_length(h, stop);
        if (run > n - count) run = uint16_t(n - count);
        __builtin_memcpy(bytes_of(&data[h]), src + count, run);
        count = uint16_t(count + run);
        h = uint16_t((h + run) & (RING_SIZE - 1));
    }
    std::atomic_signal_fence(std::memory_order_release);    // stored before head shows them
    head = h;
    return count;
}
