// Examination of QVdial's command line.
#pragma once
#include <stdint.h>

#include "dialer/app/speed_option.h"

// The entry point's own settings, as the command line leaves them.
struct start_settings {
    int16_t wait_minutes = 0;   // -W limit; 0 waits without limit
    int32_t baud = 9600;
    int16_t port_index = 0;     // 0 = COM1
    int16_t speed_given = 0;    // -B was read
    int16_t port_given = 0;     // -P was read
    int16_t quit_switch = 0;    // -Q was read
};

enum examine_result : uint8_t {
    EXAMINE_DONE,            // go on with the setup file
    EXAMINE_SHOW_HELP,       // -H, '?', an unknown option
    EXAMINE_SCRIPT_FAILED,   // -F's open_script failed; its message is out
};

// Reads argv[1..argc-1] into settings and the program-wide switches, in
// order, until the first argument that is no option, a -F and its file name
// (the script is opened at once), or an option that asks for the help.
examine_result examine_arguments(int argc, char** argv, start_settings& settings);

// Limits applied to the option values; the speed's are in speed_option.h.
constexpr int16_t PORT_INDEX_HIGHEST = 4;
constexpr int16_t PORT_INDEX_ABOVE_HIGHEST = 3;
constexpr int16_t WAIT_MINUTES_HIGHEST = 99;
