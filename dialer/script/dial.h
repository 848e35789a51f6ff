// Dialling with retries: the DIAL command and the -D option.
#pragma once
#include <stdint.h>

class Modem;

// text is a DIAL line ("DIAL 555 0142") or a bare number. The number is
// dialled, without its blanks, up to redial_count times (at least once)
// until a connection; each try shows its "Dialing:" and "Status:" lines.
// Afterwards redial_count is 1 after a connection, else 0. Text that holds
// no number dials nothing and says so, as does a call that is up
// (refused_for_call). Returns the last try's result (0 or more:
// connected), MODEM_NO_CONNECTION when nothing was dialled.
int16_t dial_with_retries(Modem& modem, const char* text);

// True while a call is up (Modem::call_up): a dial or a wait for a call
// would go to the remote as text, so it is not made, and the line
// "\n A call is up: not <what><number>.\n" says so on standard output.
bool refused_for_call(Modem& modem, const char* what, const char* number = "");

// The number in text as dial_with_retries takes it, cut to size - 1.
void number_to_dial(const char* text, char* number, int size);
