#include "dialer/script/script_reader.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "dialer/script/commands.h"
#include "dialer/script/echo_line.h"
#include "dialer/script/script_file.h"
#include "dialer/script/script_line.h"
#include "dialer/serial/clock_ms.h"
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

// A byte on the line takes ten bit times; two may still be in the UART
// when its queue is empty.
constexpr int32_t BITS_PER_BYTE = 10;
constexpr int32_t BYTES_IN_THE_UART = 2;
constexpr int32_t DRAIN_MARGIN_MS = 1000;
// clock_ms moves in steps of a timer tick: a reading that went on by this
// much more than a wait's length is sure to have seen all of it.
constexpr int32_t CLOCK_STEP_MS = 55;
constexpr int32_t SLOWEST_BAUD = 300;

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
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case CARET_RETURN:
            modem.port->timed_write_char(CARRIAGE_RETURN, 0);
            if (p[1] != '\0')
                ++p;
            break;
        case BAR_RETURN: modem.port->timed_write_char(CARRIAGE_RETURN, 0); break;
        case TILDE_PAUSE: rt::con::pause_ms(TILDE_PAUSE_MS); break;
        default: modem.port->timed_write_char(uint8_t(*p), 0); break;
        }
        modem.poll_line(true);
    }
}

void finish_script_text(Modem& modem)
{
    RS232& port = *modem.port;
    int32_t baud = port.current.baud < SLOWEST_BAUD ? SLOWEST_BAUD : port.current.baud;
    int16_t queued = port.tx_used();
    if (queued < 0)
        queued = 0;
    int32_t byte_ms = BITS_PER_BYTE * 1000 / baud + 1;
    int32_t limit = (queued + BYTES_IN_THE_UART) * byte_ms + DRAIN_MARGIN_MS;
    int32_t start = clock_ms();
    while (port.tx_used() > 0 && clock_elapsed_ms(start) < limit)
        port.idle();
    // The last bytes leave the UART itself.
    int32_t emptied = clock_ms();
    while (clock_elapsed_ms(emptied) < BYTES_IN_THE_UART * byte_ms + CLOCK_STEP_MS)
        port.idle();
}

void script_step(Modem& modem, bool quit_after_line)
{
    step_mode = 0;
    terminal_on = 0;
    const char* result = read_script_line(modem);
    if (rt::strnicmp(result, ERROR_MARKER, MARKER_LENGTH) == 0) {
        finish_script_text(modem);
        rt::exit(45);
    }
    if (rt::strnicmp(result, END_MARKER, MARKER_LENGTH) == 0 || rt::strnicmp(result, "QUIT", QUIT_LENGTH) == 0) {
        finish_script_text(modem);
        rt::exit(0);
    }
    send_script_text(modem, result);
    if (quit_after_line) {
        finish_script_text(modem);
        rt::exit(0);
    }
}
