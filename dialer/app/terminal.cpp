#include "dialer/app/terminal.h"

#include "dialer/app/modem_console.h"
#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"

namespace {
constexpr int16_t KEY_ESC = 27;
}

void show_escape_hint()
{
    rt::fputs("\nPlease tap ESCAPE now.  Tap ESCape to go from step to step.\n", rt::out);
}

void terminal_step(Modem& modem)
{
    if (step_mode == 0 && !rt::con::key_waiting())
        return;
    rt::fflush(rt::out);
    int16_t key = rt::con::read_key();
    if (key == KEY_ESC) {
        if (modem_console(modem) == MODEM_CONSOLE_LEAVE) {
            if (script_mode == 0)
                rt::exit(0);
            terminal_on = 0;
        }
        return;
    }
    // A full transmit queue loses the key. An extended key's 0 and scan
    // code arrive as two keys and go out in two steps.
    modem.port->timed_write_char(key, 0);
}
