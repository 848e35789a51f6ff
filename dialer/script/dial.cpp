/*
 * Turns a DIAL line or a bare number into modem dial attempts. dial_with_retries extracts the
 * number with number_to_dial, lets refused_for_call stop it while a call is up, then counts
 * redial_count down until the modem connects or the tries run out.
 */
#include "dialer/script/dial.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "rt/stdio.h"
#include "rt/string.h"

namespace {
constexpr int NUMBER_SIZE = 81;   // a whole script line fits
constexpr int DIAL_KEYWORD_LENGTH = 4;
} // namespace

void number_to_dial(const char* text, char* number, int size)
{
    const char* digits = text;
    if (rt::strnicmp(text, "DIAL", DIAL_KEYWORD_LENGTH) == 0) {
        // DIAL 555 0142 yields 5550142; DIAL555 has no blank and so yields an empty number.
        digits = rt::strchr(text + DIAL_KEYWORD_LENGTH, ' ');
        if (digits == nullptr)
            digits = "";
    }
    int length = 0;
    for (; *digits != '\0' && length < size - 1; ++digits) {
        if (*digits != ' ')
            number[length++] = *digits;
    }
    number[length] = '\0';
}

bool refused_for_call(Modem& modem, const char* what, const char* number)
{
    if (!modem.call_up())
        return false;
    rt::printf("\n A call is up: not %s%s.\n", what, number);
    return true;
}

int16_t dial_with_retries(Modem& modem, const char* text)
{
    // Without a REDIAL, or once its tries are used up, the count is 0 and the loop below would not
    // run.
    if (redial_count == 0)
        redial_count = 1;
    char number[NUMBER_SIZE];
    number_to_dial(text, number, sizeof number);
    if (number[0] == '\0') {
        rt::fputs("\n\tOops: There is no number to dial.\n", rt::err);
        return MODEM_NO_CONNECTION;
    }
    if (refused_for_call(modem, "dialling ", number)) {
        redial_count = 0;   // the REDIAL count was this DIAL's
        return MODEM_NO_CONNECTION;
    }
    const int16_t total = redial_count;
    int16_t result = MODEM_NO_CONNECTION;
    while (redial_count > 0) {
        // With total 3 and redial_count 2 this prints try #2 of 3.
        rt::printf("\n Dialing: %s\t  Try #%d of %d\n", number, total - redial_count + 1, total);
        result = modem.dial(number);
        rt::printf("\t Status: %s\n", Modem::result_text(result));
        if (result >= 0) {
            redial_count = 1;
            return result;
        }
        --redial_count;
    }
    return result;
}
