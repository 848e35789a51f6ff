#include "dialer/app/qvdial.h"

#include "dialer/app/help.h"
#include "dialer/app/program_state.h"
#include "dialer/platform/console.h"
#include "dialer/script/script_file.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

start_settings entry_settings;
setup_record entry_setup;

namespace {

// Highest COM port number the port driver's table knows.
constexpr uint16_t COM_PORT_HIGHEST = 8;

// The one exit handler: every end of the program passes here.
void shut_down()
{
    rt::fflush(rt::out);
    close_script();
    rt::close_all_streams();
}

void read_setup()
{
    char found_path[SETUP_PATH_SIZE];
    const char* path = find_on_path(SETUP_FILE_NAME, found_path) ? found_path : SETUP_FILE_NAME;
    if (demo_mode != 0) {
        rt::fputs("\nUsing the setup file ", rt::out);
        rt::fputs(path, rt::out);
        rt::fputs("\n", rt::out);
        rt::fflush(rt::out);
    }
    read_setup_file(path, entry_setup);
    if (demo_mode != 0)
        rt::fputs("\t### Demonstration Setup ###\n", rt::out);
}

// Port and speed from the setup record where no option gave them. A port
// number the driver has no entry for ends the program like a missing file.
void take_setup_port_and_speed(start_settings& settings)
{
    if (settings.speed_given == 0)
        settings.baud = entry_setup.baud();
    if (settings.port_given == 0) {
        uint16_t port = entry_setup.com_port();
        if (port < 1 || port > COM_PORT_HIGHEST) {
            rt::fprintf(rt::err,
                        "\n\tOops: The setup file's COM port number %u is not 1 to %u;"
                        " use -P to choose the port.\n",
                        static_cast<unsigned>(port), static_cast<unsigned>(COM_PORT_HIGHEST));
            rt::exit(1);
        }
        settings.port_index = static_cast<int16_t>(port - 1);
    }
}

} // namespace

int qvdial_main(int argc, char** argv)
{
    reset_program_state();
    script_file = nullptr;   // a stream of an earlier run was closed by its shut-down
    entry_settings = start_settings{};
    rt::memset(&entry_setup, 0, sizeof entry_setup);
    rt::atexit(shut_down);

    if (argc <= 1)
        show_help();
    switch (examine_arguments(argc, argv, entry_settings)) {
    case EXAMINE_DONE: break;
    case EXAMINE_SHOW_HELP: show_help();
    case EXAMINE_SCRIPT_FAILED:
        rt::fputs("\nFatal file opening error\n", rt::out);
        rt::exit(99);
    }

    read_setup();
    if (terminal_on != 0)
        rt::con::clear_screen();
    take_setup_port_and_speed(entry_settings);

    // The port, the modem and its initialisation come here; until then the
    // start-up ends after choosing the mode.
    rt::exit(0);
}
