// One read of the dialer script: the unit that both the script reader and
// the modem-definition reader work in.
#pragma once
#include <stdint.h>

// A line is read into 80 characters, so one read takes at most 79 bytes
// of the file, up to and including the newline. A longer line comes in
// parts, each handled as a line of its own.
constexpr int16_t SCRIPT_LINE_SIZE = 80;

enum script_read : uint8_t {
    SCRIPT_READ_LINE,    // line holds what was read
    SCRIPT_READ_END,     // nothing left: the end of the file
    SCRIPT_READ_ERROR,   // the read failed (or no script is open)
};

// Reads the next line of script_file into line (SCRIPT_LINE_SIZE bytes).
script_read read_script_file(char* line);

// The last read met the end of the file: the last line had no newline.
bool script_file_at_end();

// '#' in the first column, or a line that is only its newline.
bool is_comment_line(const char* line);

// The script-reading failure on standard error.
void show_script_read_error();
