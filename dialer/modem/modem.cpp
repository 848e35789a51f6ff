// Modem: construction, result texts and the reading of replies.
#include "dialer/modem/modem.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem_definition_reader.h"
#include "dialer/modem/text_list.h"
#include "dialer/script/script_file.h"
#include "dialer/serial/clock_ms.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {

constexpr int32_t READ_BYTE_MS = 500;
constexpr int32_t OK_WAIT_MS = 2000;
constexpr int32_t CARRIER_TIMEOUT_MS = 60000;

// A ring anywhere in the line. "RINGING" is the ringback that an outgoing
// call hears, not a call coming in: answering it would abort the call.
bool holds_ring(const char* line) {
    // A match followed by "ING" is skipped and the search goes on behind it, so "RINGING" alone
    // gives false, but a plain "RING" later in the line still counts.
    for (const char* p = line; (p = rt::strstr(p, "RING")) != nullptr; p += 4)
        if (rt::strncmp(p + 4, "ING", 3) != 0) return true;
    return false;
}

bool is_end_marker(const char* line) {
    return rt::strnicmp(line, "MODEMEND", 8) == 0 || rt::strnicmp(line, "ENDMODEM", 8) == 0;
}

// A signed decimal number as the C library's atol reads it: white space,
// an optional sign, digits up to the first non-digit; 0 without digits.
// Held to the int32 range.
int32_t leading_long(const char* s) {
    while (rt::isspace(*s)) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    uint32_t value = 0;
    for (; rt::isdigit(*s); ++s) {
        uint32_t digit = uint32_t(*s - '0');
        // Tested before multiplying, so value never passes 2147483647: at 214748364 a digit 7
        // still fits and an 8 saturates. The negation below cannot overflow either.
        value = value > (0x7FFFFFFFu - digit) / 10 ? 0x7FFFFFFFu : value * 10 + digit;
    }
    return negative ? -int32_t(value) : int32_t(value);
}

} // namespace

// The port is borrowed: shut_down deletes it. The definition stays at the table's first entry when
// the script changed that entry's name, or when modem_name is not found.
Modem::Modem(RS232* port_, const char* modem_name, const char* script_name)
    : port(port_), definition(&modem_table[0]), connect_baud(0), protocol_on(0), compressing(0),
      carrier_timeout(CARRIER_TIMEOUT_MS), tone_dial(1), auto_answer_left_on(0), answering_ring(0),
      in_call(0) {
    bool definition_read = false;
    if (script_mode) {
        char kept_name[MODEM_TEXT_MAX + 1];
        rt::strlcpy(kept_name, modem_table[0].name, sizeof kept_name);
        const char* last = read_modem_definition();
        definition_read = rt::strcmp(modem_table[0].name, kept_name) != 0;
        // Unless the reading stopped at an end marker, the script is opened anew, so that it runs
        // from its first line.
        if (!is_end_marker(last)) {
            const char* name = script_name ? script_name : "";
            close_script();
            script_file = rt::fopen(name, "rt");
            if (!script_file) {
                rt::fputs("\n\aUnable to open the input file ", rt::err);
                rt::fputs(name, rt::err);
            }
        }
    }
    if (!definition_read && modem_name) {
        modem_definition* named = find_modem_definition(modem_name);
        if (named) definition = named;
    }
}

const char* Modem::result_text(int16_t code) {
    switch (code) {
    case MODEM_SUCCESS: return "Success";
    // open_port_and_modem compares the answer with this text to end the program with code 23, so
    // the two must change together.
    case MODEM_NO_RESPONSE: return "No Response";
    case MODEM_NO_CONNECTION: return "No Connection";
    case MODEM_DISCONNECT_FAILED: return "Disconnect failed";
    case MODEM_USER_ABORT: return "User abort";
    default: return "Unknown Error";
    }
}

void Modem::write(const char* text) {
    let_go_of_read_ahead();
    port->timed_write(text, 0, 0);
}

// A fixed pause: nothing but the port's idle hook meanwhile; keys wait.
void Modem::pause(int32_t ms) {
    int32_t start = clock_ms();
    while (clock_elapsed_ms(start) < ms) port->idle();
}

// Ends after a newline, which is kept, when a byte does not come in time, or when the buffer is
// full; the rest of a longer line is left for the next call. The time limit is for each byte, not
// the line. Silence gives an empty text and 0.
int16_t Modem::read_reply(char* buffer, int16_t size) {
    int16_t stored = 0;
    while (stored < size - 1) {
        int16_t c = next_byte(READ_BYTE_MS);
        if (c < 0) break;
        buffer[stored++] = char(c);
        if (c == '\n') break;
    }
    show_consumed();
    if (size > 0) buffer[stored] = '\0';
    return stored;
}

int16_t Modem::rara_for_ok() {
    char line[MODEM_LINE_SIZE];
    int32_t start = clock_ms();
    // The limit is tested only between replies; a silent line gets about four reads of 500 ms.
    while (clock_elapsed_ms(start) < OK_WAIT_MS) {
        read_reply(line, MODEM_LINE_SIZE);
        if (line[0] == 'O' && line[1] == 'K') return MODEM_SUCCESS;
        int16_t abort = check_abort();
        if (abort) return abort;
    }
    return MODEM_NO_RESPONSE;
}

void Modem::take_connect(const char* connect) {
    in_call = 1;
    // With lock_baud the port's speed is not touched. Otherwise "CONNECT 2400" gives 2400, and a
    // bare "CONNECT" gives 0, which leaves the port as it is.
    if (definition->lock_baud) {
        connect_baud = definition->init_baud;
    } else {
        // The speed starts behind "CONNECT" and one more character.
        connect_baud = rt::strlen(connect) >= 8 ? leading_long(connect + 8) : 0;
        if (connect_baud > 0) port->set_line(connect_baud, -1, -1, -1);
    }
}

bool Modem::line_has(const char* line, const char* list) { return text_list_found_in(line, list); }

int16_t Modem::rara_for_connect() {
    protocol_on = 0;
    answering_ring = 0;
    compressing = 0;
    char line[MODEM_LINE_SIZE];
    int32_t start = clock_ms();
    while (clock_elapsed_ms(start) < carrier_timeout) {
        read_reply(line, MODEM_LINE_SIZE);
        if (line_has(line, definition->fail)) return MODEM_NO_CONNECTION;
        // Both lists come before the CONNECT test, whose return would miss what the same line says
        // about them.
        if (line_has(line, definition->compress)) compressing = 1;
        if (line_has(line, definition->protocol)) protocol_on = 1;
        if (holds_ring(line)) {
            // Success here means only that the answer command went out: in_call is not set, and
            // answering_ring lets shut_down keep the line raised.
            write("ATA\r");
            answering_ring = 1;
            return MODEM_SUCCESS;
        }
        const char* connect = rt::strstr(line, "CONNECT");
        if (connect) {
            // Otherwise a hang-up asked for earlier would make shut_down drop this new call.
            hang_up_at_end = 0;
            take_connect(connect);
            return MODEM_SUCCESS;
        }
        // Tested after the line, so a CONNECT already read wins over an abort.
        int16_t abort = check_abort();
        if (abort) return abort;
    }
    return MODEM_NO_CONNECTION;
}
