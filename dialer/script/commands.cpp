/*
 * Runs one script line: dispatch_command walks the COMMANDS table in order, calls the function of
 * the first entry that matches and hands its return value back to the script reader as the step's
 * result. A line that matches no entry comes back unchanged, so the reader sends it to the modem.
 * The command functions work mostly by changing program-wide state such as echo_on, redial_count
 * and call_watch, which the reader, the dialling code and the timed waits consult later.
 */
#include "dialer/script/commands.h"

#include "dialer/app/program_state.h"
#include "dialer/app/terminal.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "dialer/script/dial.h"
#include "dialer/script/log_file.h"
#include "dialer/script/timed_waits.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

namespace {

const char* const DONE = "";
const char* const ERROR_MARKER = "<ERR>";

constexpr int32_t BEEPS_FEWEST = 1;
constexpr int32_t BEEPS_MOST = 100;
constexpr int32_t REDIALS_FEWEST = 1;
constexpr int32_t REDIALS_MOST = 99;
// QUIT and ABORT lines longer than these carry a message worth showing.
constexpr size_t QUIT_WITHOUT_MESSAGE = 6;
constexpr size_t ABORT_WITHOUT_MESSAGE = 7;
// WAITFORCALL lines shorter than this give no time.
constexpr size_t WAITFORCALL_WITH_TIME = 15;
constexpr int16_t MESSAGE_SEARCH_START = 4;
// Counts stop growing here: every limit lies far below.
constexpr int32_t COUNT_CEILING = 1000000;
constexpr int16_t COUNT_TEXT_SIZE = 81;

int32_t held_to(int32_t value, int32_t lowest, int32_t highest)
{
    return value < lowest ? lowest : value > highest ? highest : value;
}

const char* beep(Modem&, const char* line)
{
    // No number gives a count of 0 and so one beep; BEEP 500 gives 100.
    int32_t beeps = held_to(command_count(line, 4), BEEPS_FEWEST, BEEPS_MOST);
    for (int32_t i = 0; i < beeps; ++i)
        rt::con::bell();
    return DONE;
}

const char* block(Modem&, const char*)
{
    ++block_on;
    return DONE;
}

const char* clear(Modem&, const char*)
{
    rt::con::clear_screen();
    return DONE;
}

const char* dial(Modem& modem, const char* line)
{
    // The result is dropped: a failed dial shows its status and the script goes on.
    dial_with_retries(modem, line);
    return DONE;
}

const char* echo_on_command(Modem&, const char*)
{
    ++echo_on;
    return DONE;
}

const char* echo_off_command(Modem&, const char*)
{
    echo_on = 0;
    return DONE;
}

// With echo on, the script reader's own echo shows the line.
const char* echo_text(Modem&, const char* line)
{
    if (echo_on == 0) {
        // The text is printed from its blank on, so ECHO hello shows a leading space; without a
        // blank only the newline comes out.
        const char* blank = rt::strchr(line, ' ');
        if (blank != nullptr)
            rt::fputs(blank, rt::out);
        rt::fputs("\n", rt::out);
        rt::fflush(rt::out);
    }
    return DONE;
}

const char* hangup(Modem& modem, const char*)
{
    rt::fputs("\n Hanging up\n", rt::out);
    int16_t result = modem.hangup();
    rt::printf("\t Status: %s\n", Modem::result_text(result));
    return DONE;
}

const char* logfile(Modem&, const char* line)
{
    ++log_on;
    if (rt::strcmp(logfile_command(line), ERROR_MARKER) == 0) {
        // open_log closes the previous log before it tries the new name, so after a failure no log
        // is open and logging goes off.
        log_on = 0;
        return ERROR_MARKER;
    }
    return DONE;
}

const char* pulse(Modem& modem, const char*)
{
    modem.tone_dial = 0;
    return DONE;
}

const char* quit(Modem&, const char* line)
{
    if (rt::strlen(line) > QUIT_WITHOUT_MESSAGE)
        show_script_message(line);
    // script_step knows QUIT by the first four letters of the result, so the line itself goes back
    // instead of DONE.
    return line;
}

const char* redial(Modem&, const char* line)
{
    int32_t count = command_count(line, 6);
    // A count outside 1 to 99 falls back to 1 instead of the nearer limit: REDIAL 150 means one
    // try.
    redial_count = int16_t(count >= REDIALS_FEWEST && count <= REDIALS_MOST ? count : REDIALS_FEWEST);
    return DONE;
}

const char* terminal(Modem&, const char*)
{
    // script_step zeroes both flags at the start of the next step.
    ++terminal_on;
    ++step_mode;
    show_escape_hint();
    return DONE;
}

const char* abort_script(Modem&, const char* line)
{
    if (rt::strlen(line) > ABORT_WITHOUT_MESSAGE)
        show_script_message(line);
    // Must come before rt::exit, which does not return. Leaving here also means that BLOCK cannot
    // hold an ABORT back.
    ++hang_up_at_end;
    rt::exit(0);
}

const char* wait_for_string(Modem& modem, const char* line)
{
    return rt::strcmp(modem.rara_for_string(line), ERROR_MARKER) == 0 ? ERROR_MARKER : DONE;
}

const char* wait_for_call(Modem& modem, const char* line)
{
    if (refused_for_call(modem, "waiting for a call"))
        return DONE;
    // rara_until answers calls only while call_watch is nonzero; left set, it would make a later
    // RARA answer them too.
    ++call_watch;
    if (rt::strlen(line) < WAITFORCALL_WITH_TIME)
        rara_open_ended(modem);
    else
        rara_command(modem, line);
    call_watch = 0;
    return DONE;
}

const char* rara(Modem& modem, const char* line)
{
    rara_command(modem, line);
    return DONE;
}

struct command {
    const char* keyword;     // compared over its length, case ignored
    bool whole_line;         // the line must be the keyword and nothing else
    const char* (*run)(Modem& modem, const char* line);
};

// In the order they are tried: ECHO ON and ECHO OFF before ECHO.
const command COMMANDS[] = {
    {"BEEP", false, beep},
    {"BLOCK", false, block},
    {"CLEAR", false, clear},
    {"DIAL", false, dial},
    {"ECHO ON", false, echo_on_command},
    {"ECHO OFF", false, echo_off_command},
    {"ECHO", false, echo_text},
    {"HANGUP", false, hangup},
    {"LOGFILE", false, logfile},
    {"PULSE", false, pulse},
    {"QUIT", false, quit},
    {"REDIAL", false, redial},
    {"TERMINAL", true, terminal},
    {"ABORT", false, abort_script},
    {"WAITFORSTRI", false, wait_for_string},
    {"WAITFORCALL", false, wait_for_call},
    {"RARA", false, rara},
};

bool matches(const command& c, const char* line)
{
    if (c.whole_line)
        return rt::stricmp(line, c.keyword) == 0;
    return rt::strnicmp(line, c.keyword, rt::strlen(c.keyword)) == 0;
}

} // namespace

