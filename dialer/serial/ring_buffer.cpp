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
