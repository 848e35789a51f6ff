/*
 * Splits a list in place, handing out pointer and length pairs into the caller's text, and
 * searches a line for each item in turn until one occurs.
 */
#include "dialer/modem/text_list.h"

#include "rt/string.h"

bool text_list_next(const char*& cursor, const char*& item, int16_t& length) {
    if (!cursor) return false;
    while (*cursor == ' ') ++cursor;
    if (*cursor == '\0') return false;
    item = cursor;
    // The item ends before two spaces in a row, or before trailing spaces.
    while (*cursor != '\0' && !(cursor[0] == ' ' && (cursor[1] == ' ' || cursor[1] == '\0')))
        ++cursor;
    // For "LAP-M  ALT" the first length is 5; cursor stays on the blanks, which the next call
    // skips before it finds ALT.
    length = int16_t(cursor - item);
    return true;
}

namespace {

bool contains(const char* line, const char* item, int16_t length) {
    for (; *line != '\0'; ++line)
        if (rt::strncmp(line, item, size_t(length)) == 0) return true;
    return false;
}

} // namespace

bool text_list_found_in(const char* line, const char* list) {
    const char* cursor = list;
    const char* item;
    int16_t length;
    while (text_list_next(cursor, item, length))
        if (contains(line, item, length)) return true;
    return false;
}
