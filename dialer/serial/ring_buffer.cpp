#include "dialer/serial/isr_data_block.h"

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

uint16_t ring_buffer::take_into(char* dst, uint16_t n)
{
    const uint16_t h = head;
    uint16_t t = tail, count = 0;
    while (count < n && t != h) {
        dst[count++] = char(data[t]);
        t = next(t);
    }
    tail = t;
    return count;
}

uint16_t ring_buffer::put_from(const char* src, uint16_t n)
{
    const uint16_t t = tail;
    uint16_t h = head, count = 0;
    while (count < n) {
        uint16_t after = next(h);
        if (after == t) break;
        data[h] = uint8_t(src[count++]);
        h = after;
    }
    head = h;
    return count;
}
