#include "dialer/app/qvdial.h"

#include "dialer/app/help.h"
#include "dialer/app/program_state.h"
#include "dialer/app/terminal.h"
#include "dialer/modem/modem.h"
#include "dialer/modem/modem_table.h"
#include "dialer/platform/console.h"
#include "dialer/script/dial.h"
#include "dialer/script/log_file.h"
#include "dialer/script/script_file.h"
#include "dialer/script/script_reader.h"
#include "dialer/script/timed_waits.h"
#include "dialer/serial/irq_table.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/transmit_drain.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

#include <new>

start_settings entry_settings;
setup_record entry_setup;

namespace {

// Highest COM port number the port driver's table knows.
constexpr uint16_t COM_PORT_HIGHEST = 8;
// The port driver's port for each port index.
constexpr int16_t PORT_OF_INDEX[COM_PORT_HIGHEST] = {0, 1, 2, 3, 4, 5, 6, 7};

constexpr int16_t RESULT_COLUMN = 10;
constexpr uint32_t NO_RESPONSE_PAUSE_MS = 3000;
constexpr int16_t KEY_ESC = 27;
// In place of the initialisation's result when a call was found up.
constexpr const char* CALL_UP_TEXT = "Skipped, a call is up";

// Owned by the entry point from start-up step 7 to the shut-down. The
// modem is built in place: nothing is allocated once the port is open, and
// it holds nothing that needs releasing.
PC8250* entry_port = nullptr;
alignas(Modem) unsigned char modem_storage[sizeof(Modem)];
Modem* entry_modem = nullptr;

// The one exit handler: every end of the program passes here. Destroying
// the port puts the UART's former settings back and unhooks its IRQ line;
// DTR and RTS stay raised while a call is up or being answered.
void shut_down()
{
    rt::fflush(rt::out);
    if (entry_port != nullptr) {
        // What is queued for the modem leaves before the port closes; a
        // call that is up, or being answered, stays up, unless the program
        // was to end it.
        drain_transmit(*entry_port);
        const bool call =
            entry_port->carrier() > 0 || (entry_modem != nullptr && entry_modem->answering_ring != 0);
        if (call && hang_up_at_end == 0)
            entry_port->keep_line_raised();
    }
    close_script();
    rt::close_all_streams();
    entry_modem = nullptr;
    delete entry_port;
    entry_port = nullptr;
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

// Cursor to the given column of the row below; at the bottom the screen
// scrolls up a row first.
void move_to_next_row(int16_t column)
{
    rt::fflush(rt::out);
    int16_t row = rt::con::cursor_row();
    if (row >= rt::con::ROWS) {
        rt::fputs("\n", rt::out);
        rt::fflush(rt::out);
    } else {
        ++row;
    }
    rt::con::set_cursor(row, column);
}

// Start-up steps 7 to 11: the port, the modem, its answer.
void open_port_and_modem(const start_settings& settings)
{
    entry_port = new PC8250(PORT_OF_INDEX[settings.port_index], settings.baud, PC8250_KEEP_PARITY,
                            PC8250_KEEP, PC8250_KEEP, 1, 1, 0, 0, 0, nullptr, PC8250_DEFAULT_BASE,
                            PC8250_DEFAULT_IRQ);
    entry_modem = new (modem_storage) Modem(entry_port, "Hayes Compatible", script_path());

    // A call that is up goes on as it is: the initialisation would go to
    // the remote as text.
    const char* answer =
        entry_modem->resume_call() ? CALL_UP_TEXT : Modem::result_text(entry_modem->initialize());
    move_to_next_row(RESULT_COLUMN);
    rt::fputs("Initialization:  ", rt::out);
    rt::fputs(answer, rt::out);
    rt::fputs("\t\t\n", rt::out);
    if (demo_mode == 0 && rt::stricmp(answer, "No Response") == 0) {
        move_to_next_row(RESULT_COLUMN);
        rt::fputs("Please check the COM port setup and retry.\a\t\n", rt::out);
        rt::fflush(rt::out);
        rt::con::pause_ms(NO_RESPONSE_PAUSE_MS);
        rt::exit(23);
    }
    if (terminal_on != 0)
        show_escape_hint();
}

// A pass with no mode but the poll reads the keyboard too: ESC ends the
// program, other keys are dropped (an extended key's scan code with it).
void monitor_keys()
{
    if (!rt::con::key_waiting())
        return;
    int16_t key = rt::con::read_key();
    if (key == KEY_ESC)
        rt::exit(0);
    if (key == 0)
        rt::con::read_key();
}

// The pass's poll shows everything waiting. While the script runs, what it
// shows also stays for the script's next read: a board that greets the
// moment the call is up is matched by the WAITFORSTRING after the DIAL.
void show_received_bytes()
{
    entry_modem->poll_line(script_mode != 0 && terminal_on == 0);
    rt::fflush(rt::out);
}

[[noreturn]] void main_loop(const start_settings& settings)
{
    for (;;) {
        bool monitor_only = true;
        if (terminal_on == 0) {
            if (script_mode != 0) {
                script_step(*entry_modem, settings.quit_switch != 0);
            } else if (dial_mode != 0) {
                // A dial that did not connect ends as a failed command does.
                rt::exit(dial_with_retries(*entry_modem, target_text) >= 0 ? 0 : 45);
            }
        }
        if (settings.quit_switch != 0)
            terminal_on = 0;
        if (terminal_on != 0) {
            terminal_step(*entry_modem);
            monitor_only = false;
        }
        if (monitor_only && script_mode == 0 && dial_mode == 0)
            monitor_keys();
        show_received_bytes();
    }
}

} // namespace

int qvdial_main(int argc, char** argv)
{
    reset_program_state();
    reset_modem_table();
    reset_irq_table();
    script_file = nullptr;   // a stream of an earlier run was closed by its shut-down
    log_file = nullptr;
    entry_port = nullptr;
    entry_modem = nullptr;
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
    open_port_and_modem(entry_settings);

    if (rara_mode != 0) {
        if (entry_settings.wait_minutes >= 1)
            rara_minutes(*entry_modem, entry_settings.wait_minutes);
        else
            rara_open_ended(*entry_modem);
        rt::exit(0);
    }
    main_loop(entry_settings);
}
