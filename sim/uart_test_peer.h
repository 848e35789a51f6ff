// A far-side device for tests: records what the PC puts on the line, with
// the simulated time each byte's stop bit went, and drives the lines towards
// the PC. Attaches itself on construction and detaches when destroyed;
// destroy it before the UART goes (before the next sim::reset).
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "sim/serial_line.h"

namespace sim {

class uart_test_peer final : public line_peer {
public:
    struct received { uint8_t byte; uint64_t at_us; };

    explicit uart_test_peer(serial_line& line);
    ~uart_test_peer() override;
    uart_test_peer(const uart_test_peer&) = delete;
    uart_test_peer& operator=(const uart_test_peer&) = delete;

    // Towards the PC.
    void send(const std::string& bytes);
    void send(uint8_t byte) { line_.send_to_pc(byte); }
    void set_cts(bool on) { line_.set_cts(on); }
    void set_dsr(bool on) { line_.set_dsr(on); }
    void set_cd(bool on) { line_.set_cd(on); }
    void set_ri(bool on) { line_.set_ri(on); }
    void send_break() { line_.send_break(); }

    // From the PC.
    const std::vector<received>& bytes() const { return bytes_; }
    std::string text() const;                 // the bytes as a string
    void clear() { bytes_.clear(); }
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    bool break_on() const { return break_on_; }
    uint32_t breaks() const { return breaks_; }

    // line_peer
    void on_byte_from_pc(uint8_t byte) override;
    void on_pc_lines(bool dtr, bool rts) override;
    void on_pc_break(bool on) override;

private:
    serial_line& line_;
    std::vector<received> bytes_;
    bool dtr_ = false, rts_ = false, break_on_ = false;
    uint32_t breaks_ = 0;
};

} // namespace sim
