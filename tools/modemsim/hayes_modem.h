// A Hayes-compatible modem as a state machine with a byte interface: bytes
// from the DTE in, bytes to the DTE out through a callback, DTR and RTS in,
// CD and RI out. The caller drives the clock in milliseconds, so the same
// modem runs on simulated time in the host tests and on real time over TCP.
//
// Command mode: "AT"/"at" starts a command line, S3 (CR) ends it, S5 edits
// it, "A/" repeats the last one. Commands: A, D (T, P and the number; the
// rest of the line belongs to the number), E, H, I0, L, M, O, Q, Sn=v, Sn?,
// V, X, Z, &C, &D, &F, &K, &W. Anything else, or a value out of range, gives
// ERROR. Replies follow V: CR LF word CR LF, or the number and CR.
//
// A call: ATD looks the number up in the scenario and reports the attempt's
// result after its delay; a character from the DTE meanwhile aborts it (NO
// CARRIER). After CONNECT the modem is in data mode: bytes go to the remote,
// which may greet, echo and hang up. "+++" framed by the S12 guard time
// returns to command mode (OK) with the call kept; ATO goes back, ATH hangs
// up. DTR drops act by &D. Incoming calls ring (RING, RI) and are answered
// by ATA, or by themselves after S0 rings.
#pragma once
#include "scenario.h"
#include "settings.h"

#include <functional>
#include <stdint.h>
#include <string>
#include <vector>

namespace modemsim {

enum class modem_state {
    COMMAND,         // on hook, taking commands
    DIALING,         // off hook, waiting for the attempt's result
    ANSWERING,       // off hook, answering an incoming call (or waiting in vain)
    ONLINE,          // data mode
    ONLINE_COMMAND,  // escaped from data mode; the call is still up
};

class hayes_modem {
public:
    using output_fn = std::function<void(const std::string& bytes)>;

    // The modem keeps a reference to the scenario, which must outlive it.
    explicit hayes_modem(const scenario& world, uint64_t now_ms = 0);

    void set_output(output_fn fn) { output_ = std::move(fn); }

    // Moves the modem's clock forward (never back) and runs what is due.
    void advance_to(uint64_t now_ms);
    // Input at the current clock: one byte from the DTE, DTR and RTS.
    void from_dte(uint8_t byte);
    void from_dte(const std::string& bytes);
    void set_dtr(bool on);
    void set_rts(bool on);

    // The modem's outputs on the interface.
    bool cd() const;
    bool ri() const { return ring_on_; }
    bool cts() const { return true; }
    bool dsr() const { return true; }

    modem_state state() const { return state_; }
    const modem_settings& settings() const { return settings_; }
    uint64_t now_ms() const { return now_; }
    // The last dial string exactly as given (behind D), and how many dial
    // commands were given.
    const std::string& last_dial_string() const { return last_dial_; }
    unsigned dial_count() const { return dial_count_; }
    // Bytes that reached the remote end in data mode.
    const std::string& sent_to_remote() const { return to_remote_; }
    // The next moment at which the modem acts on its own (UINT64_MAX: none).
    uint64_t next_event_ms() const;

private:
    void reset_to(const modem_settings& s);
    void command_byte(uint8_t byte);
    void online_byte(uint8_t byte);
    void run_command_line(const std::string& line);
    // Runs the commands of one line; false after ERROR (already reported).
    bool run_commands(const std::string& line, bool& result_sent);
    bool dial(const std::string& dial_string);
    bool answer();
    void go_online(const remote_end& remote);
    void end_call(bool report_no_carrier);
    void fire_due_events();
    void ring_event();

    void send_result(int code, const std::string& word);
    void send_word(const std::string& word);
    void send_info(const std::string& text);
    void send_connect(const std::string& connect_text);
    void send_call_result(const call_outcome& o);
    void emit(const std::string& bytes);
    void flush_output();
    uint32_t guard_ms() const { return settings_.reg[S_GUARD_TIME] * 20u; }

    const scenario& world_;
    modem_settings settings_;
    modem_settings stored_;   // what ATZ restores (&W writes it)
    output_fn output_;
    std::string pending_out_;

    uint64_t now_ = 0;
    modem_state state_ = modem_state::COMMAND;
    bool dtr_ = false;
    bool rts_ = false;
    bool carrier_ = false;

    // Command line being typed.
    bool saw_a_ = false;
    bool in_line_ = false;
    std::string line_;
    bool line_too_long_ = false;
    std::string last_line_;

    // The call in progress.
    call_outcome call_;
    const remote_end* remote_ = nullptr;
    uint64_t result_at_ = UINT64_MAX;      // dial or answer result due
    uint64_t greeting_at_ = UINT64_MAX;
    uint64_t remote_hangup_at_ = UINT64_MAX;
    std::string last_dial_;
    unsigned dial_count_ = 0;
    std::vector<unsigned> attempts_made_;  // per number block
    std::string to_remote_;

    // Escape sequence: "+++" with the guard time before, between and after.
    uint64_t last_data_at_ = 0;
    uint64_t last_plus_at_ = 0;
    int plus_count_ = 0;

    // Incoming calls.
    size_t next_ring_in_ = 0;              // scenario ring-in not yet started
    const ring_in_call* ringing_ = nullptr;
    unsigned rings_done_ = 0;
    bool ring_on_ = false;
    uint64_t ring_event_at_ = UINT64_MAX;  // next ring start, ring end or give-up
    uint64_t power_on_at_ = 0;
};

} // namespace modemsim
