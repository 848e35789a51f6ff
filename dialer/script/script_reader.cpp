#include "dialer/script/script_reader.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "dialer/script/commands.h"
#include "dialer/script/echo_line.h"
#include "dialer/script/script_file.h"
#include "dialer/script/script_line.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

namespace {

const char* const END_MARKER = "<EOF>";
const char* const ERROR_MARKER = "<ERR>";
constexpr size_t MARKER_LENGTH = 5;
constexpr size_t QUIT_LENGTH = 4;

constexpr char CARRIAGE_RETURN = 13;
constexpr char CARET_RETURN = '^';       // CR, and the next character is skipped
constexpr char BAR_RETURN = '|';         // CR
constexpr char TILDE_PAUSE = '~';        // a pause
constexpr uint32_t TILDE_PAUSE_MS = 1000;
// A character of modem text waits this long for room in the transmit
// queue. Once one has waited in vain (flow control holds the line), the
// rest of the line only gets a single try each, and what finds no room is
// lost.
constexpr int32_t ROOM_WAIT_MS = 1000;

const char* end_of_script()
{
    close_script();
    return END_MARKER;
}

bool logging_or_echoing() { return echo_on != 0 || log_on != 0; }

} // namespace

const char* read_script_line(Modem& modem)
{
    static char line[SCRIPT_LINE_SIZE];
    static char command[SCRIPT_LINE_SIZE];
    static char kept[SCRIPT_LINE_SIZE];

    if (script_file_at_end())
        return end_of_script();
    switch (read_script_file(line)) {
    case SCRIPT_READ_LINE: break;
    case SCRIPT_READ_END: return end_of_script();
    case SCRIPT_READ_ERROR:
        show_script_read_error();
        return ERROR_MARKER;
    }
    const bool last_line = script_file_at_end();

    if (is_comment_line(line)) {
        if (logging_or_echoing() && line[0] != '\0')
            echo_line(line);
        return "";
    }

    const char* start = line;
    while (*start == ' ')
        ++start;
    size_t length = 0;
    while (start[length] != '\0' && start[length] != '#' && start[length] != '\n')
        ++length;
    if (length == 0)
        return "";
    rt::memcpy(command, start, length);
    command[length] = '\0';
    rt::strlcpy(kept, command, sizeof kept);

    const char* result = dispatch_command(modem, command);
    if (logging_or_echoing())
        echo_line(kept);
    if (rt::stricmp(result, "QUIT") == 0)
        return result;
    if (result[0] != '\0' && logging_or_echoing())
        echo_line(result);
    // A last line without a newline runs, but its text is not sent; a
    // failure of its command still counts as one.
    if (last_line && rt::strcmp(result, ERROR_MARKER) != 0)
        return end_of_script();
    return result;
}

void send_script_text(Modem& modem, const char* text)
{
    int32_t room_wait = ROOM_WAIT_MS;
    auto send = [&modem, &room_wait](uint8_t c) {
        if (modem.port->timed_write_char(c, room_wait) < 0)
            room_wait = 0;
    };
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case CARET_RETURN:
            send(CARRIAGE_RETURN);
            if (p[1] != '\0')
                ++p;
            break;
        case BAR_RETURN: send(CARRIAGE_RETURN); break;
        case TILDE_PAUSE: rt::con::pause_ms(TILDE_PAUSE_MS); break;
        default: send(uint8_t(*p)); break;
        }
        modem.poll_line(true);
    }
}

void script_step(Modem& modem, bool quit_after_line)
{
    step_mode = 0;
    terminal_on = 0;
    const char* result = read_script_line(modem);
    // The shut-down lets the text queued for the modem leave first.
    if (rt::strnicmp(result, ERROR_MARKER, MARKER_LENGTH) == 0)
        rt::exit(45);
    if (rt::strnicmp(result, END_MARKER, MARKER_LENGTH) == 0 || rt::strnicmp(result, "QUIT", QUIT_LENGTH) == 0)
        rt::exit(0);
    send_script_text(modem, result);
    if (quit_after_line)
        rt::exit(0);
}
