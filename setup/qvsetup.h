// QVSETUP: shows the COM port and the speed of the setup file QVCONFIG.CFG
// that QVdial reads, and sets them. It finds the file as QVdial does
// (dialer/app/setup_file.h); with none found it makes one in the current
// directory. Of an existing file it changes the two words at offsets 2 and
// 4 and no other byte: the rest of the record is the main program's.
#pragma once
#include <stdint.h>

namespace qvsetup {

// Exit codes, for IF ERRORLEVEL in a batch file.
constexpr int EXIT_DONE = 0;            // shown, written, or the usage asked for
constexpr int EXIT_BAD_ARGUMENTS = 1;   // the usage text follows the "Oops" line
constexpr int EXIT_NO_FILE = 2;         // nothing to show: no setup file found
constexpr int EXIT_FILE_ERROR = 3;      // the file could not be read, made or written

// Ports the setup file may name (QVdial's port driver knows COM1 to COM8),
// the speeds it can hold (a 16-bit word, and no lower than -B takes as it
// stands), and what a new file holds where no argument says otherwise: the
// release's own setup file.
constexpr uint16_t PORT_LOWEST = 1;
constexpr uint16_t PORT_HIGHEST = 8;
constexpr uint32_t SPEED_HIGHEST = 0xFFFF;
constexpr uint16_t NEW_FILE_PORT = 1;
constexpr uint16_t NEW_FILE_SPEED = 2400;

extern const char USAGE[];

} // namespace qvsetup

int qvsetup_main(int argc, char** argv);
