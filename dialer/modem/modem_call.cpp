// Modem: a call that is up when the program starts, left by an earlier run
// or another program of the batch file.
#include "dialer/modem/modem.h"

#include "dialer/serial/clock_ms.h"
#include "rt/string.h"

namespace {

// The escape's guard time: more than the Hayes default of a second (S12=50)
// with nothing sent, before "+++" and after it.
constexpr int32_t ESCAPE_GUARD_MS = 1250;
// The modem's OK comes at the end of its guard time, so it is waiting by
// the end of ours; this much more allows for a longer S12.
constexpr int32_t ESCAPE_REPLY_MS = 2000;
// ATO: a modem back in its call answers CONNECT at once (some say nothing);
// one that has no call answers NO CARRIER or ERROR.
constexpr int32_t RESUME_REPLY_MS = 1500;

// The reply word of a line, behind the CR LF that a verbose reply starts with.
bool reply_is(const char* line, const char* word) {
    while (*line == '\r' || *line == '\n') ++line;
    return rt::strncmp(line, word, rt::strlen(word)) == 0;
}

} // namespace

bool Modem::call_up() { return in_call != 0 && port->carrier() > 0; }

bool Modem::resume_call() {
    if (port->carrier() <= 0) return false;
    // The speed that the run which made the call initialised the modem at:
    // a modem that buffers the line talks to the PC at that speed for the
    // whole call, as does one with LOCKBAUD.
    port->set_line(init_speed(), -1, -1, -1);
    port->rts_cts(definition->handshake);

    // Keys are not looked at here: a key taken for an abort would leave a
    // held call to the initialisation.
    char line[MODEM_LINE_SIZE];
    pause(ESCAPE_GUARD_MS);
    write("+++");
    pause(ESCAPE_GUARD_MS);
    bool escaped = false;
    int32_t start = clock_ms();
    while (!escaped && clock_elapsed_ms(start) < ESCAPE_REPLY_MS) {
        read_reply(line, MODEM_LINE_SIZE);
        escaped = line[0] == 'O' && line[1] == 'K';
    }
    if (!escaped) return false;

    write("ATO\r");
    start = clock_ms();
    while (clock_elapsed_ms(start) < RESUME_REPLY_MS) {
        read_reply(line, MODEM_LINE_SIZE);
        if (reply_is(line, "NO CARRIER") || reply_is(line, "ERROR")) return false;
        const char* connect = rt::strstr(line, "CONNECT");
        if (connect) {
            take_connect(connect);
            break;
        }
    }
    if (definition->lock_baud) connect_baud = definition->init_baud;
    in_call = 1;
    return true;
}
