// Program-wide switches and texts of QVdial, shared by the entry point, the
// console, the script reader and commands, and the modem layer. A switch is
// an int16 that counts up when set and is tested for nonzero.
#pragma once
#include <stdint.h>

constexpr int16_t TARGET_TEXT_LENGTH = 40;

extern int16_t demo_mode;      // -WD, -TD, a DEMO line of a modem definition
extern int16_t rara_mode;      // -W
extern int16_t script_mode;    // -F
extern int16_t dial_mode;      // -D
extern int16_t terminal_on;    // -T, TERMINAL; cleared by the console and script step
extern int16_t step_mode;      // TERMINAL; cleared before every script line
extern int16_t echo_on;        // ECHO ON / ECHO OFF
extern int16_t log_on;         // LOGFILE
extern int16_t block_on;       // BLOCK; never cleared
extern int16_t call_watch;     // set for the length of a WAITFORCALL
extern int16_t redial_count;   // REDIAL, DIAL
// ABORT, or a hang-up that left the carrier on: the end drops DTR and RTS
// even while carrier is present. Cleared by the next CONNECT.
extern int16_t hang_up_at_end;

// The number of -D or the console's Dial, or the script file name of -F.
extern char target_text[TARGET_TEXT_LENGTH + 1];

// Every item back to its start value (zero, target_text empty). Run first
// thing in qvdial_main: one process may run the program many times.
void reset_program_state();

// Copies text into target_text, cut to TARGET_TEXT_LENGTH characters.
void set_target_text(const char* text);
