/*
 * Holds the state that the program's layers share as plain globals. A switch added here also needs
 * its line in the reset, or its value carries over into the next run.
 */
#include "dialer/app/program_state.h"

#include "rt/string.h"

int16_t demo_mode;
int16_t rara_mode;
int16_t script_mode;
int16_t dial_mode;
int16_t terminal_on;
int16_t step_mode;
int16_t echo_on;
int16_t log_on;
int16_t block_on;
int16_t call_watch;
int16_t redial_count;
int16_t hang_up_at_end;
char target_text[TARGET_TEXT_LENGTH + 1];

void reset_program_state()
{
    demo_mode = 0;
    rara_mode = 0;
    script_mode = 0;
    dial_mode = 0;
    terminal_on = 0;
    step_mode = 0;
    echo_on = 0;
    log_on = 0;
    block_on = 0;
    call_watch = 0;
    redial_count = 0;
    hang_up_at_end = 0;
    target_text[0] = '\0';
}

void set_target_text(const char* text)
{
    // The size counts the terminator, so 40 characters fit.
    rt::strlcpy(target_text, text, sizeof target_text);
}
