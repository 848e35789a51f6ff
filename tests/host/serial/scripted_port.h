// A port for the RS232 base class's own logic: bytes arrive and transmit
// room is given at chosen simulated times; idle() costs time and can fail.
#pragma once
#include <deque>
#include <string>

#include "dialer/serial/rs232.h"
#include "sim/clock.h"

// Stands in for a serial line so that the waiting loops of RS232 can be tested without a UART.
// get_char releases a queued byte once its simulated time has come, and put_char uses up tx_room
// and records the byte in sent. Of these methods just idle advances the clock, so a wait makes
// progress through its idle calls. Status and line-setting calls give fixed answers.
class scripted_port : public RS232 {
public:
    struct arrival { uint64_t at_us; char byte; };
    std::deque<arrival> incoming;
    uint16_t tx_room = 1000;
    std::string sent;
    int get_calls = 0;
    int idle_calls = 0;
    // Calls are counted from 1, so -1 matches none and idle keeps succeeding.
    int idle_fails_at = -1;        // idle() call number that returns idle_code
    int16_t idle_code = -7;
    uint64_t idle_cost_us = 1000;  // a real idle hook takes time too

    void arrive_in_ms(uint64_t ms, const std::string& bytes)
    {
        // Just the front of the queue is examined, so arrivals must be added in order of time.
        for (char c : bytes) incoming.push_back({sim::now_us() + ms * 1000, c});
    }

    int16_t get_char() override
    {
        ++get_calls;
        if (incoming.empty() || incoming.front().at_us > sim::now_us()) return RS_TIMEOUT;
        char c = incoming.front().byte;
        incoming.pop_front();
        // The cast keeps bytes from 0x80 up positive; as negative numbers they would look like
        // error codes.
        return uint8_t(c);
    }
    int16_t read_buffer(char* buf, uint16_t n) override
    {
        byte_count = 0;
        int16_t c;
        while (byte_count < n && (c = get_char()) >= 0) buf[byte_count++] = char(c);
        // The buffer needs n + 1 bytes, as the NUL is added after a full read too.
        buf[byte_count] = '\0';
        return byte_count == n ? 0 : RS_TIMEOUT;
    }
    int16_t put_char(int16_t c) override
    {
        if (!tx_room) return RS_TIMEOUT;
        --tx_room;
        sent += char(c);
        return 0;
    }
    int16_t write_buffer(const char* data, uint16_t n) override
    {
        byte_count = 0;
        while (byte_count < n && put_char(data[byte_count]) == 0) ++byte_count;
        return byte_count == n ? 0 : RS_TIMEOUT;
    }
    int16_t idle() override
    {
        ++idle_calls;
        sim::advance_us(idle_cost_us);
        // Just the one numbered call fails; later ones return 0 again.
        return idle_calls == idle_fails_at ? idle_code : 0;
    }
    int16_t set_line(int32_t, int16_t, int16_t, int16_t) override { return 0; }
    int16_t tx_free() override { return int16_t(tx_room); }
    int16_t rx_used() override { return int16_t(incoming.size()); }
    int16_t carrier() override { return 0; }
    int16_t ring_indicator() override { return 0; }
    int16_t cts() override { return 0; }
    int16_t dsr() override { return 0; }
    int16_t parity_error(int16_t) override { return 0; }
    int16_t break_detect(int16_t) override { return 0; }
    int16_t framing_error(int16_t) override { return 0; }
    int16_t overrun_error(int16_t) override { return 0; }
};
