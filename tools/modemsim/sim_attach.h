// The simulated modem on the far side of a simulated UART: a sim::line_peer
// that feeds the PC's bytes and DTR/RTS to a hayes_modem, drives the modem's
// clock from simulated time, and puts the modem's bytes and its CD, RI, DSR
// and CTS on the line.
#pragma once
#include "hayes_modem.h"
#include "scenario.h"
#include "sim/serial_line.h"

#include <stdint.h>
#include <string>

namespace modemsim {

class modem_on_line : public sim::line_peer {
public:
    // Attaches at once; the scenario is copied. now_us is the simulated time
    // of power-on (ring-ins count from it).
    modem_on_line(sim::serial_line& line, const scenario& world, uint64_t now_us = 0);
    ~modem_on_line() override;   // detaches
    modem_on_line(const modem_on_line&) = delete;
    modem_on_line& operator=(const modem_on_line&) = delete;

    hayes_modem& modem() { return modem_; }
    // Every byte the PC sent, in order (commands and data alike).
    const std::string& from_pc() const { return from_pc_; }

    void on_byte_from_pc(uint8_t byte) override;
    void on_pc_lines(bool dtr, bool rts) override;
    void on_time(uint64_t now_us) override;

private:
    void to_pc(const std::string& bytes);
    void show_lines();

    sim::serial_line& line_;
    scenario world_;
    hayes_modem modem_;
    std::string from_pc_;
    bool cd_shown_ = false, ri_shown_ = false;
};

} // namespace modemsim