const char* dispatch_command(Modem& modem, const char* line)
{
    const char* result = line;
    for (const command& c : COMMANDS) {
        if (matches(c, line)) {
            result = c.run(modem, line);
            break;
        }
    }
    // Tested after the command ran: BLOCK blanks the results, but commands keep their effects.
    return block_on != 0 ? DONE : result;
}

int32_t command_count(const char* line, size_t keyword_length)
{
    char text[COUNT_TEXT_SIZE];
    int16_t length = 0;
    const char* blank = rt::strlen(line) >= keyword_length ? rt::strchr(line + keyword_length, ' ') : nullptr;
    if (blank != nullptr) {
        // Blanks are dropped and do not end the number: REDIAL 1 2 counts 12.
        for (const char* p = blank + 1; *p != '\0' && length < COUNT_TEXT_SIZE - 1; ++p)
            if (*p != ' ')
                text[length++] = *p;
    }
    text[length] = '\0';

    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int32_t value = 0;
    // The first non-digit ends the number. The ceiling is tested before the multiplication, so
    // value peaks at 9999999 and cannot overflow int32_t.
    for (; rt::isdigit(*p); ++p)
        if (value < COUNT_CEILING)
            value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

void show_script_message(const char* line)
{
    if (rt::strlen(line) <= size_t(MESSAGE_SEARCH_START))
        return;
    // For ABORT bye the search starts on the T, finds the blank and prints bye; with neither
    // character nothing is shown.
    for (const char* p = line + MESSAGE_SEARCH_START; *p != '\0'; ++p) {
        if (*p == '>' || *p == ' ') {
            rt::fputs(p + 1, rt::out);
            return;
        }
    }
}
