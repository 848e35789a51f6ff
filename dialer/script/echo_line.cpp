/*
 * Copies one script line to the screen, the log or both, testing each flag separately.
 */
#include "dialer/script/echo_line.h"

#include "dialer/app/program_state.h"
#include "dialer/script/log_file.h"
#include "rt/stdio.h"

void echo_line(const char* text)
{
    if (echo_on != 0) {
        rt::fputs("\n", rt::out);
        rt::fputs(text, rt::out);
    }
    if (log_on != 0)
        write_log_entry(text);
}
