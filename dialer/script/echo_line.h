// The echo of script lines: to the screen while echo_on is set, and to the
// log file while log_on is set. Each entry starts with a newline; in the log
// it also ends with one, so entries are separated by an empty line.
#pragma once

void echo_line(const char* text);
