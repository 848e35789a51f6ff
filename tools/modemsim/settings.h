// The settings of the simulated Hayes modem: the letter commands (E, V, Q,
// X, L, M, &C, &D, &K) and the S-registers. The same parser serves the
// modem's command interpreter and the scenario file's `defaults` line.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

namespace modemsim {

// S-register numbers with a meaning to the simulator.
enum : uint8_t {
    S_RINGS_TO_ANSWER = 0,   // 0 = no auto-answer
    S_RING_COUNT = 1,
    S_ESCAPE_CHAR = 2,       // '+'
    S_CR_CHAR = 3,           // ends a command line and result words
    S_LF_CHAR = 4,
    S_BS_CHAR = 5,
    S_WAIT_FOR_CARRIER = 7,  // seconds an answer attempt waits for a caller
    S_GUARD_TIME = 12,       // escape guard time, 1/50 s
};
constexpr int REGISTER_COUNT = 256;

// &D: what a drop of DTR does.
enum : uint8_t { DTR_IGNORED = 0, DTR_TO_COMMAND = 1, DTR_HANGS_UP = 2, DTR_RESETS = 3 };
// &C: whether CD follows the carrier.
enum : uint8_t { DCD_ALWAYS_ON = 0, DCD_FOLLOWS_CARRIER = 1 };
// &K: flow control towards the DTE.
enum : uint8_t { FLOW_NONE = 0, FLOW_RTS_CTS = 3 };

struct modem_settings {
    bool echo;               // E
    bool verbose;            // V: result words, else numbers
    bool quiet;              // Q: no result codes at all
    uint8_t result_level;    // X 0..4
    uint8_t speaker_volume;  // L 0..3
    uint8_t speaker_mode;    // M 0..3
    uint8_t dcd_mode;        // &C
    uint8_t dtr_mode;        // &D
    uint8_t flow_mode;       // &K 0..6
    uint8_t reg[REGISTER_COUNT];

    // Hayes factory values: E1 V1 Q0 X4 &C0 &D0 &K0, S2=43 S3=13 S12=50 ...
    static modem_settings factory();
};

// Applies the one setting command that starts at line[pos] (upper case,
// spaces already skipped) and moves pos past it. False when the text there
// is not a setting command or is malformed (unknown letter, value out of
// range, S-register write without "=value"); pos is then unspecified.
bool apply_one_setting(const std::string& line, size_t& pos, modem_settings& s);

// Applies a whole line of setting commands ("E0 V1 &C1 S0=2"; an optional
// leading AT is allowed, spaces and case do not matter). On failure returns
// false with the offending part in *bad; the commands before it are applied.
bool apply_settings(const std::string& line, modem_settings& s, std::string* bad);

// Reads a decimal number at line[pos]; false when there is no digit. Stops
// at the first non-digit; values beyond 65535 are clamped to 65536 so that
// range checks fail.
bool read_decimal(const std::string& line, size_t& pos, uint32_t& value);

} // namespace modemsim
