// What the world behind the simulated modem does: the modem's own product
// code and defaults, what happens when each number is dialled, and an
// incoming call. Read from a small plain-text file:
//
//   # comment (a line whose first non-blank is '#'); blank lines are skipped
//   product 14400                 ATI0 answer (default "2400")
//   defaults &C1 &D2 X4           setting commands applied over the Hayes
//                                 factory values, at power-on, AT&F and ATZ
//   power off                     a modem that is not there: no echo, no reply
//
//   number 555-0142               a call block; the number is compared by its
//                                 digits, '*' and '#' only; "number *" is the
//                                 block for every number without its own
//     attempt BUSY                what one dial attempt gives; the attempts
//     attempt after 5 CONNECT 2400/ARQ   run in order and the last repeats
//     progress RINGING            a line sent before every attempt's result
//     protocol LAPM               "PROTOCOL: LAPM" before CONNECT
//     compression V.42BIS         "COMPRESSION: V.42BIS" before CONNECT
//     greeting after 0.5 "Welcome\r\n"   sent by the remote after CONNECT
//     echo on                     the remote echoes what it receives
//     hangup after 30             the remote hangs up 30 s after CONNECT
//
//   ring-in after 10 rings 3 every 6   an incoming call 10 s after power-on:
//                                 RING every 6 s, given up after 3 rings
//     answer after 2 CONNECT 9600 what answering gives (default CONNECT 2400)
//     (greeting, echo, protocol, compression, hangup as in a call block)
//
// Results: CONNECT [text], BUSY, NO CARRIER, NO DIALTONE, NO ANSWER and
// SILENCE (nothing is ever reported; a key from the DTE or a DTR drop ends
// the attempt). `after` gives the delay in seconds (decimals allowed); the
// default is 2 s. The texts of product, progress, protocol, compression and
// greeting may be double-quoted (to keep blanks at their ends) and take the
// escapes \r \n \t \" \\ and \xHH. A dialled number with no block and no
// "number *" gives NO CARRIER.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace modemsim {

enum class call_result { CONNECT, BUSY, NO_CARRIER, NO_DIALTONE, NO_ANSWER, SILENCE };

struct call_outcome {
    call_result result = call_result::CONNECT;
    std::string connect_text;      // behind "CONNECT ", e.g. "2400/ARQ"; may be empty
    uint32_t delay_ms = 2000;
};

// The far end once the call is up.
struct remote_end {
    std::vector<std::string> progress;  // lines before the result
    std::string protocol;               // "PROTOCOL: " word, empty = none
    std::string compression;            // "COMPRESSION: " word
    std::string greeting;
    uint32_t greeting_delay_ms = 1000;
    bool echo = false;
    uint32_t hangup_after_ms = 0;       // 0 = stays on line
};

struct number_block {
    std::string number;                 // normalised; "*" = any other number
    std::vector<call_outcome> attempts;
    remote_end remote;
};

struct ring_in_call {
    uint32_t after_ms = 0;
    uint16_t rings = 0;
    uint32_t every_ms = 6000;
    call_outcome answer;                // CONNECT 2400 after 2 s unless given
    remote_end remote;
};

struct scenario {
    std::string product_code = "2400";
    std::string defaults;               // setting commands, checked when read
    bool powered = true;
    std::vector<number_block> numbers;
    std::vector<ring_in_call> ring_ins;

    // The block for a dialled number (normalised or not), or null.
    const number_block* block_for(const std::string& dialled) const;
};

// The number as it is compared: its digits, '*' and '#'.
std::string normalise_number(const std::string& number);

// Reads a scenario from text. On failure returns false and sets error to
// "<source>:<line>: <what is wrong>".
bool parse_scenario(const std::string& text, const std::string& source, scenario& out,
                    std::string& error);
// The same for a file; a file that cannot be read gives "<path>: cannot read".
bool load_scenario_file(const std::string& path, scenario& out, std::string& error);

} // namespace modemsim
