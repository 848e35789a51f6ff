// The timed operations: a non-blocking attempt repeated until it finishes,
// the time is up (measured on clock_ms) or idle() ends the wait.
#include "dialer/serial/clock_ms.h"
#include "dialer/serial/rs232.h"
#include "rt/string.h"

namespace {

// One wait: the time check and idle() between two attempts.
class wait_pass {
public:
    wait_pass(RS232& port, int32_t timeout) : port_(port), timeout_(timeout) {}
    // False when the wait is over: time up, or idle() ended it.
    bool go_on()
    {
        // RS_FOREVER leaves idle() as the one thing that can end the wait. The time is looked at
        // before idle(), so a timeout of 0 gives a single attempt without an idle() call.
        if (timeout_ != RS_FOREVER && watch_.elapsed() >= timeout_) return false;
        idle_result_ = port_.idle();
        return idle_result_ >= 0;
    }
    int16_t idle_result() const { return idle_result_ < 0 ? idle_result_ : 0; }
    int32_t elapsed() { return watch_.elapsed(); }
private:
    RS232& port_;
    int32_t timeout_;
    ms_stopwatch watch_;
    int16_t idle_result_ = 0;
};

uint16_t text_length(const char* s) { return s ? uint16_t(rt::strlen(s)) : 0; }

} // namespace

int16_t RS232::timed_read_char(int32_t timeout)
{
    byte_count = 0;
    elapsed_ms = 0;
    // A port already in error is not touched: its status comes back with both counters at zero.
    if (status < 0) return status;
    wait_pass wait(*this, timeout);
    int16_t r;
    while ((r = get_char()) < 0 && wait.go_on()) {}
    elapsed_ms = wait.elapsed();
    if (wait.idle_result()) return wait.idle_result();
    if (r >= 0) byte_count = 1;
    return r;
}

int16_t RS232::timed_write_char(int16_t c, int32_t timeout)
{
    byte_count = 0;
    elapsed_ms = 0;
    if (status < 0) return status;
    wait_pass wait(*this, timeout);
    int16_t r;
    // A full transmitter is the one result worth retrying; another negative code ends the loop at
    // once.
    while ((r = put_char(c)) == RS_TIMEOUT && wait.go_on()) {}
    elapsed_ms = wait.elapsed();
    if (wait.idle_result()) return wait.idle_result();
    if (r < 0) return r;
    byte_count = 1;
    return 0;
}

int16_t RS232::timed_write(const char* data, uint16_t n, int32_t timeout, const char* suffix)
{
    byte_count = 0;
    elapsed_ms = 0;
    if (status < 0) return status;
    const char* p = data;
    // A count of 0 means that data is a C string to be measured; with null data only the suffix is
    // sent.
    uint16_t remaining = n ? n : text_length(data);
    uint16_t total = 0;
    wait_pass wait(*this, timeout);
    int16_t r;
    for (;;) {
        // An attempt may take part of the data: with 10 bytes left and 6 taken, p moves on by 6
        // and the next attempt offers 4. With nothing left no call is made, and byte_count would
        // be stale, hence the zeros.
        r = remaining ? write_buffer(p, remaining) : 0;
        uint16_t moved = remaining ? byte_count : 0;
        total = uint16_t(total + moved);
        p += moved;
        remaining = uint16_t(remaining - moved);
        if (remaining == 0 && suffix) {
            // The suffix follows at once, without a time check or idle().
            p = suffix;
            remaining = text_length(suffix);
            // Cleared so that the suffix is entered once only.
            suffix = nullptr;
            continue;
        }
        if (r != RS_TIMEOUT || remaining == 0) break;
        if (!wait.go_on()) break;
    }
    elapsed_ms = wait.elapsed();
    // Each attempt overwrote byte_count; the caller gets the sum, suffix included.
    byte_count = total;
    if (wait.idle_result()) return wait.idle_result();
    if (r < 0 && r != RS_TIMEOUT) return r;
    return remaining ? RS_TIMEOUT : 0;
}

int16_t RS232::timed_read(char* buf, uint16_t n, int32_t timeout)
{
    byte_count = 0;
    elapsed_ms = 0;
    if (status < 0) return status;
    // buf needs n + 1 bytes, as the closing zero goes after the last byte read.
    char* p = buf;
    uint16_t remaining = n;
    uint16_t total = 0;
    wait_pass wait(*this, timeout);
    int16_t r;
    for (;;) {
        r = read_buffer(p, remaining);
        total = uint16_t(total + byte_count);
        p += byte_count;
        remaining = uint16_t(remaining - byte_count);
        if (r != RS_TIMEOUT || remaining == 0) break;
        if (!wait.go_on()) break;
    }
    *p = '\0';
    elapsed_ms = wait.elapsed();
    byte_count = total;
    // A code from idle() outranks the last attempt's result; the bytes read so far stay in buf and
    // in byte_count.
    if (wait.idle_result()) return wait.idle_result();
    return r;
}

int16_t RS232::timed_read_until(char* buf, uint16_t max, int32_t timeout, const char* terminator)
{
    byte_count = 0;
    elapsed_ms = 0;
    if (status < 0) return status;
    if (max == 0) {     // no room for any byte
        buf[0] = '\0';
        return 0;
    }
    uint16_t length = text_length(terminator);
    uint16_t total = 0;
    wait_pass wait(*this, timeout);
    int16_t r = 0;
    for (;;) {
        int16_t c = get_char();
        if (c >= 0) {
            // Taking single bytes leaves whatever follows the terminator in the queue for the next
            // read.
            buf[total++] = char(c);
            --max;
            // With "\r\n" as terminator, "OK\r\n" matches at total 4 and is cut to 2, leaving
            // "OK". Testing before the check for a full buffer lets a terminator that ends in the
            // last place count.
            if (total >= length && rt::memcmp(buf + total - length, terminator, length) == 0) {
                total = uint16_t(total - length);
                break;
            }
            // A full buffer also returns 0, as a match does.
            if (max == 0) break;
            continue;   // a waiting byte is read at once: no time check
        }
        if (c != RS_TIMEOUT || !wait.go_on()) {
            r = c;
            break;
        }
    }
    buf[total] = '\0';
    elapsed_ms = wait.elapsed();
    byte_count = total;
    if (wait.idle_result()) return wait.idle_result();
    return r;
}

int16_t RS232::peek_char()
{
    if (status < 0) return status;
    char b[2];
    byte_count = 0;
    int16_t r = peek_buffer(b, 1);
    if (r < 0) return r;
    if (byte_count == 0) return RS_TIMEOUT;
    // Through uint8_t, byte FFh returns 255 and cannot be mistaken for a negative error code.
    return uint8_t(b[0]);
}
