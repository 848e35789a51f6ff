#include "sim_attach.h"

namespace modemsim {

modem_on_line::modem_on_line(sim::serial_line& line, const scenario& world, uint64_t now_us)
    : line_(line), world_(world), modem_(world_, now_us / 1000) {
    modem_.set_output([this](const std::string& bytes) { to_pc(bytes); });
    line_.set_cts(modem_.cts() && world_.powered);
    line_.set_dsr(modem_.dsr() && world_.powered);
    cd_shown_ = modem_.cd();
    ri_shown_ = modem_.ri();
    line_.set_cd(cd_shown_);
    line_.set_ri(ri_shown_);
    line_.attach(this);
}

modem_on_line::~modem_on_line() { line_.attach(nullptr); }

// The UART reports a byte when its stop bit has left; the modem's clock is
// then at the last advance the peer heard of, at most one event behind.
void modem_on_line::on_byte_from_pc(uint8_t byte) {
    from_pc_ += static_cast<char>(byte);
    modem_.from_dte(byte);
    show_lines();
}

void modem_on_line::on_pc_lines(bool dtr, bool rts) {
    modem_.set_dtr(dtr);
    modem_.set_rts(rts);
    show_lines();
}

void modem_on_line::on_time(uint64_t now_us) {
    modem_.advance_to(now_us / 1000);
    show_lines();
}

void modem_on_line::to_pc(const std::string& bytes) {
    for (char c : bytes) line_.send_to_pc(static_cast<uint8_t>(c));
}

void modem_on_line::show_lines() {
    if (modem_.cd() != cd_shown_) line_.set_cd(cd_shown_ = modem_.cd());
    if (modem_.ri() != ri_shown_) line_.set_ri(ri_shown_ = modem_.ri());
}

} // namespace modemsim
