// How a modem is described, and the built-in modems. The first row of the
// table is writable: a modem definition at the head of a dialer script
// overwrites it field by field, and the texts it stores live in the row's
// own storage (rows never share text storage that a definition writes).
#pragma once
#include <stdint.h>

struct modem_definition {
    const char* name;       // compared exactly when a definition is chosen
    const char* init;       // initialisation command, without the CR
    const char* fail;       // text list: results that end a call attempt
    const char* compress;   // text list: results that show data compression
    const char* protocol;   // text list: results that show error correction
    int32_t init_baud;      // port speed of initialize and after hangup
    int16_t lock_baud;      // nonzero: the port stays at init_baud after CONNECT
    int16_t handshake;      // nonzero: RTS/CTS handshaking on
};

// Three built-in rows, then a row whose name is empty.
constexpr int16_t MODEM_TABLE_ROWS = 4;
extern modem_definition modem_table[MODEM_TABLE_ROWS];

// The texts of the first row that a definition can set.
enum modem_text_field : int16_t {
    MODEM_TEXT_NAME,
    MODEM_TEXT_INIT,
    MODEM_TEXT_FAIL,
    MODEM_TEXT_COMPRESS,
    MODEM_TEXT_PROTOCOL,
    MODEM_TEXT_FIELDS
};
// A definition value holds at most 61 characters.
constexpr int16_t MODEM_TEXT_MAX = 61;

// Copies text into the first row's own storage for the field (cut to
// MODEM_TEXT_MAX characters) and points the field at it.
void set_first_row_text(modem_text_field field, const char* text);

// Every row back to its built-in values. Run at program start: one process
// may run the program many times.
void reset_modem_table();

// The row with exactly this name (case matters), searched in table order up
// to the row with the empty name; null when there is none.
modem_definition* find_modem_definition(const char* name);
