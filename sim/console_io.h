// DOS's console device (CON) as the simulated programs see it: what goes to
// standard output and standard error is captured for the test and shown on
// the screen; lines are read from the keyboard with echo.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

namespace sim {

// Everything written to handle 1 and to handle 2 since reset (or since
// clear_captures), byte for byte.
const std::string& captured_stdout();
const std::string& captured_stderr();
void clear_captures();

// Console output through a standard handle: 1 is captured as standard
// output, 2 as standard error, 0 only shown. Every byte goes to the screen.
void console_write(int16_t handle, const void* bytes, size_t count);

// DOS's buffered keyboard input (INT 21h 0Ah): keys are echoed to standard
// output; BS takes back the last character; ESC drops the whole entry
// (echoing "\" and a new line); Enter (CR) ends the line and is echoed as
// CR alone. Further characters once max_chars are kept ring the bell and are
// dropped. Extended keys are ignored. Returns the count kept; buffer gets
// them NUL-terminated (max_chars + 1 bytes).
int16_t console_read_line(char* buffer, int16_t max_chars);

// A read of the console through a handle (INT 21h 3Fh): a whole line is
// taken as above (up to 127 characters) and handed out with CR LF after it,
// across as many reads as it takes; Enter is echoed as CR LF.
int32_t console_read(void* buffer, uint16_t count);

} // namespace sim
