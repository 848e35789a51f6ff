// The simple terminal: keys to the modem, one per pass of the main loop,
// and ESC for the modem console.
#pragma once

class Modem;

// "Please tap ESCAPE now..." after -T and the TERMINAL command.
void show_escape_hint();

// One terminal step: a waiting key (in step mode, the next key) is sent to
// the modem; ESC opens the modem console, whose leaving ends the program
// when no script runs and otherwise switches the terminal off.
void terminal_step(Modem& modem);
