// The dialer script's commands. dispatch_command is handed each command
// line as the script reader leaves it (leading blanks gone, no newline, cut
// before a '#', trailing blanks kept) and returns the text the script step
// goes on with: "" when a command ran, the line unchanged when it is no
// command (text for the modem), a QUIT line, or "<ERR>".
#pragma once
#include <stddef.h>
#include <stdint.h>

class Modem;

// Keywords are tried in a fixed order and match any line that begins with
// them, case ignored (DIALX 123 is a DIAL); TERMINAL only matches a line
// that is TERMINAL and nothing else. After BLOCK every result is "": no
// text reaches the modem and neither QUIT nor "<ERR>" ends the script.
const char* dispatch_command(Modem& modem, const char* line);

// The count of BEEP and REDIAL: the non-blank characters behind the first
// blank after the keyword, read as a decimal number (0 without digits).
int32_t command_count(const char* line, size_t keyword_length);

// The message of a QUIT or ABORT line: what follows the first '>' or blank
// from the fifth character on, to standard output without a newline.
void show_script_message(const char* line);
