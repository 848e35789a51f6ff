// The far side of a simulated serial line: what a test, or a device such as
// the modem simulator, sees of a simulated UART. The UART model implements
// serial_line; a device implements line_peer and attaches to it.
#pragma once
#include <stdint.h>

namespace sim {

// Told about what the PC does on the line. Called from the UART model while
// simulated time advances.
class line_peer {
public:
    virtual ~line_peer() = default;
    // A byte the PC transmitted, when its last stop bit has left the UART.
    virtual void on_byte_from_pc(uint8_t byte) = 0;
    // DTR or RTS changed (MCR written). Also called once on attach.
    virtual void on_pc_lines(bool dtr, bool rts) = 0;
    virtual void on_pc_break(bool on) { (void)on; }
    // Simulated time, in microseconds since the simulation started; called
    // whenever time advances, so a peer can act on its own schedule.
    virtual void on_time(uint64_t now_us) { (void)now_us; }
};

// The UART's line side, driven by a peer or a test.
class serial_line {
public:
    virtual ~serial_line() = default;
    virtual void attach(line_peer* peer) = 0;          // null detaches
    // Queues a byte towards the PC. Bytes arrive one per character time of
    // the UART's current divisor and framing.
    virtual void send_to_pc(uint8_t byte) = 0;
    virtual void set_cts(bool on) = 0;
    virtual void set_dsr(bool on) = 0;
    virtual void set_cd(bool on) = 0;
    virtual void set_ri(bool on) = 0;
    virtual void send_break() = 0;                     // one character time of break
    virtual bool dtr() const = 0;
    virtual bool rts() const = 0;
    virtual uint32_t bits_per_second() const = 0;      // from the divisor
    virtual uint16_t bytes_waiting_to_pc() const = 0;  // queued, not yet arrived
};

} // namespace sim
