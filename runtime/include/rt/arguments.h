// The command line as DOS C programs read it: the PSP's command tail split
// into arguments.
#pragma once

namespace rt {

// Splits tail into arguments at blanks and tabs. A double quote starts or
// ends a stretch in which blanks and tabs belong to the argument; the quote
// itself is dropped, so "-D555 0142" is the one argument -D555 0142 and ""
// an empty one. Before a double quote, backslashes pair off into one each;
// an odd one left over makes the quote a character of the argument (\" is
// a "). Other backslashes are characters, as in C:\DIR\FILE.
// The arguments go into text (as many bytes as tail has, and one more),
// each NUL-terminated; argv (max_args + 1 entries) gets pointers to at most
// max_args of them and a null after the last. Returns the count.
int split_arguments(const char* tail, char* text, char** argv, int max_args);

} // namespace rt
