#include "dialer/script/timed_waits.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "dialer/script/time_of_day.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {

constexpr int16_t KEY_ESC = 27;

// Lines shorter than this name no time; up to SHORT_FORM_LONGEST the time
// is read in the short form.
constexpr size_t SHORTEST_TIMED_LINE = 7;
constexpr size_t SHORT_FORM_LONGEST = 10;
constexpr int16_t TIME_START = 4;          // the blank before the time is looked for from here
constexpr int16_t TIME_LENGTH = 5;         // HH:MM, all that is compared
constexpr uint32_t BAD_TIME_PAUSE_MS = 3000;
constexpr uint32_t PASS_PAUSE_MS = 1000;

// Screen rows of the status line. It starts on START_ROW; lines written
// above FIRST_STATUS_ROW or below LAST_STATUS_ROW show the ESC hint.
constexpr int16_t START_ROW = 3;
constexpr int16_t FIRST_STATUS_ROW = 2;
constexpr int16_t LAST_STATUS_ROW = 22;
// A target longer than this is shown after the clock, without the header.
constexpr size_t LONGEST_HEADED_TARGET = 14;
// The friendly tail goes on the line while the cursor is left of this column.
constexpr int16_t FRIENDLY_TAIL_BEFORE_COLUMN = 55;

// A call wait's pass lasts about the modem's carrier time-out. A target
// minute that went by during a pass of at most this many minutes ends the
// wait; a longer step means that the clock was set, not that time passed.
constexpr int16_t LONGEST_PASS_MINUTES = 5;

const char ESC_HINT[] = "\n\tESCape cancels the wait, and Control-Break kills QVdial ";
const char HEADER[] = "\n  Quorvane/DIAL   WAITing until ";
const char FRIENDLY_TAIL[] = "Please leave me be  ";

void format_minute_of_day(char* text, int16_t minute)
{
    rt::snprintf(text, TIME_LENGTH + 1, "%02d:%02d", minute / MINUTES_PER_HOUR, minute % MINUTES_PER_HOUR);
}

// The target's minute of the day when it starts with a time HH:MM, else -1.
int16_t target_minute(const char* target)
{
    if (!rt::isdigit(target[0]) || !rt::isdigit(target[1]) || target[2] != ':' || !rt::isdigit(target[3]) ||
        !rt::isdigit(target[4]))
        return -1;
    int16_t hour = int16_t((target[0] - '0') * 10 + (target[1] - '0'));
    int16_t minute = int16_t((target[3] - '0') * 10 + (target[4] - '0'));
    if (hour >= HOURS_PER_DAY || minute >= MINUTES_PER_HOUR)
        return -1;
    return int16_t(hour * MINUTES_PER_HOUR + minute);
}

int16_t minutes_on(int16_t from, int16_t to)
{
    return int16_t((to - from + MINUTES_PER_DAY) % MINUTES_PER_DAY);
}

// The target minute came after the minute `from` and by the minute `to`.
bool went_by(int16_t target, int16_t from, int16_t to)
{
    int16_t step = minutes_on(from, to);
    int16_t ahead = minutes_on(from, target);
    return step <= LONGEST_PASS_MINUTES && ahead > 0 && ahead <= step;
}

// One key per pass; an extended key's scan code goes with its 0.
bool esc_tapped()
{
    if (!rt::con::key_waiting())
        return false;
    int16_t key = rt::con::read_key();
    if (key == 0) {
        rt::con::read_key();
        return false;
    }
    return key == KEY_ESC;
}

void write_status_line(int16_t row, const char* target, const char* clock)
{
    if (row < FIRST_STATUS_ROW || row > LAST_STATUS_ROW) {
        rt::fputs(ESC_HINT, rt::out);
    } else if (rt::strlen(target) > LONGEST_HEADED_TARGET) {
        rt::fputs("\n", rt::out);
        rt::fputs(clock, rt::out);
        rt::fputs("  ", rt::out);
        rt::fputs(target, rt::out);
    } else {
        rt::fputs(HEADER, rt::out);
        if (call_watch != 0) {
            rt::fputs("a call", rt::out);
            if (target[0] != '\0')
                rt::fputs(" or ", rt::out);
        }
        rt::fputs(target, rt::out);
        rt::fputs(" at ", rt::out);
        rt::fputs(clock, rt::out);
        rt::fputs("  ", rt::out);
        if (rt::con::cursor_column() < FRIENDLY_TAIL_BEFORE_COLUMN)
            rt::fputs(FRIENDLY_TAIL, rt::out);
    }
    rt::fflush(rt::out);
}

} // namespace

