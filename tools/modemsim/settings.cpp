/*
 * Turns setting commands in text form into changes to a modem_settings, starting from the factory
 * values. apply_settings strips blanks and raises case, then calls apply_one_setting again and
 * again; each call takes one command and moves the shared position past it. The small readers
 * below it do the range checks and write a field only once its value has passed.
 */
#include "settings.h"

#include <ctype.h>
#include <string.h>

namespace modemsim {

// The struct has no default initialisers, so a field added to it must also be set here or it
// starts out indeterminate.
modem_settings modem_settings::factory() {
    modem_settings s;
    s.echo = true;
    s.verbose = true;
    s.quiet = false;
    s.result_level = 4;
    s.speaker_volume = 2;
    s.speaker_mode = 1;
    s.dcd_mode = DCD_ALWAYS_ON;
    s.dtr_mode = DTR_IGNORED;
    s.flow_mode = FLOW_NONE;
    // Registers not named below stay 0; for S0 that means no auto-answer.
    memset(s.reg, 0, sizeof s.reg);
    s.reg[S_ESCAPE_CHAR] = '+';
    s.reg[S_CR_CHAR] = '\r';
    s.reg[S_LF_CHAR] = '\n';
    s.reg[S_BS_CHAR] = 8;
    s.reg[6] = 2;    // wait for dial tone, s
    s.reg[S_WAIT_FOR_CARRIER] = 50;
    s.reg[8] = 2;    // comma pause, s
    s.reg[9] = 6;    // carrier detect response, 1/10 s
    s.reg[10] = 14;  // carrier loss to hang-up, 1/10 s
    s.reg[11] = 95;  // touch-tone duration, ms
    // In units of 1/50 s, so 50 is one second.
    s.reg[S_GUARD_TIME] = 50;
    return s;
}

// Leaves pos and value untouched when it returns false, which read_flag_value relies on for its
// default.
bool read_decimal(const std::string& line, size_t& pos, uint32_t& value) {
    if (pos >= line.size() || !isdigit(static_cast<unsigned char>(line[pos]))) return false;
    value = 0;
    while (pos < line.size() && isdigit(static_cast<unsigned char>(line[pos]))) {
        // Once the value is past the limit further digits are consumed but not added, so a long
        // number cannot wrap round to a valid one: "70000" becomes 65536 at its fifth digit and
        // stays there.
        if (value <= 65535) value = value * 10 + static_cast<uint32_t>(line[pos] - '0');
        if (value > 65535) value = 65536;
        ++pos;
    }
    return true;
}

namespace {

// A letter with an optional digit value (missing = 0) in 0..max.
bool read_flag_value(const std::string& line, size_t& pos, uint32_t max, uint8_t& out) {
    uint32_t v = 0;
    // The result is ignored on purpose: without a digit v keeps its 0, so "E" means the same as
    // "E0".
    read_decimal(line, pos, v);
    if (v > max) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

bool read_bool_value(const std::string& line, size_t& pos, bool& out) {
    uint8_t v;
    if (!read_flag_value(line, pos, 1, v)) return false;
    out = v != 0;
    return true;
}

} // namespace

bool apply_one_setting(const std::string& line, size_t& pos, modem_settings& s) {
    if (pos >= line.size()) return false;
    char letter = line[pos++];
    if (letter == '&') {
        if (pos >= line.size()) return false;
        char amp = line[pos++];
        switch (amp) {
        case 'C': return read_flag_value(line, pos, 1, s.dcd_mode);
        case 'D': return read_flag_value(line, pos, 3, s.dtr_mode);
        case 'K': return read_flag_value(line, pos, 6, s.flow_mode);
        default: return false;
        }
    }
    switch (letter) {
    case 'E': return read_bool_value(line, pos, s.echo);
    case 'V': return read_bool_value(line, pos, s.verbose);
    case 'Q': return read_bool_value(line, pos, s.quiet);
    case 'X': return read_flag_value(line, pos, 4, s.result_level);
    case 'L': return read_flag_value(line, pos, 3, s.speaker_volume);
    case 'M': return read_flag_value(line, pos, 3, s.speaker_mode);
    case 'S': {
        uint32_t reg, value;
        // "S0=2" passes with reg 0 and value 2; "S300=1" stops here, since registers end at 255.
        if (!read_decimal(line, pos, reg) || reg >= REGISTER_COUNT) return false;
        if (pos >= line.size() || line[pos] != '=') return false;
        ++pos;
        if (!read_decimal(line, pos, value) || value > 255) return false;
        s.reg[reg] = static_cast<uint8_t>(value);
        return true;
    }
    default: return false;
    }
}

bool apply_settings(const std::string& text, modem_settings& s, std::string* bad) {
    std::string line;
    for (char c : text)
        if (c != ' ' && c != '\t') line += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Only one leading AT is dropped; a further 'A' is no setting letter and fails.
    size_t pos = line.compare(0, 2, "AT") == 0 ? 2 : 0;
    while (pos < line.size()) {
        size_t start = pos;
        if (!apply_one_setting(line, pos, s)) {
            // Everything from the failing command on, without blanks: "E0 X9 V1" gives "X9V1",
            // with E0 already applied.
            if (bad) *bad = line.substr(start);
            return false;
        }
    }
    return true;
}

} // namespace modemsim
