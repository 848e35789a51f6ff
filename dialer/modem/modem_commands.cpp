// Modem: the operations that send commands and await their replies.
#include "dialer/modem/modem.h"

#include "dialer/app/program_state.h"
#include "dialer/script/echo_line.h"
#include "dialer/serial/clock_ms.h"
#include "dialer/serial/transmit_drain.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {

constexpr int32_t WAKE_PAUSE_MS = 1000;
constexpr int32_t HANGUP_PAUSE_MS = 1250;
constexpr int32_t REGISTER_WAIT_MS = 3000;
// A modem lowers carrier detect as it hangs up, before or just after its OK.
// Waiting this long for it also keeps the line quiet for the guard time that
// a "+++" needs.
constexpr int32_t CARRIER_FALL_MS = 1100;

} // namespace

int16_t Modem::initialize() {
    port->set_line(init_speed(), -1, -1, -1);
    port->rts_cts(definition->handshake);
    write("\r");
    pause(WAKE_PAUSE_MS);
    write(definition->init);
    write("\r");
    int16_t result = rara_for_ok();
    if (result == MODEM_SUCCESS) in_call = 0;
    return result;
}

int16_t Modem::dial(const char* number) {
    write("ATD");
    write(tone_dial ? "T" : "P");
    write(number);
    write("\r");
    return rara_for_connect();
}

int16_t Modem::auto_answer() {
    write("ATS0=1\r");
    return rara_for_connect();
}

int16_t Modem::answer() {
    write("ATA\r");
    return rara_for_connect();
}

int16_t Modem::hangup() {
    answering_ring = 0;
    // What is queued for the remote leaves first: behind a DTR drop it would
    // be lost, or taken by the modem as a command.
    drain_transmit(*port);
    port->dtr(0);
    pause(HANGUP_PAUSE_MS);
    port->dtr(1);
    write("AT\r");
    // An OK alone does not say the call is over: with &D1 the DTR drop only
    // brings the modem to command mode, and the call stays up.
    if (rara_for_ok() != MODEM_SUCCESS || !carrier_gone()) {
        // Still on line: escape to command mode, then hang up by command.
        write("+++");
        pause(HANGUP_PAUSE_MS);
        rara_for_ok();
        write("ATH0\r");
        if (rara_for_ok() != MODEM_SUCCESS || !carrier_gone()) {
            ++hang_up_at_end;
            return MODEM_DISCONNECT_FAILED;
        }
    }
    in_call = 0;
    if (auto_answer_left_on) end_auto_answer();
    port->set_line(init_speed(), -1, -1, -1);
    return MODEM_SUCCESS;
}

int16_t Modem::end_auto_answer() {
    auto_answer_left_on = 0;
    return command("ATS0=0");
}

int32_t Modem::init_speed() {
    int32_t baud = definition->init_baud;
    if (baud >= 1 && baud <= MODEM_HIGHEST_BAUD) return baud;
    if (init_baud_told_ == 0) {
        init_baud_told_ = 1;
        rt::fprintf(rt::err, "\n\tOops: The modem's INITBAUD %ld is not 1 to %ld; using %ld.\n",
                    long(baud), long(MODEM_HIGHEST_BAUD), long(MODEM_FALLBACK_BAUD));
    }
    return MODEM_FALLBACK_BAUD;
}

bool Modem::carrier_gone() {
    int32_t start = clock_ms();
    while (port->carrier() > 0) {
        if (clock_elapsed_ms(start) >= CARRIER_FALL_MS) return false;
        port->idle();
    }
    return true;
}

int16_t Modem::command(const char* text) {
    write(text);
    write("\r");
    return rara_for_ok();
}

int16_t Modem::read_register(int16_t n) {
    char text[16];
    rt::snprintf(text, sizeof text, "ATS%d?\r", int(n));
    write(text);
    int16_t result = MODEM_NO_RESPONSE;
    char line[MODEM_LINE_SIZE - 1];
    int32_t start = clock_ms();
    while (clock_elapsed_ms(start) < REGISTER_WAIT_MS) {
        read_reply(line, int16_t(sizeof line));
        if (line[0] == 'O' && line[1] == 'K') return result;
        int16_t abort = check_abort();
        if (abort) return abort;
        if (rt::isdigit(line[0])) {
            uint16_t value = 0;
            for (const char* p = line; rt::isdigit(*p); ++p) value = uint16_t(value * 10 + (*p - '0'));
            result = int16_t(value);
        }
    }
    return result;
}

const char* Modem::rara_for_string(const char* line) {
    // The awaited text follows the first space at or behind index 10 (inside
    // the command word) and the spaces after it, up to the end of the line.
    const char* awaited = "";
    if (rt::strlen(line) > 10) {
        const char* space = rt::strchr(line + 10, ' ');
        if (space) {
            while (*space == ' ') ++space;
            awaited = space;
        }
    }
    size_t length = rt::strlen(awaited);
    int32_t limit = 3 * carrier_timeout;
    char reply[MODEM_LINE_SIZE];
    int32_t start = clock_ms();
    while (clock_elapsed_ms(start) < limit) {
        read_reply(reply, MODEM_LINE_SIZE);
        if (rt::strnicmp(reply, awaited, length) == 0) return awaited;
        if (check_abort()) break;
    }
    if (clock_elapsed_ms(start) >= limit) echo_line("WAITFORSTRING timeout");
    return "<ERR>";
}
