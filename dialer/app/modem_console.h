// The one-key modem console that ESC opens in the terminal.
#pragma once
#include <stdint.h>

class Modem;

constexpr int16_t MODEM_CONSOLE_STAY = 0;
constexpr int16_t MODEM_CONSOLE_LEAVE = 1;

// Shows the menu, takes one key and runs its command: A answer, D dial,
// H hang up, I initialise, P product code, R registers 1 to 10, S status,
// W wait for a call. Q and every other key leave the terminal.
int16_t modem_console(Modem& modem);
