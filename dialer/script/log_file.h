// The log file of a dialer script: LOGFILE names it; it is opened for
// appending and given a header with the date and time, and echo_line then
// copies comments, command lines and results into it.
#pragma once
#include "rt/stdio.h"

// The log that entries go to; null until a LOGFILE opened one. Opening
// another closes the one before.
extern rt::stream* log_file;

// The LOGFILE command's own work: the name is every non-blank character
// after the first blank behind "LOGF". Shows "Logfile: " and the name,
// opens it (open_log) and sets log_on when that worked. Returns the name,
// or "<ERR>".
const char* logfile_command(const char* line);

// Closes the log before, then opens name for appending (created when
// missing) as log_file and writes the header. name must stay valid while
// the log is open (logfile_command's does). Returns name, or "<ERR>"
// after the messages on standard error and a pause of 5 seconds.
const char* open_log(const char* name);

// One entry: a newline, the text unchanged and a newline, written through
// to the file at once. The first write that fails (a full disk) is reported
// on standard error, once per log; the run goes on.
void write_log_entry(const char* text);
