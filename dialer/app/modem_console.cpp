#include "dialer/app/modem_console.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/platform/console.h"
#include "dialer/script/dial.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {

constexpr int16_t FIRST_REGISTER = 1;
constexpr int16_t LAST_REGISTER = 10;

void show_result(const char* label, int16_t result)
{
    rt::fputs(label, rt::out);
    rt::fputs(" returned: ", rt::out);
    rt::fputs(Modem::result_text(result), rt::out);
    rt::fputs("\n", rt::out);
}

void show_registers(Modem& modem)
{
    int16_t values[LAST_REGISTER - FIRST_REGISTER + 1];
    for (int16_t n = FIRST_REGISTER; n <= LAST_REGISTER; ++n)
        values[n - FIRST_REGISTER] = modem.read_register(n);
    for (int16_t n = FIRST_REGISTER; n <= LAST_REGISTER; ++n)
        rt::printf("Register %d = %d\n", n, values[n - FIRST_REGISTER]);
}

// The Dial entry goes into target_text, at most its 40 characters; an empty
// entry dials nothing and shows nothing more.
void dial_entered_number(Modem& modem)
{
    if (refused_for_call(modem, "dialling"))
        return;
    rt::fputs("\nEnter the number to be dialed: ", rt::out);
    rt::fflush(rt::out);
    rt::con::read_line(target_text, TARGET_TEXT_LENGTH);
    if (target_text[0] != '\0')
        show_result("Dial", modem.dial(target_text));
}

} // namespace

int16_t modem_console(Modem& modem)
{
    rt::fputs("\nAnswer Quit Dial Hangup Initialize Product-ID Read-regs Status Rara for call\n\n"
              "Enter command [AQDHIPRSW]: ",
              rt::out);
    rt::fflush(rt::out);
    int16_t key = rt::con::read_key();
    if (key == 0) {
        // An extended key: its scan code is taken too, so that it is not
        // left waiting for the next modem wait to take as an abort.
        rt::con::read_key();
    } else {
        rt::fputc(key, rt::out);
    }
    rt::fputs("\n", rt::out);

    switch (rt::toupper(key)) {
    case 'A': show_result("Answer", modem.answer()); break;
    case 'D': dial_entered_number(modem); break;
    case 'H': show_result("Hangup", modem.hangup()); break;
    case 'I': show_result("Initialize", modem.initialize()); break;
    case 'P': show_result("Product ID code", modem.command("ATI0")); break;
    case 'R': show_registers(modem); break;
    case 'S': modem.show_status(); break;
    case 'W':
        if (!refused_for_call(modem, "waiting for a call"))
            show_result("Rara for call", modem.auto_answer());
        break;
    default: return MODEM_CONSOLE_LEAVE;
    }
    return MODEM_CONSOLE_STAY;
}
