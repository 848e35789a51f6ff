// Modem definitions: a few lines at the head of a dialer script, each a
// keyword in the first column and a value, that overwrite the first row of
// modem_table. Read once, by the Modem constructor.
//
//   NAME My office modem           text, case kept
//   INITBAUD 9600                  number (32 bits)
//   INIT AT &F E1 V1 &D2           text, upper-cased (INIT and one blank)
//   FAIL NO CARRIER  BUSY          text lists, upper-cased: items apart
//   COMPRESS V.42BIS               by two or more blanks
//   PROTOCOL LAP-M
//   LOCKBAUD 1                     numbers (low 16 bits)
//   HANDSHAKE 1
//   DEMO                           demonstration mode on
//   MODEMEND (or ENDMODEM)         the end of the definition
//
// Keywords are compared over their length, case ignored, in this order
// (INITBAUD before "INIT "). Any other line is ignored; comments count
// toward the limit of ten lines like any other line.
#pragma once
#include <stdint.h>

// A value holds at most this many characters; the rest is dropped.
constexpr int16_t DEFINITION_VALUE_MAX = 61;
// Lines read before the reader gives up on finding an end marker.
constexpr int16_t DEFINITION_LINES_MOST = 10;

// Reads definition lines from script_file at its current position until an
// end marker or the tenth line. Returns the last line read (valid until the
// next call): the end marker, the tenth line, "<EOF>" (script_file closed)
// or "<ERR>" (after the message on standard error).
const char* read_modem_definition();

// Handles one definition line; returns line, emptied when it is none.
char* definition_line(char* line);

// The value of a definition line into value (DEFINITION_VALUE_MAX + 1
// bytes): behind the first blank and the blanks after it, up to the newline.
// Trailing blanks and '#' belong to it.
void definition_value(const char* line, char* value);

// MODEMEND or ENDMODEM in the first 8 characters, case ignored.
bool is_definition_end(const char* line);
