/*
 * Simulates a Hayes modem as an event-driven state machine. Bytes and line changes from the DTE
 * act at the current clock, while dial results, greetings, hangups, rings and the end of an escape
 * sequence wait as due times that advance_to() fires in order. A command line goes from
 * command_byte() through run_commands() to dial() or answer(), which set result_at_; when that
 * falls due, the call goes online or ends. Replies gather in pending_out_ until flush_output() may
 * pass them on. The caller must advance the clock before giving input, because guard times and
 * delays are measured from now_.
 */
#include "hayes_modem.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

namespace modemsim {

namespace {

// Marks a timer as not set. Being the largest value, it loses each comparison in next_event_ms()
// without a special case.
constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint32_t RING_ON_MS = 2000;   // the ring burst; RI is on meanwhile
constexpr size_t MAX_COMMAND_LINE = 255;

// Numeric result codes.
enum : int {
    RC_OK = 0, RC_CONNECT = 1, RC_RING = 2, RC_NO_CARRIER = 3, RC_ERROR = 4,
    RC_NO_DIALTONE = 6, RC_BUSY = 7, RC_NO_ANSWER = 8,
};

// atol() reads just the leading digits, so "9600/ARQ" gives speed 9600 and code 12. A speed
// outside the table, or a text without a leading number, falls back to the plain CONNECT code.
int connect_code(const std::string& text) {
    static const struct { long speed; int code; } codes[] = {
        {300, 1},     {1200, 5},    {2400, 10},   {4800, 11},   {9600, 12},
        {7200, 13},   {12000, 14},  {14400, 15},  {19200, 16},  {38400, 17},
        {57600, 18},  {115200, 19},
    };
    long speed = atol(text.c_str());
    for (const auto& c : codes)
        if (c.speed == speed) return c.code;
    return RC_CONNECT;
}

uint64_t add_ms(uint64_t t, uint32_t ms) { return t + ms; }

} // namespace

// The scenario's defaults go on top of the factory settings and into stored_ as well, so ATZ
// returns to them until &W overwrites the profile. Only the first ring-in is scheduled here;
// ring_event() and end_call() schedule the later ones.
hayes_modem::hayes_modem(const scenario& world, uint64_t now_ms)
    : world_(world), now_(now_ms), power_on_at_(now_ms) {
    stored_ = modem_settings::factory();
    apply_settings(world_.defaults, stored_, nullptr);
    settings_ = stored_;
    attempts_made_.assign(world_.numbers.size(), 0);
    if (world_.powered && !world_.ring_ins.empty())
        ring_event_at_ = power_on_at_ + world_.ring_ins[0].after_ms;
}

// ---------------------------------------------------------------- clock

uint64_t hayes_modem::next_event_ms() const {
    uint64_t next = result_at_;
    if (greeting_at_ < next) next = greeting_at_;
    if (remote_hangup_at_ < next) next = remote_hangup_at_;
    if (ring_event_at_ < next) next = ring_event_at_;
    // A third escape character becomes an escape only after a further guard time of silence, so
    // that moment is an event too. With S12 at 50 the guard is 50 * 20 = 1000 ms.
    if (plus_count_ == 3 && last_plus_at_ + guard_ms() < next) next = last_plus_at_ + guard_ms();
    return next;
}

// Steps from one due time to the next instead of jumping to now_ms, so an event that sets a new
// timer counts from its own moment. A result due at 3000 with a 500 ms greeting delay puts the
// greeting at 3500, even when the caller jumps straight to 10000.
void hayes_modem::advance_to(uint64_t now_ms) {
    if (!world_.powered) return;
    uint64_t due;
    while ((due = next_event_ms()) <= now_ms) {
        if (due > now_) now_ = due;
        fire_due_events();
    }
    if (now_ms > now_) now_ = now_ms;
    flush_output();
}

// Runs whatever is due at now_. Each timer is cleared before its action, since the action may set
// it again and a timer left standing would keep advance_to() looping. The result comes before the
// greeting so that a greeting with no delay follows CONNECT in the same pass.
void hayes_modem::fire_due_events() {
    if (plus_count_ == 3 && last_plus_at_ + guard_ms() <= now_) {
        plus_count_ = 0;
        if (state_ == modem_state::ONLINE) {
            state_ = modem_state::ONLINE_COMMAND;
            in_line_ = saw_a_ = false;
            send_result(RC_OK, "OK");
        }
    }
    if (result_at_ <= now_) {
        result_at_ = NEVER;
        if (state_ == modem_state::DIALING || state_ == modem_state::ANSWERING) {
            if (call_.result != call_result::SILENCE)
                for (const std::string& line : remote_->progress) send_word(line);
            send_call_result(call_);
            if (call_.result == call_result::CONNECT)
                go_online(*remote_);
            else
                end_call(false);
        }
    }
    if (greeting_at_ <= now_) {
        greeting_at_ = NEVER;
        // Data from the remote while in command mode is discarded.
        if (state_ == modem_state::ONLINE && remote_) emit(remote_->greeting);
    }
    if (remote_hangup_at_ <= now_) {
        remote_hangup_at_ = NEVER;
        // The hangup drops the call from data mode and from escaped command mode alike, as
        // carrier_ stays on in both.
        if (carrier_) end_call(true);
    }
    if (ring_event_at_ <= now_) {
        ring_event_at_ = NEVER;
        ring_event();
    }
}

// ---------------------------------------------------------------- rings

void hayes_modem::ring_event() {
    // One timer drives three steps in turn: a ring starts, the ring ends, and after the last
    // ring's pause the caller gives up. A ring-in is taken off the list when it starts, so one
    // that finds the modem busy is used up without a RING.
    if (!ringing_) {
        if (next_ring_in_ >= world_.ring_ins.size()) return;
        ringing_ = &world_.ring_ins[next_ring_in_++];
        rings_done_ = 0;
    }
    if (ring_on_) {
        ring_on_ = false;
        // Automatic answer is decided at the end of a ring burst. With S0 at 2 the first burst
        // leaves the count at 1 and goes on ringing; the second reaches 2 and answers, provided
        // DTR is on or ignored.
        bool dtr_allows = dtr_ || settings_.dtr_mode == DTR_IGNORED;
        uint8_t wanted = settings_.reg[S_RINGS_TO_ANSWER];
        if (state_ == modem_state::COMMAND && wanted > 0 &&
            settings_.reg[S_RING_COUNT] >= wanted && dtr_allows) {
            answer();
            return;
        }
        // every_ms runs from ring start to ring start, so the burst is taken off: 6000 leaves a
        // pause of 4000. The interval must exceed the burst or this unsigned subtraction wraps;
        // parse_scenario() rejects an "every" below 2500.
        ring_event_at_ = add_ms(now_, ringing_->every_ms - RING_ON_MS);
        return;
    }
    if (rings_done_ >= ringing_->rings || state_ != modem_state::COMMAND) {
        // The caller gave up, or found the line busy.
        ringing_ = nullptr;
        settings_.reg[S_RING_COUNT] = 0;
        if (next_ring_in_ < world_.ring_ins.size()) {
            // Start times count from power-on, not from the end of the previous call. One that has
            // already passed starts at once.
            uint64_t at = power_on_at_ + world_.ring_ins[next_ring_in_].after_ms;
            ring_event_at_ = at > now_ ? at : now_;
        }
        return;
    }
    ++rings_done_;
    // Stops at 255, because the register is a byte and would wrap to 0, which would undo the count
    // that S0 is compared with.
    if (settings_.reg[S_RING_COUNT] < 255) ++settings_.reg[S_RING_COUNT];
    ring_on_ = true;
    send_result(RC_RING, "RING");
    ring_event_at_ = add_ms(now_, RING_ON_MS);
}

// ---------------------------------------------------------------- input

void hayes_modem::from_dte(const std::string& bytes) {
    for (char c : bytes) from_dte(static_cast<uint8_t>(c));
}

void hayes_modem::from_dte(uint8_t byte) {
    if (!world_.powered) return;
    switch (state_) {
    case modem_state::DIALING:
    case modem_state::ANSWERING:
        // Any character aborts the connection attempt and is dropped.
        end_call(true);
        break;
    case modem_state::ONLINE:
        online_byte(byte);
        break;
    case modem_state::COMMAND:
    case modem_state::ONLINE_COMMAND:
        command_byte(byte);
        break;
    }
    flush_output();
}

// Counts escape characters while still sending them to the remote, as they may turn out to be
// plain data. Values above 127 in the escape register turn the detection off.
void hayes_modem::online_byte(uint8_t byte) {
    uint8_t escape = settings_.reg[S_ESCAPE_CHAR];
    if (escape <= 127 && byte == escape) {
        // Starts a new sequence when none is open, when three have already come, or when the gap
        // since the last one reached the guard time. The character counts as the first only after
        // enough silence; a fourth in quick succession therefore sets the count to 0 and cancels
        // the escape.
        if (plus_count_ == 0 || plus_count_ == 3 || now_ - last_plus_at_ >= guard_ms())
            plus_count_ = now_ - last_data_at_ >= guard_ms() ? 1 : 0;
        else
            ++plus_count_;
        last_plus_at_ = now_;
    } else {
        plus_count_ = 0;
    }
    last_data_at_ = now_;
    to_remote_ += static_cast<char>(byte);
    if (remote_ && remote_->echo) emit(std::string(1, static_cast<char>(byte)));
}

// Looks for the AT prefix one byte at a time, then collects the line until the S3 character. Bytes
// outside a line are echoed but otherwise ignored.
void hayes_modem::command_byte(uint8_t byte) {
    if (settings_.echo) emit(std::string(1, static_cast<char>(byte)));
    if (!in_line_) {
        bool is_a = byte == 'A' || byte == 'a';
        if (saw_a_ && (byte == 'T' || byte == 't')) {
            in_line_ = true;
            line_.clear();
            line_too_long_ = false;
            saw_a_ = false;
        } else if (saw_a_ && byte == '/') {
            saw_a_ = false;
            // "A/" runs at once, without waiting for the line end character.
            run_command_line(last_line_);
        } else {
            // A repeated A keeps the prefix alive, so "AAT" still opens a line.
            saw_a_ = is_a;
        }
        return;
    }
    if (byte == settings_.reg[S_CR_CHAR]) {
        in_line_ = false;
        // The flag stays set even if backspaces shorten the line again, and the rejected line does
        // not replace the one "A/" repeats.
        if (line_too_long_) {
            send_result(RC_ERROR, "ERROR");
            return;
        }
        last_line_ = line_;
        run_command_line(line_);
    } else if (byte == settings_.reg[S_BS_CHAR]) {
        if (!line_.empty()) line_.pop_back();
    } else if (byte >= ' ' && byte != 127) {
        if (line_.size() < MAX_COMMAND_LINE)
            line_ += static_cast<char>(byte);
        else
            line_too_long_ = true;
    }
}

// Acts on the change from on to off only; repeating the same level does nothing. The new level is
// stored first, even without power, since ring_event() reads it later.
void hayes_modem::set_dtr(bool on) {
    bool dropped = dtr_ && !on;
    dtr_ = on;
    if (!dropped || !world_.powered) return;
    bool call_going = state_ != modem_state::COMMAND;
    switch (settings_.dtr_mode) {
    case DTR_IGNORED:
        break;
    case DTR_TO_COMMAND:
        if (state_ == modem_state::ONLINE) {
            state_ = modem_state::ONLINE_COMMAND;
            plus_count_ = 0;
            send_result(RC_OK, "OK");
        } else if (state_ == modem_state::DIALING || state_ == modem_state::ANSWERING) {
            end_call(true);
        }
        break;
    case DTR_HANGS_UP:
        if (call_going) end_call(true);
        break;
    case DTR_RESETS:
        if (call_going) end_call(false);
        // Restores the stored profile after the call has ended, and drops a half-typed command so
        // its remains cannot join the next line.
        settings_ = stored_;
        in_line_ = saw_a_ = false;
        break;
    }
    flush_output();
}

// Raising RTS releases the output that flow control held back.
void hayes_modem::set_rts(bool on) {
    rts_ = on;
    flush_output();
}

bool hayes_modem::cd() const {
    return settings_.dcd_mode == DCD_ALWAYS_ON ? world_.powered : carrier_;
}

// ---------------------------------------------------------------- commands

void hayes_modem::run_command_line(const std::string& raw) {
    // Blanks go and letters become capitals before parsing, so "dt 555 1234" reaches dial() as
    // "T5551234". Working on a copy leaves last_line_ as typed.
    std::string line;
    for (char c : raw)
        if (c != ' ') line += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    bool result_sent = false;
    if (run_commands(line, result_sent) && !result_sent) send_result(RC_OK, "OK");
}

// Commands take effect one by one, so those ahead of an error stay in force. result_sent tells the
// caller that a command reports for itself, now or when its call ends, and that no OK may follow.
bool hayes_modem::run_commands(const std::string& line, bool& result_sent) {
    auto error = [&] {
        send_result(RC_ERROR, "ERROR");
        return false;
    };
    size_t pos = 0;
    while (pos < line.size()) {
        char c = line[pos];
        // Zeroed for each command so that no number carries over from the one before.
        uint32_t v = 0;
        switch (c) {
        case 'D':
            result_sent = true;
            return dial(line.substr(pos + 1)) || error();
        case 'A':
            result_sent = true;
            return answer() || error();
        case 'H':
            ++pos;
            read_decimal(line, pos, v);
            if (v > 1) return error();
            // Hangs up silently; the OK at the end of the line is the report.
            if (v == 0 && carrier_) end_call(false);
            break;
        case 'O':
            ++pos;
            read_decimal(line, pos, v);
            if (v > 1) return error();
            result_sent = true;
            if (state_ != modem_state::ONLINE_COMMAND) {
                send_result(RC_NO_CARRIER, "NO CARRIER");
                return true;
            }
            state_ = modem_state::ONLINE;
            // Restarts the guard time, so an escape sequence needs fresh silence after the return
            // to data mode.
            last_data_at_ = now_;
            send_connect(call_.connect_text);
            return true;
        case 'Z':
            ++pos;
            read_decimal(line, pos, v);
            if (v > 1) return error();
            if (carrier_) end_call(false);
            // The OK that follows is already sent under the restored settings, including their V
            // and Q.
            settings_ = stored_;
            return true;  // the rest of the line is ignored
        case 'I':
            ++pos;
            read_decimal(line, pos, v);
            if (v != 0) return error();
            send_info(world_.product_code);
            break;
        case 'S': {
            // Looks ahead on a separate index: "S7?" is answered here, while "S7=30" leaves pos at
            // the S for apply_one_setting() to parse whole.
            size_t probe = pos + 1;
            uint32_t reg;
            if (read_decimal(line, probe, reg) && probe < line.size() && line[probe] == '?') {
                if (reg >= REGISTER_COUNT) return error();
                char text[4];
                snprintf(text, sizeof text, "%03u", settings_.reg[reg]);
                send_info(text);
                pos = probe + 1;
            } else if (!apply_one_setting(line, pos, settings_)) {
                return error();
            }
            break;
        }
        case '&':
            if (pos + 1 < line.size() && (line[pos + 1] == 'F' || line[pos + 1] == 'W')) {
                bool factory = line[pos + 1] == 'F';
                pos += 2;
                read_decimal(line, pos, v);
                if (v != 0) return error();
                if (factory) {
                    settings_ = modem_settings::factory();
                    // &F rebuilds the active settings just as the constructor does and leaves the
                    // stored profile alone.
                    apply_settings(world_.defaults, settings_, nullptr);
                } else {
                    stored_ = settings_;
                }
            } else if (!apply_one_setting(line, pos, settings_)) {
                return error();
            }
            break;
        default:
            if (!apply_one_setting(line, pos, settings_)) return error();
        }
    }
    return true;
}

// Starts an attempt and returns at once; the result comes from fire_due_events(). False means a
// call is still up and nothing was changed.
bool hayes_modem::dial(const std::string& dial_string) {
    if (state_ == modem_state::ONLINE_COMMAND) return false;
    last_dial_ = dial_string;
    ++dial_count_;
    static const remote_end nobody;
    static const call_outcome no_block = {call_result::NO_CARRIER, "", 2000};
    const number_block* block = world_.block_for(dial_string);
    if (block) {
        size_t index = static_cast<size_t>(block - world_.numbers.data());
        unsigned n = attempts_made_[index]++;
        // Attempts are used in order and the last one repeats. With BUSY and then CONNECT, the
        // third call has n = 2, which is clamped to index 1, CONNECT. The list must not be empty,
        // which parse_scenario() checks.
        call_ = block->attempts[n < block->attempts.size() ? n : block->attempts.size() - 1];
        remote_ = &block->remote;
    } else {
        call_ = no_block;
        remote_ = &nobody;
    }
    state_ = modem_state::DIALING;
    // A silent call sets no timer, so it lasts until a DTE byte or an effective DTR drop aborts
    // it.
    result_at_ = call_.result == call_result::SILENCE ? NEVER : add_ms(now_, call_.delay_ms);
    return true;
}

// Serves both ATA and automatic answer. Clearing the ring state here stops further RINGs; remote_
// stays valid because it points into the scenario, not at ringing_.
bool hayes_modem::answer() {
    if (state_ == modem_state::ONLINE_COMMAND) return false;
    static const remote_end nobody;
    state_ = modem_state::ANSWERING;
    if (ringing_) {
        call_ = ringing_->answer;
        remote_ = &ringing_->remote;
        ringing_ = nullptr;
        ring_on_ = false;
        ring_event_at_ = NEVER;
    } else {
        // With nobody calling, the modem waits out its carrier time and then fails: a register
        // value of 50 gives 50000 ms.
        call_ = {call_result::NO_CARRIER, "", settings_.reg[S_WAIT_FOR_CARRIER] * 1000u};
        remote_ = &nobody;
    }
    settings_.reg[S_RING_COUNT] = 0;
    result_at_ = call_.result == call_result::SILENCE ? NEVER : add_ms(now_, call_.delay_ms);
    return true;
}

void hayes_modem::go_online(const remote_end& remote) {
    state_ = modem_state::ONLINE;
    carrier_ = true;
    plus_count_ = 0;
    // Connecting counts as data, so an escape needs a full guard time after CONNECT.
    last_data_at_ = now_;
    greeting_at_ = remote.greeting.empty() ? NEVER : add_ms(now_, remote.greeting_delay_ms);
    // A hangup time of 0 means the remote stays on the line.
    remote_hangup_at_ = remote.hangup_after_ms ? add_ms(now_, remote.hangup_after_ms) : NEVER;
}

// Common end for hangups, aborts and failed attempts. It clears the call's timers so that nothing
// from the old call fires in the next one.
void hayes_modem::end_call(bool report_no_carrier) {
    state_ = modem_state::COMMAND;
    carrier_ = false;
    remote_ = nullptr;
    result_at_ = greeting_at_ = remote_hangup_at_ = NEVER;
    plus_count_ = 0;
    in_line_ = saw_a_ = false;
    if (report_no_carrier) send_result(RC_NO_CARRIER, "NO CARRIER");
    // Answering clears the ring timer, so a ring-in still waiting has to be scheduled again here.
    if (!ringing_ && ring_event_at_ == NEVER && next_ring_in_ < world_.ring_ins.size()) {
        uint64_t at = power_on_at_ + world_.ring_ins[next_ring_in_].after_ms;
        ring_event_at_ = at > now_ ? at : now_;
    }
}

// ---------------------------------------------------------------- replies

void hayes_modem::send_result(int code, const std::string& word) {
    if (settings_.quiet) return;
    std::string cr(1, static_cast<char>(settings_.reg[S_CR_CHAR]));
    std::string lf(1, static_cast<char>(settings_.reg[S_LF_CHAR]));
    if (settings_.verbose)
        emit(cr + lf + word + cr + lf);
    else
        emit(std::to_string(code) + cr);
}

void hayes_modem::send_word(const std::string& word) {
    // Progress, protocol and compression words have no numeric form.
    if (settings_.verbose) send_result(RC_CONNECT, word);
}

// Information text ignores Q, unlike result codes.
void hayes_modem::send_info(const std::string& text) {
    std::string cr(1, static_cast<char>(settings_.reg[S_CR_CHAR]));
    std::string lf(1, static_cast<char>(settings_.reg[S_LF_CHAR]));
    emit(settings_.verbose ? cr + lf + text + cr + lf : text + cr + lf);
}

void hayes_modem::send_connect(const std::string& connect_text) {
    if (settings_.result_level == 0 || connect_text.empty())
        send_result(RC_CONNECT, "CONNECT");
    else
        send_result(connect_code(connect_text), "CONNECT " + connect_text);
}

// Result levels too low for a specific word report NO CARRIER instead: a busy number under X2
// gives NO CARRIER, under X3 BUSY.
void hayes_modem::send_call_result(const call_outcome& o) {
    uint8_t x = settings_.result_level;
    switch (o.result) {
    case call_result::CONNECT:
        // The words before CONNECT exist in verbose form only.
        if (!remote_->protocol.empty()) send_word("PROTOCOL: " + remote_->protocol);
        if (!remote_->compression.empty()) send_word("COMPRESSION: " + remote_->compression);
        send_connect(o.connect_text);
        break;
    case call_result::BUSY:
        if (x >= 3) send_result(RC_BUSY, "BUSY");
        else send_result(RC_NO_CARRIER, "NO CARRIER");
        break;
    case call_result::NO_DIALTONE:
        if (x == 2 || x == 4) send_result(RC_NO_DIALTONE, "NO DIALTONE");
        else send_result(RC_NO_CARRIER, "NO CARRIER");
        break;
    case call_result::NO_ANSWER:
        if (x >= 1) send_result(RC_NO_ANSWER, "NO ANSWER");
        else send_result(RC_NO_CARRIER, "NO CARRIER");
        break;
    case call_result::NO_CARRIER:
        send_result(RC_NO_CARRIER, "NO CARRIER");
        break;
    case call_result::SILENCE:
        break;
    }
}

void hayes_modem::emit(const std::string& bytes) { pending_out_ += bytes; }

// Output stays queued while no callback is set, or while RTS/CTS flow control is on and RTS is
// off.
void hayes_modem::flush_output() {
    if (pending_out_.empty() || !output_) return;
    if (settings_.flow_mode == FLOW_RTS_CTS && !rts_) return;
    std::string out;
    // Emptied before the callback runs, so a callback that calls back into the modem does not send
    // the same bytes twice.
    out.swap(pending_out_);
    output_(out);
}

} // namespace modemsim