const char* time_after_minutes(int16_t minutes)
{
    static char text[TIME_LENGTH + 1];
    int32_t minute = (int32_t(minute_of_day(time_now())) + minutes) % MINUTES_PER_DAY;
    if (minute < 0)
        minute += MINUTES_PER_DAY;
    format_minute_of_day(text, int16_t(minute));
    return text;
}

void rara_minutes(Modem& modem, int16_t minutes)
{
    char line[SHORT_FORM_LONGEST + 1];
    rt::snprintf(line, sizeof line, "RARA %s", time_after_minutes(minutes));
    rara_command(modem, line);
}

void rara_open_ended(Modem& modem)
{
    clock_time now = time_now();
    int16_t minute = now.minute == 0 ? int16_t((minute_of_day(now) + MINUTES_PER_DAY - 1) % MINUTES_PER_DAY)
                                     : int16_t(now.hour * MINUTES_PER_HOUR);
    char target[TIME_LENGTH + 1];
    format_minute_of_day(target, minute);
    rara_until(modem, target);
}

bool rara_target(const char* line, char* target)
{
    size_t length = rt::strlen(line);
    const char* blank = length >= SHORTEST_TIMED_LINE ? rt::strchr(line + TIME_START, ' ') : nullptr;
    if (blank == nullptr) {
        rt::strlcpy(target, RARA_NO_TIME_TARGET, RARA_TARGET_SIZE);
        return true;
    }
    const char* time = blank + 1;
    if (length > SHORT_FORM_LONGEST) {
        if (*time == ' ')
            ++time;
        if (time[0] != '\0' && time[1] == ':') {
            target[0] = '0';
            rt::strlcpy(target + 1, time, RARA_TARGET_SIZE - 1);
        } else {
            rt::strlcpy(target, time, RARA_TARGET_SIZE);
        }
        return rt::strlen(target) >= size_t(TIME_LENGTH);
    }
    int16_t taken = 0;
    for (const char* p = time; *p != '\0' && taken < TIME_LENGTH; ++p)
        if (*p != ' ')
            target[taken++] = *p;
    target[taken] = ' ';
    target[taken + 1] = '\0';
    return taken == TIME_LENGTH;
}

void rara_command(Modem& modem, const char* line)
{
    char target[RARA_TARGET_SIZE];
    if (!rara_target(line, target)) {
        rt::fputs("\n\t\a\aIncorrect time value.\t", rt::err);
        rt::strlcpy(target, RARA_DEFAULT_TARGET, sizeof target);
        rt::fputs("Using ", rt::out);
        rt::fputs(target, rt::out);
        rt::fputs(" as a default value.", rt::out);
        rt::con::pause_ms(BAD_TIME_PAUSE_MS);
    }
    rara_until(modem, target);
    rt::con::clear_screen();
}

void rara_until(Modem& modem, const char* given_target)
{
    int16_t row = rt::con::cursor_row();
    if (row < FIRST_STATUS_ROW || row > LAST_STATUS_ROW) {
        rt::con::clear_screen();
        rt::con::set_cursor(START_ROW, 1);
    }
    char target[RARA_TARGET_SIZE];
    if (given_target[0] != '\0' && given_target[1] == ':') {
        target[0] = '0';
        rt::strlcpy(target + 1, given_target, sizeof target - 1);
    } else {
        rt::strlcpy(target, given_target, sizeof target);
    }
    const int16_t target_at = target_minute(target);

    bool answered = false;
    for (;;) {
        clock_time now = time_now();
        char clock[sizeof "HH:MM:SS"];
        rt::snprintf(clock, sizeof clock, "%02d:%02d:%02d", int(now.hour), int(now.minute), int(now.second));

        row = rt::con::cursor_row();
        if (row >= rt::con::ROWS) {
            rt::con::clear_screen();
            row = 1;
        } else {
            rt::con::set_cursor(row, 1);
            rt::con::clear_to_end_of_line();
        }
        if (esc_tapped())
            break;
        write_status_line(row, target, clock);

        if (call_watch != 0) {
            int16_t result = modem.auto_answer();
            if (rt::strcmp(Modem::result_text(result), "Success") == 0) {
                answered = true;
                break;
            }
            // The modem's key test took the key: the user wants out.
            if (result == MODEM_USER_ABORT)
                break;
        } else {
            rt::con::pause_ms(PASS_PAUSE_MS);
        }

        if (rt::strnicmp(target, clock, TIME_LENGTH) == 0)
            break;
        // A call wait's pass can step over the whole target minute.
        if (call_watch != 0 && target_at >= 0 && went_by(target_at, minute_of_day(now), minute_of_day(time_now())))
            break;
    }
    // The modem stops answering by itself. A call that it is answering
    // takes no command: the hang-up of that call does it then.
    if (call_watch != 0) {
        if (answered)
            modem.auto_answer_left_on = 1;
        else
            modem.end_auto_answer();
    }
}
