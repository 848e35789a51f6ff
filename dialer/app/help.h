// QVdial's help screen.
#pragma once
#include <stddef.h>

// Clears the screen, writes the help to standard output and ends the
// program with code 0.
[[noreturn]] void show_help();

// The build date as the help shows it, "Feb 28 1994", from a compiler date
// text such as __DATE__ ("Mmm dd yyyy", the day padded with a blank). A
// one-digit day is written without padding: "Feb  8 1994" gives "Feb 8 1994".
void format_build_date(const char* compiler_date, char* out, size_t size);

// The maker's notice that ends the help, after the build date.
extern const char MAKER_NOTICE[];
