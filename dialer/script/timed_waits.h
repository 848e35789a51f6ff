// Timed waits: until a time of day, until the user taps ESC, or for an
// incoming call. RARA, WAITFORCALL and -W all end in rara_until, which
// is given a target text; times are compared as HH:MM with the DOS clock.
#pragma once
#include <stdint.h>

class Modem;

// A target holds a whole script line, and the '0' put before a one-digit hour.
constexpr int16_t RARA_TARGET_SIZE = 82;
// The target when a line names no time: it never matches the clock.
constexpr const char* RARA_NO_TIME_TARGET = "you tap ESC";
// The target used after "Incorrect time value.".
constexpr const char* RARA_DEFAULT_TARGET = "23:30";

// "HH:MM", the time of day that many minutes from now (a static text that
// the next call overwrites).
const char* time_after_minutes(int16_t minutes);

// Waits until time_after_minutes(minutes), as the line RARA HH:MM would.
void rara_minutes(Modem& modem, int16_t minutes);

// Waits with a target that comes round only after about a day: the start
// of the current hour, or in the first minute of an hour (when that would
// match at once) the minute before it. The screen is not cleared after.
void rara_open_ended(Modem& modem);

// The target that a RARA line (or WAITFORCALL with a time) names, into
// target (RARA_TARGET_SIZE bytes). False when the time given is too
// short to be one; target is then incomplete.
//   shorter than 7 characters          RARA_NO_TIME_TARGET
//   up to 10 characters (short form)   five non-blank characters and a blank
//   longer (long form)                 the rest of the line, "9:30" as "09:30"
bool rara_target(const char* line, char* target);

// The RARA command: the target of the line (on a bad time, the message,
// RARA_DEFAULT_TARGET and a pause of 3 seconds), the wait, then a clear
// screen.
void rara_command(Modem& modem, const char* line);

// The wait loop, one pass a second (while call_watch is set, one call to
// Modem::auto_answer per pass instead), each pass writing a status line one
// row below the last one. Ends by ESC, when the clock's HH:MM is the
// target's, or with call_watch by an answered call or a key. A call wait
// then sets S0 back to 0 (Modem::end_auto_answer), or, after a call was
// answered, leaves that to the call's hang-up.
void rara_until(Modem& modem, const char* target);
