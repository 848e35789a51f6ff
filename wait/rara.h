// rara: waits until a time of day, so that a batch file can go on at a
// chosen hour. ESC, Ctrl-C or Ctrl-Break cancels the wait.
#pragma once
#include <stdint.h>

namespace rara {

// Exit codes, for IF ERRORLEVEL in a batch file.
constexpr int EXIT_COMPLETED = 0;   // the time came
constexpr int EXIT_BAD_TIME = 1;    // no time, or one that does not read as a time
constexpr int EXIT_CANCELLED = 2;   // ESC, Ctrl-C or Ctrl-Break was pressed

} // namespace rara

int rara_main(int argc, char** argv);
