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
// every character and showing what arrives.
void send_script_text(Modem& modem, const char* text);

// Waits until the text queued for the modem has left the port, for at most
// the time that the queue needs at the port's speed and a second more; run
// before the script ends the program, whose shut-down closes the port.
void finish_script_text(Modem& modem);
