/*
 * Keeps the working table apart from the constant BUILT_IN rows, so that changes to the first row
 * can be undone by copying the rows back. Texts set at run time are copied into first_row_texts,
 * and the row's pointers are moved there from the literals. Lookups read the working table and so
 * see a changed name.
 */
#include "dialer/modem/modem_table.h"

#include "rt/string.h"

namespace {

const char BUILT_IN_FAIL[] = "NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER";

const modem_definition BUILT_IN[MODEM_TABLE_ROWS] = {
    {"Zoom 9600/2400 Fax", "AT E1 S7=60 S11=55 X4 V1 &D2 S0=0", BUILT_IN_FAIL, "", "", 2400, 0, 0},
    {"Hayes Compatible", "AT &F &C1 &D2", BUILT_IN_FAIL, "", "", 2400, 0, 0},
    {"Practical Peripherals 14400FX", "AT &F0 &C1 &D2 S95=44", BUILT_IN_FAIL, "CLASS 5  V.42BIS",
     "LAP-M  ALT", 57600, 1, 1},
    {"", "", "", "", "", 0, 0, 0},
};

// One buffer per field, static because the row keeps pointing here after the caller's text is
// gone.
char first_row_texts[MODEM_TEXT_FIELDS][MODEM_TEXT_MAX + 1];

} // namespace

modem_definition modem_table[MODEM_TABLE_ROWS] = {BUILT_IN[0], BUILT_IN[1], BUILT_IN[2], BUILT_IN[3]};

void set_first_row_text(modem_text_field field, const char* text) {
    if (field < 0 || field >= MODEM_TEXT_FIELDS) return;
    char* storage = first_row_texts[field];
    rt::strlcpy(storage, text ? text : "", sizeof first_row_texts[field]);
    modem_definition& row = modem_table[0];
    switch (field) {
    case MODEM_TEXT_NAME: row.name = storage; break;
    case MODEM_TEXT_INIT: row.init = storage; break;
    case MODEM_TEXT_FAIL: row.fail = storage; break;
    case MODEM_TEXT_COMPRESS: row.compress = storage; break;
    case MODEM_TEXT_PROTOCOL: row.protocol = storage; break;
    default: break;
    }
}

void reset_modem_table() {
    for (int16_t i = 0; i < MODEM_TABLE_ROWS; ++i) modem_table[i] = BUILT_IN[i];
}

modem_definition* find_modem_definition(const char* name) {
    // The index has no bound of its own: the empty name in the last row stops it.
    for (int16_t i = 0; modem_table[i].name[0] != '\0'; ++i)
        if (rt::strcmp(modem_table[i].name, name) == 0) return &modem_table[i];
    return nullptr;
}
