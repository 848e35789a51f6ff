/*
 * Turns the head of a script into changes to modem_table[0], one line at a time.
 * read_modem_definition reads a line, empties it if it is a comment and passes it to
 * definition_line, which looks up the keyword in KEYWORDS, cuts out the value and stores it
 * according to the entry's kind. The loop then tests the same buffer for an end marker, so it
 * depends on what definition_line leaves there. Fields that no line sets keep what the row held
 * before.
 */
#include "dialer/modem/modem_definition_reader.h"

#include "dialer/app/program_state.h"
#include "dialer/modem/modem_table.h"
#include "dialer/script/echo_line.h"
#include "dialer/script/script_file.h"
#include "dialer/script/script_line.h"
#include "rt/string.h"

namespace {

constexpr size_t END_MARKER_LENGTH = 8;

enum value_kind : uint8_t { TEXT_AS_IS, TEXT_UPPER, NUMBER_32, NUMBER_16, DEMO_SWITCH, END_MARKER };

struct keyword {
    const char* text;          // compared over its length, case ignored
    value_kind kind;
    modem_text_field field;    // for the texts
    int32_t modem_definition::*number32;
    int16_t modem_definition::*number16;
};

// The first match wins. Entries that store no text carry MODEM_TEXT_FIELDS, which
// set_first_row_text ignores, and a member pointer is set just for the number kind that uses it.
const keyword KEYWORDS[] = {
    {"NAME", TEXT_AS_IS, MODEM_TEXT_NAME, nullptr, nullptr},
    {"INITBAUD", NUMBER_32, MODEM_TEXT_FIELDS, &modem_definition::init_baud, nullptr},
    {"INIT ", TEXT_UPPER, MODEM_TEXT_INIT, nullptr, nullptr},
    {"FAIL", TEXT_UPPER, MODEM_TEXT_FAIL, nullptr, nullptr},
    {"COMPRESS", TEXT_UPPER, MODEM_TEXT_COMPRESS, nullptr, nullptr},
    {"PROTOCOL", TEXT_UPPER, MODEM_TEXT_PROTOCOL, nullptr, nullptr},
    {"LOCKBAUD", NUMBER_16, MODEM_TEXT_FIELDS, nullptr, &modem_definition::lock_baud},
    {"HANDSHAKE", NUMBER_16, MODEM_TEXT_FIELDS, nullptr, &modem_definition::handshake},
    {"DEMO", DEMO_SWITCH, MODEM_TEXT_FIELDS, nullptr, nullptr},
    {"ENDMODEM", END_MARKER, MODEM_TEXT_FIELDS, nullptr, nullptr},
    {"MODEMEND", END_MARKER, MODEM_TEXT_FIELDS, nullptr, nullptr},
};

const keyword* keyword_of(const char* line)
{
    for (const keyword& k : KEYWORDS)
        if (rt::strnicmp(line, k.text, rt::strlen(k.text)) == 0)
            return &k;
    return nullptr;
}

// The leading digits of value as a number of 32 bits (wrapping), or false
// when value does not begin with a digit.
bool leading_number(const char* value, uint32_t& number)
{
    if (!rt::isdigit(value[0]))
        return false;
    number = 0;
    for (const char* p = value; rt::isdigit(*p); ++p)
        number = number * 10 + uint32_t(*p - '0');
    return true;
}

} // namespace

bool is_definition_end(const char* line)
{
    return rt::strnicmp(line, "MODEMEND", END_MARKER_LENGTH) == 0 ||
           rt::strnicmp(line, "ENDMODEM", END_MARKER_LENGTH) == 0;
}

void definition_value(const char* line, char* value)
{
    int16_t length = 0;
    const char* p = rt::strchr(line, ' ');
    // Without a blank the value is empty: a bare FAIL clears the list, while a bare INITBAUD has
    // no digit and leaves the number alone.
    if (p != nullptr) {
        while (*p == ' ')
            ++p;
        for (; *p != '\0' && *p != '\n' && length < DEFINITION_VALUE_MAX; ++p)
            value[length++] = *p;
    }
    value[length] = '\0';
}

char* definition_line(char* line)
{
    const keyword* k = keyword_of(line);
    // The end markers have entries of their own so that they come through whole. Emptied here,
    // they would not be recognised by read_modem_definition, and it would read on into the script.
    if (k == nullptr) {
        line[0] = '\0';
        return line;
    }
    char value[DEFINITION_VALUE_MAX + 1];
    definition_value(line, value);
    modem_definition& row = modem_table[0];
    uint32_t number;
    switch (k->kind) {
    case TEXT_UPPER: rt::strupr(value); [[fallthrough]];
    case TEXT_AS_IS: set_first_row_text(k->field, value); break;
    case NUMBER_32:
        if (leading_number(value, number))
            row.*(k->number32) = int32_t(number);
        break;
    case NUMBER_16:
        // Digits past 16 bits are cut off: 65537 is stored as 1, and 65536 as 0, which counts as
        // off.
        if (leading_number(value, number))
            row.*(k->number16) = int16_t(uint16_t(number));
        break;
    case DEMO_SWITCH: ++demo_mode; break;
    case END_MARKER: break;
    }
    return line;
}

const char* read_modem_definition()
{
    static char line[SCRIPT_LINE_SIZE];
    for (int16_t lines_read = 0;;) {
        switch (read_script_file(line)) {
        case SCRIPT_READ_LINE: break;
        case SCRIPT_READ_END:
            close_script();
            return "<EOF>";
        case SCRIPT_READ_ERROR:
            show_script_read_error();
            return "<ERR>";
        }
        if (is_comment_line(line)) {
            if ((echo_on != 0 || log_on != 0) && line[0] != '\0')
                echo_line(line);
            line[0] = '\0';
        }
        definition_line(line);
        if (is_definition_end(line))
            return line;
        // Counted after the marker test, so a marker on the tenth line is still seen as the end.
        if (++lines_read == DEFINITION_LINES_MOST)
            return line;
    }
}
