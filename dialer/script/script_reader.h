// The script reader: one line of the dialer script per step of the main
// loop. Comments and blank lines are skipped (and echoed), a command runs,
// and any other line is text for the modem, sent with its markers:
//   ^  a carriage return; the character after the caret is skipped (^M)
//   |  a carriage return
//   ~  a pause of one second
#pragma once
#include <stdint.h>

class Modem;

// The next line of script_file, run. Returns "" (nothing to do), text for
// the modem, a QUIT line, "<EOF>" (the script is over and closed) or
// "<ERR>" (it cannot go on). Lines that are echoed (echo_on, log_on): a
// comment as read; a command line after it ran; then a non-empty result.
const char* read_script_line(Modem& modem);

// One script step: ends the program on "<ERR>" (code 45), on "<EOF>" or
// QUIT (code 0), or, when quit_after_line is set, after the line's text
// went to the modem (code 0).
void script_step(Modem& modem, bool quit_after_line);

// Sends text to the modem with the markers above, polling the port after
// every character and showing what arrives. A character waits up to a
// second for room in the transmit queue; after one that found none in that
// time, the rest of the text gets a single try per character.
void send_script_text(Modem& modem, const char* text);
