// The dialer script stream of -F, program-wide: opened while the command
// line is read, read by the modem-definition reader and the script reader,
// closed at the end of the script or at shut-down.
#pragma once
#include "rt/stdio.h"

extern rt::stream* script_file;   // null while no script is open

// Opens name with mode ("rt") as script_file. Returns "" on success, or
// "<ERR>" after writing why to standard error (the file does not exist, or
// it exists but cannot be opened). The name is used as given: no PATH search.
// A script still open from before is closed first. name must stay valid
// for the rest of the run (the command line's arguments do).
const char* open_script(const char* name, const char* mode);

// The whole name that open_script was last given (target_text keeps only
// its first 40 characters), for opening the script again.
const char* script_path();

// Closes script_file when it is open.
void close_script();
