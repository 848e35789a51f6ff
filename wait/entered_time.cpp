/*
 * Turns typed time text into a 24-hour target. read_time_argument fills an entered_time,
 * apply_part_argument may change its part of day, check_entered_time tests it and target_of
 * converts it. Reading rejects nothing, so bad values stay in the struct until the check.
 * target_of tests no ranges and needs a time that came back TIME_VALID.
 */
#include "wait/entered_time.h"

namespace rara {
namespace {

constexpr int16_t HOUR_HIGHEST = 12;
constexpr int16_t MINUTE_HIGHEST = 59;
// Numbers stop growing here, so that a long run of digits stays out of range
// instead of wrapping round into a valid hour or minute.
constexpr int32_t NUMBER_LIMIT = 32767;

bool is_control(char c)
{
    const uint8_t code = static_cast<uint8_t>(c);
    return code < 32 || code >= 128;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Optional sign and digits from begin, stopping at end or the first non-digit.
int16_t read_number(const char* begin, const char* end)
{
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    int32_t value = 0;
    for (; p < end && is_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Limiting after each digit keeps the next value * 10 within 32 bits and the result within
        // int16_t. Without it 65545 would narrow to 9, a valid hour.
        if (value > NUMBER_LIMIT)
            value = NUMBER_LIMIT;
    }
    return static_cast<int16_t>(negative ? -value : value);
}

void force_noon_or_midnight(entered_time& time)
{
    // NOON alone reads as 0:00 and becomes 12:00 here; typed digits are overwritten too, so 99N
    // passes the range checks.
    if (time.part == PART_NOON || time.part == PART_MIDNIGHT) {
        time.hour = 12;
        time.minute = 0;
    }
}

} // namespace

int16_t part_from_letter(char letter)
{
    switch (letter) {
    case 'A': case 'a': return PART_AM;
    case 'P': case 'p': return PART_PM;
    case 'N': case 'n': return PART_NOON;
    case 'M': case 'm': return PART_MIDNIGHT;
    default: return PART_NONE;
    }
}

entered_time read_time_argument(const char* text)
{
    entered_time time;
    const char* end = text;
    // The letter bounds both numbers: in 9:30PM end stops on P. Without a letter it stops on the
    // terminator, which gives PART_NONE.
    while (*end != '\0' && part_from_letter(*end) == PART_NONE)
        ++end;
    time.part = part_from_letter(*end);

    const char* p = text;
    while (p < end && is_control(*p))
        ++p;
    const char* hour_begin = p;
    while (p < end && *p != ':' && *p != ' ' && !is_control(*p))
        ++p;
    time.hour = read_number(hour_begin, p);

    // For 9PM p is already at end, so the minute comes from an empty range and is 0.
    while (p < end && (*p == ' ' || *p == ':'))
        ++p;
    const char* minute_begin = p;
    while (p < end && *p != ' ' && !is_control(*p))
        ++p;
    time.minute = read_number(minute_begin, p);

    force_noon_or_midnight(time);
    return time;
}

void apply_part_argument(entered_time& time, const char* text)
{
    const int16_t part = part_from_letter(text[0]);
    if (part != PART_NONE)
        time.part = part;
    // The part may only now be noon or midnight: 12:30 followed by MID becomes 12:00.
    force_noon_or_midnight(time);
}

time_check check_entered_time(const entered_time& time)
{
    if (time.hour < 0 || time.hour > HOUR_HIGHEST)
        return TIME_BAD_HOUR;
    if (time.minute < 0 || time.minute > MINUTE_HIGHEST)
        return TIME_BAD_MINUTE;
    if (time.part == PART_NONE)
        return TIME_NO_PART_OF_DAY;
    return TIME_VALID;
}

target_time target_of(const entered_time& time)
{
    target_time target;
    target.hour = time.hour;
    target.minute = time.minute;
    switch (time.part) {
    case PART_PM:
        // 9 becomes 21, but 12 must stay: 24 would never match a clock hour of 0 to 23.
        if (target.hour < 12)
            target.hour += 12;
        break;
    case PART_NOON:
        target.hour = 12;
        target.minute = 0;
        break;
    case PART_MIDNIGHT:
        target.hour = 0;
        target.minute = 0;
        break;
    default:
        break;
    }
    return target;
}

const char* part_label(int16_t part)
{
    switch (part) {
    case PART_AM: return "AM";
    case PART_PM: return "PM";
    case PART_NOON: return "NOON";
    case PART_MIDNIGHT: return "MIDNIGHT";
    default: return "";
    }
}

} // namespace rara
